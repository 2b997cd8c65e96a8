/*
 * Runs whole conversion sessions through TConvertSessionExecutor over in-memory tables and
 * collections, then checks the log file lines, stored documents, item totals and batch progress
 * outputs. Before each test the fixture resets the app globals, instance state and memory store,
 * registers the test session classes and fills four tables. Tests build either one-table sessions
 * or many-tables-to-one-collection sessions. Run wires the session and the log outputer into the
 * executor and hooks the converter's message pump, so each row advances a stepped clock by 50 ms
 * and may call the test's onRow.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/base/AppInstance.h"
#include "app/base/AppSettings.h"
#include "app/base/Folders.h"
#include "engine/BatchOutputer.h"
#include "engine/ConvertSessionExecutor.h"
#include "engine/GridDataConverter.h"
#include "engine/LogConvertOutputer.h"
#include "session/ConvertSession.h"
#include "session/SourceSetOptions.h"
#include "session/product/BrannocSessionObjectFactory.h"
#include "support/EngineTestSupport.h"
#include "support/SessionStandIns.h"
#include "support/TestEnv.h"

namespace vod::test {
namespace {

// The bytes a rejected-row file is expected to start with, ahead of its quoted CSV rows.
const std::string kBom = "\xEF\xBB\xBF";

class ExecutorTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Globals are restored before and after each test, so a flag such as NotCreateEmptyExportFile
    // set by one test does not reach the next.
    AppGlobals() = TAppGlobals();
    SetAppInstanceState(false, false);
    ResetMemStore();
    RegisterTestSessionClasses();
    factory = std::make_unique<TBrannocSessionObjectFactory>();
    outputer.SetTerminalProgress(nullptr);
    // Every test reads this file back through Log, one entry per logged line.
    outputer.SetLogFile(Path("run.log"));
    // The third value of each table is an empty open-error message, so these tables open normally;
    // t3 has an extra column for the tests of differing columns.
    MemTables()["customers"] = {{"id", "name", "mail"},
                                {{"1", "Ann", "ann@x"}, {"2", "Bob", "bob@x"}, {"3", "Cy", "cy@x"}},
                                ""};
    MemTables()["t1"] = {{"id", "name"}, {{"1", "a"}, {"2", "b"}}, ""};
    MemTables()["t2"] = {{"id", "name"}, {{"3", "c"}, {"4", "d"}}, ""};
    MemTables()["t3"] = {{"id", "name", "extra"}, {{"5", "e", "x5"}, {"6", "f", "x6"}}, ""};
  }
  void TearDown() override {
    SetAppInstanceState(false, false);
    ResetMemStore();
    AppGlobals() = TAppGlobals();
    TempDirTest::TearDown();
  }

  std::unique_ptr<TConvertSession> OneTable(const std::string& table,
                                            const std::string& collection) {
    // A single-table session: the destination field names match the customers columns, and
    // LoadRowsType "All" takes every row.
    auto session = factory->NewSession(TConvertTypeOptions("TableToMongoCollection"));
    auto& source = Source(*session);
    source.Schema = "public";
    source.SetItemName(table);
    auto& dest = dynamic_cast<TTestCollectionDestOptions&>(session->CurrentDestOptions());
    dest.Collection = collection;
    dest.DestFieldNames = {"id", "name", "mail"};
    session->RowsSelectOptions().LoadRowsType = "All";
    return session;
  }

  std::unique_ptr<TConvertSession> ManyTables(const TStringList& tables,
                                              const std::string& collection) {
    // A set session that writes several tables into one collection, with field names fitting the
    // two-column tables.
    auto session = factory->NewSession(TConvertTypeOptions("TableSetToMongoCollection"));
    Source(*session);  // names the memory database in the source texts
    Choice(*session).Schema = "public";
    Choice(*session).Items = tables;
    auto& dest = dynamic_cast<TTestCollectionDestOptions&>(session->CurrentDestOptions());
    dest.Collection = collection;
    dest.DestFieldNames = {"id", "name"};
    session->RowsSelectOptions().LoadRowsType = "All";
    return session;
  }

  // The table source of the session, as the stand-in of a memory database.
  static TTestTableSourceOptions& Source(TConvertSession& session) {
    // Setting the database fixes the source texts that the logs and item lists are compared
    // against, e.g. "DB: memory, Table: public.customers".
    auto& source = dynamic_cast<TTestTableSourceOptions&>(session.CurrentSourceOptions());
    source.Database = "memory";
    return source;
  }

  static TTestSchemaChoiceOptions& Choice(TConvertSession& session) {
    // The set options must hold a schema choice; dynamic_cast to a reference throws std::bad_cast
    // otherwise.
    auto& set = dynamic_cast<TNItemSourceSetOptions&>(session.SourceSetOptions());
    return dynamic_cast<TTestSchemaChoiceOptions&>(set.Choice());
  }

  // Runs the session; every row takes 50 ms of the stepped clock.
  bool Run(TConvertSession& session) {
    // Each call rebinds the session and outputer, so one fixture can run several sessions in turn,
    // as the windowed-mode test does.
    executor.SetSession(&session);
    executor.SetOutputer(&outputer);
    // The executor calls this pump once per row, so three rows show "Elapsed: 00:00:00.150".
    executor.Converter().ProcessMessages = [this] {
      clock.Now += 50;
      if (onRow) onRow();
    };
    return executor.Execute();
  }

  TStringList Log() const { return LogFileEntries(ReadFile(Path("run.log"))); }
  std::string BadFolder() const { return Path("bad"); }

  // The pump above adds 50 to Now per row, which keeps the logged elapsed times at multiples of 50
  // ms.
  TSteppedClock clock;
  std::unique_ptr<TBrannocSessionObjectFactory> factory;
  TLogConvertOutputer outputer;
  TConvertSessionExecutor executor;
  // Optional per-row hook, run from the pump after the clock step; the stop test uses it.
  std::function<void()> onRow;
};

// A lone item logs its record line and the grand total, but none of the "Total n tables" summary
// lines that set sessions add; its collection is begun and finished once.
TEST_F(ExecutorTest, OneItemSessionWritesNoItemTotals) {
  auto session = OneTable("customers", "people");
  EXPECT_TRUE(Run(*session));
  EXPECT_EQ(Log(), (TStringList{"Start Convert", "From Table: public.customers",
                                "To Collection: people", "3 records    Elapsed: 00:00:00.150",
                                "Total Convert Records: 3", "End Convert"}));
  const TMemCollection& people = MemCollections()["people"];
  EXPECT_EQ(ValuesOf(people),
            (std::vector<TStringList>{
                {"1", "Ann", "ann@x"}, {"2", "Bob", "bob@x"}, {"3", "Cy", "cy@x"}}));
  EXPECT_EQ(people.BeforeWork, 1);
  EXPECT_EQ(people.AfterWork, 1);
  EXPECT_EQ(executor.TotalRecords, 3);
  EXPECT_EQ(executor.SucceededItems, TStringList{"DB: memory, Table: public.customers"});
  EXPECT_FALSE(FileExists(Path("config/Vodrelle/recent.uld")))
      << "no copy of the session in command-line mode";
}

// The later tables of a many-to-one run convert all their columns under their own names; a column
// selection made on the first table must not leave their reader delivering only those columns
// under the names of the first ones. (Here through the generic column adapter; the end-to-end
// sessions test the PostgreSQL reader, which selects the columns in its statement.)
TEST_F(ExecutorTest, LaterTablesOfOneCollectionDeliverEveryColumnUnderItsOwnName) {
  // t1 is given the same three columns as t3, so the column selection ("extra", "id") made on the
  // first table applies only to t1's single row.
  MemTables()["t1"] = {{"id", "name", "extra"}, {{"1", "a", "x1"}}, ""};
  auto session = ManyTables({"t1", "t3"}, "all");
  TSourceOptions& source = session->CurrentSourceOptions();
  source.MapColumns = true;
  source.SelectedColumnIndexes = {"2", "0"};
  source.SelectedColumnNames = {"extra", "id"};
  auto& dest = dynamic_cast<TTestCollectionDestOptions&>(session->CurrentDestOptions());
  dest.DestFieldNames = {"note", "key"};

  // Expected: t1's row comes out as {"x1","1"} in the selected order, t3's rows keep all three
  // columns, and Fields holds the names of the last row written.
  EXPECT_TRUE(Run(*session));
  const TMemCollection& all = MemCollections()["all"];
  EXPECT_EQ(all.Fields, (TStringList{"id", "name", "extra"}));
  EXPECT_EQ(ValuesOf(all),
            (std::vector<TStringList>{{"x1", "1"}, {"5", "e", "x5"}, {"6", "f", "x6"}}));
}

TEST_F(ExecutorTest, ItemThatCannotBeConfiguredFailsAloneAndTheTotalsSaySo) {
  auto session = ManyTables({"t1", "missing", "t3"}, "all");
  using Kind = TItemGridView::TColumnKind;
  // Four grid rows by three items: the first index picks the kind of value (0 item name, 1 state,
  // 2 record count, 3 destination), the second picks the item.
  TFakeGrid grid(4, {Kind::Text, Kind::Text, Kind::Text, Kind::Text}, 3);
  grid.SetCell(0, 0, "t1");
  grid.SetCell(0, 1, "missing");
  grid.SetCell(0, 2, "t3");
  TGridBatchOutputer batch;
  batch.Bind(&grid);
  executor.SetBatchOutputer(&batch);
  // Captures error-level log messages for the check on the ConfigOne failure.
  TLogCapture errors(TLogLevel::Error);

  // The run still returns true: "missing" fails in ConfigOne while t1 and t3 convert, giving 2 + 2
  // = 4 records and 2 of 3 items succeeded.
  EXPECT_TRUE(Run(*session));
  EXPECT_EQ(Log(), (TStringList{
                       "Start Convert", "From Table: public.t1", "To Collection: all",
                       "2 records    Elapsed: 00:00:00.100", "Convert Failed",
                       "ConvertSessionExecutor.Convert ConvertSession.ConfigOne(1) Exception",
                       "No such table: missing", "From Table: public.t3", "To Collection: all",
                       "2 records    Elapsed: 00:00:00.100", "Total Convert Records: 4",
                       "End Convert", "Total 3 tables", "Converted 3 tables", "Succeeded 2 tables",
                       "Failed (partly) 1 tables", "Failed (partly) tables:", "Item on index: 1"}));
  // One destination filled from many sources: begun by the first item, finished by the last; the
  // later item brings all its own columns.
  const TMemCollection& all = MemCollections()["all"];
  EXPECT_EQ(all.BeforeWork, 1);
  EXPECT_EQ(all.AfterWork, 1);
  EXPECT_EQ(ValuesOf(all),
            (std::vector<TStringList>{{"1", "a"}, {"2", "b"}, {"5", "e", "x5"}, {"6", "f", "x6"}}));
  EXPECT_EQ(all.Fields, (TStringList{"id", "name", "extra"}));

  // Only the converted items are marked on the choice, in item order.
  EXPECT_EQ(Choice(*session).Converted,
            (TStringList{"DB: memory, Table: public.t1", "DB: memory, Table: public.t3"}));
  const TStringList messages = errors.Messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "In ConvertSession.ConfigOne(1), No such table: missing"),
            messages.end());
  const TStringList states = {grid.Cell(1, 0), grid.Cell(1, 1), grid.Cell(1, 2)};
  EXPECT_EQ(states, (TStringList{"Success", "Failed", "Success"}));
  const TStringList counts = {grid.Cell(2, 0), grid.Cell(2, 1), grid.Cell(2, 2)};
  // The failed item leaves its count cell empty rather than "0".
  EXPECT_EQ(counts, (TStringList{"2", "", "2"}));
  EXPECT_EQ(grid.Cell(3, 2), "all");
}

TEST_F(ExecutorTest, StoppingDuringTheSecondItemEndsTheRunThere) {
  auto session = ManyTables({"t1", "t2", "t3"}, "all");
  // rows counts pump calls across items: t1 gives calls 1 and 2, so call 3 is t2's first row and
  // Stop lands inside the second item.
  int rows = 0;
  onRow = [&] {
    if (++rows == 3) executor.Stop();
  };
  TFakeBar bar;
  TFakeLabel status, percent, error;
  TProgressBatchOutputer batch;
  batch.Bind(&bar, &status, "tables", &percent, &error);
  executor.SetBatchOutputer(&batch);
  // Trace: t1 writes 2 rows in 100 ms, t2 stops after 1 row in 50 ms and fails partly, and t3
  // never starts; the totals still count 3 tables with 2 converted.
  EXPECT_TRUE(Run(*session));
  EXPECT_EQ(Log(),
            (TStringList{"Start Convert", "From Table: public.t1", "To Collection: all",
                         "2 records    Elapsed: 00:00:00.100", "Stopped", "From Table: public.t2",
                         "To Collection: all", "1 records    Elapsed: 00:00:00.050",
                         "Total Convert Records: 3", "End Convert", "Total 3 tables",
                         "Converted 2 tables", "Succeeded 1 tables", "Failed (partly) 1 tables",
                         "Failed (partly) tables:", "DB: memory, Table: public.t2"}));
  EXPECT_FALSE(executor.Stopped) << "cleared when the item loop ends";
  EXPECT_EQ(MemCollections()["all"].Documents.size(), 3u);
  EXPECT_EQ(batch.DoneCount, 2) << "a stopped item still counts as done (partly)";
  // The status line shows times without milliseconds, so the 150 ms of the clock reads 00:00:00.
  EXPECT_EQ(status.Text(),
            "2 tables / 3 tables    Elapsed: 00:00:00    Remaining: 00:00:00    Total Records: 3");
}

TEST_F(ExecutorTest, ItemWhoseRowsAllFailIsPartlyAndKeepsItsRowsInTheBadFile) {
  // Both t2 rows carry the value the writer refuses, so each is logged with its column values and
  // kept for the bad file.
  MemTables()["t2"].Rows = {{"3", "write!"}, {"4", "write!"}};
  auto session = ManyTables({"t1", "t2"}, "all");
  EXPECT_TRUE(Run(*session));
  // The rejected rows of a table go to <table>_bad.csv in the bad-row folder.
  const std::string badFile = BadFolder() + "/t2_bad.csv";
  // "On record index 3" is the reader position after both rows; the item still spent 2 × 50 ms and
  // reports 0 records with 2 unconverted.
  EXPECT_EQ(Log(),
            (TStringList{"Start Convert", "From Table: public.t1", "To Collection: all",
                         "2 records    Elapsed: 00:00:00.100",
                         "Write Data Error, at:  Row 1\r\nCol: 0  Value: 3  Length: 1\r\n"
                         "Col: 1  Value: write!  Length: 6\r\n\r\ndocument refused",
                         "Write Data Error, at:  Row 2\r\nCol: 0  Value: 4  Length: 1\r\n"
                         "Col: 1  Value: write!  Length: 6\r\n\r\ndocument refused",
                         "On record index 3, Please see the Bad File: " + badFile + ".",
                         "From Table: public.t2", "To Collection: all",
                         "0 records    Elapsed: 00:00:00.100.  2 rows can not convert.",
                         "Total Convert Records: 2", "End Convert", "Total 2 tables",
                         "Converted 2 tables", "Succeeded 1 tables", "Failed (partly) 1 tables",
                         "Failed (partly) tables:", "DB: memory, Table: public.t2"}));
  EXPECT_EQ(ReadFile(badFile), kBom + "\"3\",\"write!\"\r\n\"4\",\"write!\"\r\n");
  EXPECT_FALSE(FileExists(BadFolder() + "/t1_bad.csv"));

  // Run again after the source was mended: the clean run removes the old rejected-row file.
  MemTables()["t2"].Rows = {{"3", "c"}, {"4", "d"}};
  EXPECT_TRUE(Run(*session));
  EXPECT_FALSE(FileExists(badFile));
  // After the clean second run FailedItems is empty, so it holds only the latest run's failures.
  EXPECT_EQ(executor.FailedItems, TStringList{});
}

TEST_F(ExecutorTest, ASourceThatBreaksOffFailsItsItemAndTheRowsItGaveCount) {
  // Fourteen rows that break off after the twelfth (after the sample of the first ten).
  TMemTable& t2 = MemTables()["t2"];
  // Fourteen rows numbered 101 to 114; BreaksAfter = 12 makes the read fail at row 13.
  t2.Rows.clear();
  for (int i = 1; i <= 14; ++i) t2.Rows.push_back({std::to_string(100 + i), "r"});
  t2.BreaksAfter = 12;
  auto session = ManyTables({"t1", "t2"}, "all");
  // t2 counts its 12 read rows as records (600 ms at 50 ms each) and its 2 unread rows as
  // unconverted; the grand total is 14 = 2 from t1 + 12.
  EXPECT_TRUE(Run(*session));
  EXPECT_EQ(Log(),
            (TStringList{"Start Convert", "From Table: public.t1", "To Collection: all",
                         "2 records    Elapsed: 00:00:00.100",
                         "Read Data Error, at:  Row 13\r\nthe rows broke off",
                         "The source failed after 12 rows: 2 of 14 rows were not read.",
                         "From Table: public.t2", "To Collection: all",
                         "12 records    Elapsed: 00:00:00.600.  2 rows can not convert.",
                         "Total Convert Records: 14", "End Convert", "Total 2 tables",
                         "Converted 2 tables", "Succeeded 1 tables", "Failed (partly) 1 tables",
                         "Failed (partly) tables:", "DB: memory, Table: public.t2"}));
  const std::vector<TStringList>& stored = ValuesOf(MemCollections()["all"]);
  ASSERT_EQ(stored.size(), 14u);
  // The last stored document is row 112, the twelfth of t2, so nothing past the break was written.
  EXPECT_EQ(stored.back(), (TStringList{"112", "r"}));
}

TEST_F(ExecutorTest, ASkippedEmptyItemIsNeitherCountedTwiceNorFailed) {
  // With this flag set, an empty table is skipped; the test checks that the skip neither adds a
  // failure nor counts the item twice.
  AppGlobals().NotCreateEmptyExportFile = true;
  MemTables()["t1"].Rows = {{"1", "a"}, {"2", "write!"}};
  MemTables()["empty"] = {{"id", "name"}, {}, ""};
  auto session = ManyTables({"t1", "empty", "t3"}, "all");
  EXPECT_TRUE(Run(*session));
  const TStringList log = Log();
  // Only the last eight log lines are compared: 3 records = t1's one good row + t3's two, and only
  // t1 is partly failed, because of its refused row.
  EXPECT_EQ(TStringList(log.end() - 8, log.end()),
            (TStringList{"Total Convert Records: 3", "End Convert", "Total 3 tables",
                         "Converted 3 tables", "Succeeded 2 tables", "Failed (partly) 1 tables",
                         "Failed (partly) tables:", "DB: memory, Table: public.t1"}));
  EXPECT_NE(std::find(log.begin(), log.end(), "From Table: public.empty"), log.end());
  // The skipped empty item counts as succeeded and is listed in item order before t3.
  EXPECT_EQ(executor.SucceededItems,
            (TStringList{"DB: memory, Table: public.empty", "DB: memory, Table: public.t3"}));
}

TEST_F(ExecutorTest, DestinationThatCannotBeFinishedLeavesTheItemPartly) {
  // Makes the destination's AfterWork throw after all rows were written.
  MemCollections()["people"].AfterWorkError = "cannot build index";
  auto session = OneTable("customers", "people");
  EXPECT_TRUE(Run(*session));
  // Index 4 is the reader position after the 3 rows; the error follows "Start Convert" directly,
  // and the item lands in FailedItems although its 3 rows are in the total.
  EXPECT_EQ(Log(), (TStringList{"Start Convert", "On record index 4, cannot build index",
                                "Total Convert Records: 3", "End Convert"}));
  EXPECT_EQ(executor.FailedItems, TStringList{"DB: memory, Table: public.customers"});
  EXPECT_TRUE(executor.SucceededItems.empty());
}

TEST_F(ExecutorTest, ConverterFailureIsReportedForItsItem) {
  struct Case {
    const char* name;
    std::string openError;
    TStringList failureLines;
  };
  // In the first case no table "nope" exists, so opening fails with "No such table"; the second
  // case creates it with an open error, which adds a hint about closing the file.
  const Case cases[] = {
      {"missing table", "", {"No such table: nope"}},
      {"file in use",
       " I/O error 32 ",
       {" I/O error 32 ", "Please close data file if it is opened in other application."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Path("run.log"));
    // Removes the table left by the previous case, so the first case finds none.
    MemTables().erase("nope");
    if (!c.openError.empty()) MemTables()["nope"] = {{"id", "name", "mail"}, {}, c.openError};
    auto session = OneTable("nope", "people");
    TLogCapture debug(TLogLevel::Debug);
    EXPECT_TRUE(Run(*session)) << "an item's failure is not the run's";
    TStringList expected = {"Start Convert", "Convert Failed",
                            "ConvertSessionExecutor.Convert GridDataConverter.Execute Exception"};
    expected.insert(expected.end(), c.failureLines.begin(), c.failureLines.end());
    expected.push_back("Total Convert Records: 0");
    expected.push_back("End Convert");
    EXPECT_EQ(Log(), expected);
    const TStringList messages = debug.Messages();
    // The debug log carries the first failure line as the reason, with data index 0 because no row
    // was read.
    const std::string reason = "MaybeExceptReason: " + c.failureLines.front() + " , DataIndex: 0. ";
    EXPECT_NE(std::find(messages.begin(), messages.end(), reason), messages.end());
  }
}

TEST_F(ExecutorTest, RowsSelectionAndColumnSelectionShapeWhatIsWritten) {
  struct Case {
    const char* name;
    std::function<void(TConvertSession&)> setup;
    std::vector<TStringList> documents;
    std::string failure;  // the item's failure message, when it fails
  };
  const std::vector<Case> cases = {
      {"a window of rows",
       [](TConvertSession& s) {
         // Skip 1, then load 1 of Ann, Bob, Cy leaves only Bob; the lower-case "part" is still
         // taken as a partial load.
         s.RowsSelectOptions().LoadRowsType = "part";
         s.RowsSelectOptions().SkipRows = 1;
         s.RowsSelectOptions().LoadRows = 1;
       },
       {{"2", "Bob", "bob@x"}},
       ""},
      {"skipping every row",
       [](TConvertSession& s) {
         s.RowsSelectOptions().LoadRowsType = "Part";
         // Skipping 5 of 3 rows fails the item with the message given in this case and writes
         // nothing.
         s.RowsSelectOptions().SkipRows = 5;
         s.RowsSelectOptions().LoadRows = 10;
       },
       {},
       "Error: Skip rows (5) >= Total rows (3)"},
      {"chosen columns in their order",
       [](TConvertSession& s) {
         // Indexes 2 and 0 pick mail, then id, so the documents come out in that order.
         s.CurrentSourceOptions().SelectedColumnIndexes = {"2", "0"};
         s.CurrentSourceOptions().SelectedColumnNames = {"mail", "id"};
         s.CurrentDestOptions().DestFieldNames = {"mail", "id"};
       },
       {{"ann@x", "1"}, {"bob@x", "2"}, {"cy@x", "3"}},
       ""},
      {"more columns than fields",
       [](TConvertSession& s) {
         s.CurrentSourceOptions().SelectedColumnIndexes = {"2", "0"};
         s.CurrentSourceOptions().SelectedColumnNames = {"mail", "id"};
         // Two selected columns against one destination field fail the item before any document is
         // written.
         s.CurrentDestOptions().DestFieldNames = {"mail"};
       },
       {},
       "ReadColumnCount: 2 > WriteColumnCount: 1, SourceOptions.SelectedColumnCount: 2, "
       "SourceOptions.OriginColumnCount: 3. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Path("run.log"));
    // Each case starts with no collections, so documents from an earlier case are not counted.
    MemCollections().clear();
    auto session = OneTable("customers", "people");
    c.setup(*session);
    EXPECT_TRUE(Run(*session));
    EXPECT_EQ(ValuesOf(MemCollections()["people"]), c.documents);
    const TStringList log = Log();
    // A case counts as failed exactly when "Convert Failed" appears in its log.
    const bool failed = std::find(log.begin(), log.end(), "Convert Failed") != log.end();
    EXPECT_EQ(failed, !c.failure.empty());
    if (!c.failure.empty()) {
      EXPECT_NE(std::find(log.begin(), log.end(), c.failure), log.end());
    }
  }
}

TEST_F(ExecutorTest, WindowedModeKeepsACopyOfTheSessionAndReportsErrors) {
  // Switches to windowed mode, where a run stores a copy of its session under the application data
  // folder and shows errors through the display hook.
  SetAppInstanceState(true, true);
  std::string shown;
  SetErrorDisplay([&shown](const std::string& message) { shown = message; });
  OpenErrorMemoryLog();
  auto session = OneTable("customers", "people");
  TLogCapture debug(TLogLevel::Debug);
  EXPECT_TRUE(Run(*session));
  // The copy must hold the convert section, the type and the source table, and its whole text also
  // goes to the debug log.
  const std::string recent = ApplicationDataFolder("Vodrelle") + "recent.uld";
  ASSERT_TRUE(FileExists(recent));
  const std::string text = ReadFile(recent);
  EXPECT_NE(text.find("[Convert]"), std::string::npos);
  EXPECT_NE(text.find("ConvertType=TableToMongoCollection"), std::string::npos);
  EXPECT_NE(text.find("SourceTable=customers"), std::string::npos);
  const TStringList messages = debug.Messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), TrimRight(ReadWholeFile(recent))),
            messages.end())
      << "the copy's text goes to the debug log";
  // Saving the copy leaves the session's own FileName unchanged.
  EXPECT_EQ(session->FileName, "") << "the session keeps its own file name";
  EXPECT_EQ(shown, "") << "a clean run shows no error";

  auto failing = OneTable("nope", "people");
  // The second session's table is missing: the item fails, Execute still returns true, and the
  // display gets one general message.
  EXPECT_TRUE(Run(*failing));
  EXPECT_EQ(shown, "Convert Has Exception.");
  // The display hook and memory log are undone here, because the fixture's TearDown does not reset
  // them.
  CloseErrorMemoryLog();
  SetErrorDisplay(nullptr);
}

TEST_F(ExecutorTest, CopyThatCannotBeWrittenOnlyReachesTheDebugLog) {
  SetAppInstanceState(true, true);
  // A folder placed at the copy's path makes writing the copy fail.
  std::filesystem::create_directories(ApplicationDataFolder("Vodrelle") + "recent.uld");
  auto session = OneTable("customers", "people");
  TLogCapture debug(TLogLevel::Debug);
  EXPECT_TRUE(Run(*session));
  const std::string recent = ApplicationDataFolder("Vodrelle") + "recent.uld";
  const TStringList messages = debug.Messages();
  const auto found = std::find_if(messages.begin(), messages.end(), [&](const std::string& m) {
    // rfind at position 0 is a prefix test, so the rest of the message is not checked.
    return m.rfind("Cannot create template session file \"" + recent + "\": ", 0) == 0;
  });
  EXPECT_NE(found, messages.end());
  // The failed copy does not stop the conversion: all three rows are stored.
  EXPECT_EQ(MemCollections()["people"].Documents.size(), 3u);
}

TEST_F(ExecutorTest, FailureOutsideTheItemLoopMakesExecuteFalse) {
  // The log file cannot be created in a missing folder; this failure lies outside the per-item
  // work, so Execute returns false and logs with the "In TConvertSessionExecutor.Execute, "
  // prefix.
  outputer.SetLogFile(Path("no/such/folder/run.log"));
  auto session = OneTable("customers", "people");
  TLogCapture errors(TLogLevel::Error);
  EXPECT_FALSE(Run(*session));
  bool logged = false;
  for (const std::string& message : errors.Messages())
    logged = logged || message.rfind("In TConvertSessionExecutor.Execute, ", 0) == 0;
  EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace vod::test

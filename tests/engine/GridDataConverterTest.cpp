/*
 * Tests TGridDataConverter, which moves the rows of one convert item from its reader to its writer
 * and reports through a status that a TLogConvertOutputer writes to run.log. The ConverterTest
 * fixture wires the outputer, status, item and a stepped clock in SetUp. Run builds a fresh
 * TMemoryReader and TMemoryWriter, lets a case adjust them through configureReader and
 * configureWriter, and calls Execute once. Tests then compare stored rows, status counters, log
 * lines, the rejected-row file and the call counts the fakes record. Cases cover each kind of row
 * error, error limits, announced counts, partial source failures, batch writers, row windows,
 * 64-bit positions, stop requests and many-to-one items.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/base/AppSettings.h"
#include "app/base/Folders.h"
#include "engine/BadFileCreator.h"
#include "engine/GridDataConverter.h"
#include "engine/LogConvertOutputer.h"
#include "engine/TerminalProgress.h"
#include "support/EngineTestSupport.h"
#include "support/TestEnv.h"

namespace vod::test {
namespace {

// Every expected rejected-row file begins with this prefix, ahead of its first row.
const std::string kBom = "\xEF\xBB\xBF";

// rows of (id, name, note): id = row number, name = "n" + id, note = "ok".
TRows MakeRows(int count) {
  TRows rows;
  for (int i = 1; i <= count; ++i)
    rows.push_back({std::to_string(i), "n" + std::to_string(i), "ok"});
  return rows;
}

class ConverterTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Resets the process-wide settings so that a flag such as NotCreateEmptyExportFile set by one
    // test cannot reach the next; TearDown resets them again.
    AppGlobals() = TAppGlobals();
    // With no terminal progress, all output goes to run.log, which Log() reads back as entries.
    outputer.SetTerminalProgress(nullptr);
    outputer.SetLogFile(Path("run.log"));
    // The outputer watches the converter's own status object, so errors and counts reported there
    // reach run.log.
    outputer.SetStatus(&converter.Status());
    outputer.BindStatus();
    converter.SetItem(&item);
    // Every row moves the clock so that the item takes 4.12 seconds.
    converter.ProcessMessages = [this] {
      ++processed;
      // The hook sets the clock rather than adding to it, so elapsed time is 4120 ms however many
      // rows run, and the log prints 00:00:04.120. A run with no rows, or with the hook replaced,
      // logs 00:00:00.000.
      clock.Now = startNow + 4120;
    };
  }
  void TearDown() override {
    AppGlobals() = TAppGlobals();
    TempDirTest::TearDown();
  }

  // Builds reader and writer over rows and runs the converter once.
  void Run(TRows rows) {
    // Each Run makes a new reader and writer, so counters such as CloseCount, GotoCalls and Stored
    // start from zero. The item and converter keep their settings between runs in one test.
    reader = std::make_unique<TMemoryReader>(TStringList{"id", "name", "note"}, std::move(rows));
    // This is where the rejected-row file goes; BadFile() and BadFileExists() look at the same
    // path.
    reader->BadFile = Path("memory_bad.csv");
    if (configureReader) configureReader(*reader);
    writer = std::make_unique<TMemoryWriter>(TStringList{"id", "name", "note"});
    if (configureWriter) configureWriter(*writer);
    item.Reader = reader.get();
    item.Writer = writer.get();
    // Resetting the clock just before Execute makes the elapsed time cover only this run.
    clock.Now = startNow;
    converter.Execute();
  }

  TStringList Log() const { return LogFileEntries(ReadFile(Path("run.log"))); }
  std::string BadFile() const { return ReadFile(Path("memory_bad.csv")); }
  bool BadFileExists() const { return FileExists(Path("memory_bad.csv")); }

  TSteppedClock clock;
  const std::int64_t startNow = 5000000;
  TTestConvertItem item;
  TGridDataConverter converter;
  TLogConvertOutputer outputer;
  std::unique_ptr<TMemoryReader> reader;
  std::unique_ptr<TMemoryWriter> writer;
  // These hooks run after the fakes are built and before Execute. They stay set across later Runs
  // until a test clears them.
  std::function<void(TMemoryReader&)> configureReader;
  std::function<void(TMemoryWriter&)> configureWriter;
  int processed = 0;
};

TEST_F(ConverterTest, CleanRunMovesEveryRowAndLogsTheCount) {
  Run(MakeRows(5));
  EXPECT_EQ(writer->Stored, MakeRows(5));
  EXPECT_EQ(processed, 5) << "the user interface gets its turn after every row";
  // When the reader announces a count, the converter moves it to row 1 with one GotoIndex before
  // the loop.
  EXPECT_EQ(reader->GotoCalls, std::vector<std::int64_t>{1});
  EXPECT_EQ(writer->BeforeWorkCount, 1);
  EXPECT_EQ(writer->AfterWorkCount, 1);
  EXPECT_EQ(reader->CloseCount, 1);
  EXPECT_FALSE(converter.Incomplete());
  EXPECT_EQ(converter.Status().Total, 5);
  EXPECT_EQ(converter.Status().Converted, 5);
  EXPECT_EQ(converter.Status().Errors, 0);
  EXPECT_EQ(Log(), (TStringList{"From Table: public.memory", "To Collection: memory",
                                "5 records    Elapsed: 00:00:04.120"}));
  EXPECT_FALSE(BadFileExists());
}

TEST_F(ConverterTest, RejectedRowsAreCountedLoggedAndWrittenToTheBadFile) {
  TRows rows = MakeRows(100);
  // A note of "write!" makes the fake writer refuse the row with "row refused". Here rows 7, 50
  // and 99 are refused.
  for (int row : {7, 50, 99}) rows[static_cast<std::size_t>(row - 1)][2] = "write!";
  TLogCapture errors(TLogLevel::Error);
  Run(rows);

  EXPECT_EQ(writer->Stored.size(), 97u);
  const std::string badFile = Path("memory_bad.csv");
  TStringList expected;
  for (int row : {7, 50, 99}) {
    const std::string id = std::to_string(row);
    // Each entry lists every column with its value and length. The id is as long as its digits,
    // and the name "n"+id is one longer; for row 50, that gives Length 2 and Length 3.
    expected.push_back("Write Data Error, at:  Row " + id + "\r\nCol: 0  Value: " + id +
                       "  Length: " + std::to_string(id.size()) + "\r\nCol: 1  Value: n" + id +
                       "  Length: " + std::to_string(id.size() + 1) +
                       "\r\nCol: 2  Value: write!  Length: 6\r\n\r\nrow refused");
  }
  // After the loop comes one notice at record index 101, one past the last of the 100 rows,
  // pointing to the rejected-row file.
  expected.push_back("On record index 101, Please see the Bad File: " + badFile + ".");
  expected.push_back("From Table: public.memory");
  expected.push_back("To Collection: memory");
  expected.push_back("97 records    Elapsed: 00:00:04.120.  3 rows can not convert.");
  EXPECT_EQ(Log(), expected);
  // Refused rows are written as quoted, comma-separated lines in row order.
  EXPECT_EQ(BadFile(), kBom +
                           "\"7\",\"n7\",\"write!\"\r\n\"50\",\"n50\",\"write!\"\r\n"
                           "\"99\",\"n99\",\"write!\"\r\n");
  EXPECT_EQ(errors.Messages(), (TStringList{"row refused", "row refused", "row refused",
                                            "Please see the Bad File: " + badFile + "."}));
  EXPECT_EQ(converter.Status().Total, 100) << "a run with errors keeps the announced total";
}

TEST_F(ConverterTest, EachKindOfRowErrorHasItsText) {
  struct Case {
    const char* name;
    std::function<void(TRows&)> rowFault;
    std::function<void(TMemoryReader&)> readerFault;
    std::string errorText;
    std::size_t stored;
    std::string badFile;  // empty: no rejected-row file
  };
  // A read error at row 2, column 1 drops that row: rows 1 and 3 are stored, and no file is
  // written. A set-value error names the column index and name. A write error trims the reported
  // value ("  2 " shows as "2", Length 1), but the rejected-row file keeps it raw.
  const std::vector<Case> cases = {
      {"read", nullptr,
       [](TMemoryReader& r) {
         r.ReadFailsAt.insert({2, 1});
       },
       "Read Data Error, at:  Row 2\r\ncannot read column 1", 2, ""},
      {"set value", [](TRows& rows) { rows[1][1] = "set!"; }, nullptr,
       "Set Value Error, at  Row 2, Col: 1 [name], Value: set!\r\nvalue refused in column 1", 2,
       kBom + "\"2\",\"set!\",\"ok\"\r\n"},
      {"write",
       [](TRows& rows) {
         rows[1][0] = "  2 ";
         rows[1][2] = "write!";
       },
       nullptr,
       "Write Data Error, at:  Row 2\r\nCol: 0  Value: 2  Length: 1\r\nCol: 1  Value: n2  "
       "Length: 2\r\nCol: 2  Value: write!  Length: 6\r\n\r\nrow refused",
       2, kBom + "\"  2 \",\"n2\",\"write!\"\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRows rows = MakeRows(3);
    if (c.rowFault) c.rowFault(rows);
    configureReader = c.readerFault;
    TStringList errorTexts;
    // Each case collects the status error texts itself, in place of the outputer's handling.
    converter.Status().OnError = [&](TConvertStatus& s) { errorTexts.push_back(s.ErrorText); };
    Run(rows);
    // A rejected row also ends the item with the notice of the rejected-row file.
    ASSERT_EQ(errorTexts.size(), c.badFile.empty() ? 1u : 2u);
    EXPECT_EQ(errorTexts.front(), c.errorText);
    EXPECT_EQ(converter.Status().Errors, 1);
    EXPECT_EQ(writer->Stored.size(), c.stored);
    if (c.badFile.empty()) {
      EXPECT_FALSE(BadFileExists());
    } else {
      EXPECT_EQ(BadFile(), c.badFile);
    }
  }
}

TEST_F(ConverterTest, OnlyTheFirstFiveRowErrorsReachTheLog) {
  TRows rows = MakeRows(10);
  for (int row = 2; row <= 9; ++row) rows[static_cast<std::size_t>(row - 1)][2] = "write!";
  TLogCapture errors(TLogLevel::Error);
  Run(rows);
  EXPECT_EQ(converter.Status().Errors, 8);
  const TStringList messages = errors.Messages();
  // Of the eight refused rows, only five reach the error log, and LoggedErrors records that cap.
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "row refused"), 5);
  EXPECT_EQ(converter.LoggedErrors, 5);
  // All eight reach the status (and so the outputer) and the rejected-row file.
  const TStringList log = Log();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& e) { return e.rfind("Write Data Error", 0) == 0; }),
            8);
  const std::string bad = BadFile();
  // One line per refused row: counting '\n' gives eight.
  EXPECT_EQ(std::count(bad.begin(), bad.end(), '\n'), 8);
}

TEST_F(ConverterTest, WriteFailuresStopBeingDebugLoggedAfterTwenty) {
  TRows rows = MakeRows(25);
  for (TStringList& row : rows) row[2] = "write!";
  TLogCapture debug(TLogLevel::Debug);
  Run(rows);
  int perRow = 0;
  int cutOff = 0;
  for (const std::string& message : debug.Messages()) {
    if (message.rfind("TGridDataConverter.ConvertOneRecord DataWriter.Write  Row ", 0) == 0)
      ++perRow;
    if (message == "TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20") ++cutOff;
  }
  // The first 20 write failures each get a debug message. After that, a single "Error Count>20"
  // message replaces them, yet all 25 still count as errors.
  EXPECT_EQ(perRow, 20);
  EXPECT_EQ(cutOff, 1);
  EXPECT_EQ(converter.Status().Errors, 25);
  EXPECT_EQ(converter.Status().Converted, 0);
}

TEST_F(ConverterTest, MaximumErrorCountStopsAfterItIsPassed) {
  TRows rows = MakeRows(20);
  for (int row : {2, 4, 6, 8, 10}) rows[static_cast<std::size_t>(row - 1)][2] = "write!";
  // Errors fall at rows 2, 4, 6 and 8. The fourth, at row 8, passes the limit of 3, so the loop
  // ends after 8 rounds. Only rows 1, 3, 5 and 7 are stored, and row 10 is never read.
  item.MaxErrors = 3;
  TLogCapture info(TLogLevel::Info);
  Run(rows);
  EXPECT_EQ(converter.Status().Errors, 4) << "the fourth error ends the item";
  EXPECT_EQ(converter.LoopCount, 8);
  EXPECT_EQ(writer->Stored.size(), 4u);
  EXPECT_EQ(converter.Status().Message, "Maxinum error count (3) exceeded. ");
  const TStringList messages = info.Messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Maxinum error count (3) exceeded. "),
            messages.end());
  const TStringList log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "Maxinum error count (3) exceeded. "), log.end());
  EXPECT_EQ(log.back(), "4 records    Elapsed: 00:00:04.120.  4 rows can not convert.");
}

TEST_F(ConverterTest, AnnouncedRowCountEndsTheLoop) {
  struct Case {
    const char* name;
    int announced;
    bool countUnknown;
    std::size_t stored;
    int total;  // after the run
  };
  // An announced 10 of 15 rows stops the loop at 10. A count of -1 reads all 15. Announcing 20 but
  // delivering 15 stores 15 and leaves a Total of 15 with no error.
  const Case cases[] = {
      {"ten of fifteen announced", 10, false, 10, 10},
      // An unknown count means the rows are read to their end.
      {"count failed, not declared unknown", -1, false, 15, 15},
      {"count declared unknown", -1, true, 15, 15},
      {"more announced than delivered", 20, false, 15, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    configureReader = [&](TMemoryReader& r) {
      r.AnnouncedCount = c.announced;
      r.CountUnknown = c.countUnknown;
    };
    TStringList errorTexts;
    converter.Status().OnError = [&](TConvertStatus& s) { errorTexts.push_back(s.ErrorText); };
    Run(MakeRows(15));
    EXPECT_EQ(writer->Stored.size(), c.stored);
    EXPECT_TRUE(errorTexts.empty());
    EXPECT_EQ(converter.Status().Errors, 0);
    EXPECT_EQ(converter.Status().Total, c.total);
    // GotoIndex is called only when the count is positive and not declared unknown.
    EXPECT_EQ(reader->GotoCalls.empty(), c.countUnknown || c.announced <= 0);
  }
}

TEST_F(ConverterTest, ASourceThatFailsPartWayEndsTheItemWithTheRowsItGave) {
  struct Case {
    const char* name;
    std::int64_t announced;  // -2: the real count
    int batchSize;
    std::int64_t errors;
    std::string message;
    std::int64_t total;
  };
  // The reader fails to advance after row 4. With a known count of 10, the 6 unread rows count as
  // errors. With a batch size of 3, the held row 4 is still stored. With an unknown count there
  // are no errors, and the Total stays at -1.
  const Case cases[] = {
      {"count known", -2, 0, 6, "The source failed after 4 rows: 6 of 10 rows were not read.", 10},
      {"rows held in batches", -2, 3, 6,
       "The source failed after 4 rows: 6 of 10 rows were not read.", 10},
      {"count unknown", -1, 0, 0,
       "The source failed after 4 rows: the rows after them were not read.", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the log lets each case compare only its own lines.
    std::remove(Path("run.log").c_str());
    configureReader = [&](TMemoryReader& r) {
      r.NextFailsAt = {4};
      r.AnnouncedCount = c.announced;
    };
    configureWriter = [&](TMemoryWriter& w) { w.BatchSize = c.batchSize; };
    TLogCapture errors(TLogLevel::Error);
    Run(MakeRows(10));
    // Exactly the rows the source gave, each once; nothing made up for the rest.
    EXPECT_EQ(writer->Stored, MakeRows(4));
    EXPECT_TRUE(converter.ReadFailed);
    EXPECT_TRUE(converter.Incomplete());
    EXPECT_EQ(converter.Status().Converted, 4);
    EXPECT_EQ(converter.Status().Errors, c.errors);
    EXPECT_EQ(converter.Status().Total, c.total) << "the total is not corrected to the rows read";
    std::string countLine = "4 records    Elapsed: 00:00:04.120";
    // The count line gains its error suffix only when errors were counted.
    if (c.errors > 0) countLine += ".  " + std::to_string(c.errors) + " rows can not convert.";
    EXPECT_EQ(Log(),
              (TStringList{"Read Data Error, at:  Row 5\r\ncannot advance after row 4", c.message,
                           "From Table: public.memory", "To Collection: memory", countLine}));
    EXPECT_EQ(errors.Messages(), (TStringList{"cannot advance after row 4", c.message}));
    EXPECT_EQ(writer->AfterWorkCount, 1);
    EXPECT_EQ(reader->CloseCount, 1);
  }
}

// A strict stand-in for a source of more rows than a 32-bit count holds: it announces count rows
// and makes each row's values from its position (nothing is stored), so a window far into it can
// be read. It moves only forward.
class TCountingReader : public TDataReader {
 public:
  explicit TCountingReader(std::int64_t count) : count_(count) {}
  void Open() override {
    opened_ = true;
    SetRecordIndex(1);
  }
  void Close() override { opened_ = false; }
  void GotoIndex(std::int64_t index) override {
    // Moving backwards raises, so the test fails if the converter ever seeks back.
    if (index < RecordIndex()) throw Exception("a forward-only reader cannot move back");
    SetRecordIndex(index);
  }
  bool HasNext() override { return opened_ && RecordIndex() <= count_; }
  void Next() override {
    if (!HasNext()) throw Exception("past the last row");
    SetRecordIndex(RecordIndex() + 1);
  }
  std::string FieldName(int index) const override { return index == 0 ? "id" : "half"; }
  std::string_view Value(int index) override {
    if (!HasNext()) throw Exception("no current row");
    // Column 0 is the position and column 1 is half of it, using integer division. value_ keeps
    // the text alive for the returned string_view until the next Value call.
    value_ = std::to_string(index == 0 ? RecordIndex() : RecordIndex() / 2);
    return value_;
  }
  // The count is 0 until Open, as the filter readers also report.
  std::int64_t RecordCount() const override { return opened_ ? count_ : 0; }
  int FieldCount() const override { return 2; }
  std::string SourceDescription() const override { return "From Table: public.huge"; }
  std::string BadFileName() const override { return ""; }

 private:
  std::int64_t count_;
  bool opened_ = false;
  std::string value_;
};

TEST_F(ConverterTest, CountsAndPositionsBeyondTwoToTheThirtyOne) {
  constexpr std::int64_t kRows = 3000000000;
  TCountingReader huge(kRows);
  TMemoryWriter sink({"id", "half"});
  item.Reader = &huge;
  item.Writer = &sink;

  // The whole table: the count is not cut to 32 bits, the loop runs until it is stopped.
  converter.ProcessMessages = [this] {
    // Stopping on the tenth turn leaves exactly 10 rows, while the Total still shows the full
    // 64-bit count.
    if (++processed == 10) converter.Stop();
  };
  converter.Execute();
  EXPECT_EQ(converter.Status().Total, kRows);
  EXPECT_EQ(converter.Status().Converted, 10);
  EXPECT_EQ(sink.Stored.size(), 10u);
  // The replaced hook never moves the clock, so the elapsed time is zero.
  EXPECT_EQ(Log().back(), "10 records    Elapsed: 00:00:00.000");

  // A window at the end of it: the last five rows, found by their 64-bit positions.
  converter.ProcessMessages = nullptr;
  sink.Stored.clear();
  // Skipping kRows - 5 rows starts the window at row kRows - 4. Only 5 rows remain, under the
  // limit of 100, so both Converted and Total are 5.
  item.SkipRows = kRows - 5;
  item.RowLimit = 100;
  converter.Execute();
  TRows expected;
  for (std::int64_t row = kRows - 4; row <= kRows; ++row)
    expected.push_back({std::to_string(row), std::to_string(row / 2)});
  EXPECT_EQ(sink.Stored, expected);
  EXPECT_EQ(converter.Status().Converted, 5);
  EXPECT_EQ(converter.Status().Total, 5);
  EXPECT_EQ(converter.Status().Errors, 0);
}

TEST_F(ConverterTest, AnExceptionThatLeavesTheLoopStoresAndCountsTheHeldRows) {
  // A batch writer holds rows 5 and 6 when the loop is left by an exception (here the user
  // interface's turn after row 6 fails); row 3 was refused earlier.
  TRows rows = MakeRows(10);
  rows[2][2] = "write!";
  // Row 3 takes a batch slot: rows 1 to 4 are sent in one batch, with row 3 refused. Rows 5 and 6
  // are held when the hook throws, and they are still stored and counted, so Converted is 5.
  configureWriter = [](TMemoryWriter& w) { w.BatchSize = 4; };
  converter.ProcessMessages = [this] {
    if (++processed == 6) throw Exception("the display went away");
  };
  EXPECT_THROW(Run(rows), Exception);
  TRows expected = MakeRows(6);
  expected.erase(expected.begin() + 2);
  EXPECT_EQ(writer->Stored, expected);
  EXPECT_EQ(converter.Status().Converted, 5);
  EXPECT_EQ(converter.Status().Errors, 1);
  EXPECT_EQ(BadFile(), kBom + "\"3\",\"n3\",\"write!\"\r\n");
  EXPECT_EQ(reader->CloseCount, 1);
}

TEST_F(ConverterTest, ARowThatCannotBeReportedStillReachesTheRejectedRowFile) {
  // The report of the refused row 2 fails (the log cannot be written): the row is in the
  // rejected-row file all the same, and the rows held before it are stored.
  TRows rows = MakeRows(5);
  rows[1][1] = "set!";
  // A batch of 10 still holds row 1 when row 2's report throws. Row 1 is stored anyway, and row 2
  // goes to the rejected-row file before the exception leaves.
  configureWriter = [](TMemoryWriter& w) { w.BatchSize = 10; };
  converter.Status().OnError = [](TConvertStatus&) { throw Exception("disk full"); };
  EXPECT_THROW(Run(rows), Exception);
  EXPECT_EQ(BadFile(), kBom + "\"2\",\"set!\",\"ok\"\r\n");
  EXPECT_EQ(writer->Stored, MakeRows(1));
  EXPECT_EQ(converter.Status().Converted, 1);
  EXPECT_EQ(converter.Status().Errors, 1);
}

TEST_F(ConverterTest, StopRequestEndsTheLoopBeforeTheNextRow) {
  converter.ProcessMessages = [this] {
    // Stopping on the third turn stores 3 rows, and AfterWork still runs once.
    if (++processed == 3) converter.Stop();
  };
  Run(MakeRows(10));
  EXPECT_EQ(writer->Stored.size(), 3u);
  EXPECT_TRUE(converter.WasStopped());
  EXPECT_EQ(converter.Status().Converted, 3);
  EXPECT_EQ(converter.Status().Total, 10) << "a stopped run keeps the announced total";
  EXPECT_EQ(writer->AfterWorkCount, 1);
}

TEST_F(ConverterTest, BatchWriterFailuresCountTheLostRowsAndReachTheSameBadFile) {
  struct Case {
    const char* name;
    bool failedAsValues;
    std::string badFile;
  };
  const Case cases[] = {
      {"rows as values", true, kBom + "\"3\",\"n3\",\"write!\"\r\n\"9\",\"n9\",\"write!\"\r\n"},
      {"rows as text", false, kBom + "text:3|n3|write!\r\ntext:9|n9|write!\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(Path("run.log").c_str());
    TRows rows = MakeRows(10);
    rows[2][2] = "write!";
    rows[8][2] = "write!";
    configureWriter = [&](TMemoryWriter& w) {
      w.BatchSize = 4;
      w.FailedAsValues = c.failedAsValues;
    };
    Run(rows);
    EXPECT_EQ(writer->FlushCount, 1);
    EXPECT_EQ(writer->Stored.size(), 8u);
    EXPECT_EQ(converter.Status().Errors, 2);
    EXPECT_EQ(converter.Status().Converted, 8);
    EXPECT_EQ(BadFile(), c.badFile);
    const TStringList log = Log();
    ASSERT_GE(log.size(), 3u);
    // Each refused row in a batch gets its own "Batch Write Error" entry, carrying the writer's
    // error text.
    EXPECT_EQ(log[0], "Batch Write Error, 1 rows refused\r\nE11000 duplicate key error");
    EXPECT_EQ(log[1], "Batch Write Error, 1 rows refused\r\nE11000 duplicate key error");
    EXPECT_EQ(log.back(), "8 records    Elapsed: 00:00:04.120.  2 rows can not convert.");
  }
}

TEST_F(ConverterTest, BatchWriterCleanRunCountsEveryRowAfterTheFlush) {
  // With batches of 3, the seventh row is stored only at the final flush, and it is counted then.
  configureWriter = [](TMemoryWriter& w) { w.BatchSize = 3; };
  Run(MakeRows(7));
  EXPECT_EQ(writer->Stored, MakeRows(7));
  EXPECT_EQ(converter.Status().Converted, 7);
  EXPECT_EQ(converter.Status().Total, 7);
  EXPECT_EQ(Log().back(), "7 records    Elapsed: 00:00:04.120");
}

TEST_F(ConverterTest, ManyToOneItemsRunBeforeWorkOnlyFirstAndAfterWorkOnlyLast) {
  struct Case {
    bool first;
    bool last;
  };
  // BeforeWork runs only for a first item and AfterWork only for a last one, while the rows are
  // stored in every case.
  for (const Case c : {Case{true, false}, Case{false, false}, Case{false, true}}) {
    item.First = c.first;
    item.Last = c.last;
    Run(MakeRows(2));
    EXPECT_EQ(writer->BeforeWorkCount, c.first ? 1 : 0);
    EXPECT_EQ(writer->AfterWorkCount, c.last ? 1 : 0);
    EXPECT_EQ(writer->Stored.size(), 2u);
  }
}

TEST_F(ConverterTest, EmptySourceIsSkippedWhenEmptyFilesAreNotWanted) {
  // With empty files not wanted, an empty source skips BeforeWork and AfterWork, but the reader is
  // still closed. Clearing the flag makes the same empty run begin and end the destination.
  AppGlobals().NotCreateEmptyExportFile = true;
  Run({});
  EXPECT_EQ(writer->BeforeWorkCount, 0);
  EXPECT_EQ(writer->AfterWorkCount, 0);
  EXPECT_EQ(reader->CloseCount, 1);
  AppGlobals().NotCreateEmptyExportFile = false;
  Run({});
  EXPECT_EQ(writer->BeforeWorkCount, 1);
  EXPECT_EQ(writer->AfterWorkCount, 1);
  EXPECT_EQ(Log().back(), "0 records    Elapsed: 00:00:00.000");
}

TEST_F(ConverterTest, ASkippedItemCountsNothingOfTheItemBeforeIt) {
  TRows rows = MakeRows(5);
  rows[1][2] = "write!";
  Run(rows);
  ASSERT_EQ(converter.Status().Errors, 1);
  std::remove(Path("run.log").c_str());
  AppGlobals().NotCreateEmptyExportFile = true;
  // The skipped run resets all the counts, so none of the earlier error is left.
  Run({});
  EXPECT_EQ(converter.Status().Converted, 0);
  EXPECT_EQ(converter.Status().Errors, 0);
  EXPECT_EQ(converter.Status().Total, 0);
  EXPECT_FALSE(converter.Incomplete());
  EXPECT_EQ(Log(), (TStringList{"From Table: public.memory", "To Collection: memory",
                                "0 records    Elapsed: 00:00:00.000"}));
}

TEST_F(ConverterTest, ManyToOneRunBeginsItsDestinationAtTheFirstItemThatConverts) {
  // Items of a many-to-one run: the first is empty and skipped, so the second begins the
  // destination; the last is empty and skipped, and still finishes it.
  AppGlobals().NotCreateEmptyExportFile = true;
  struct Step {
    bool first;
    bool last;
    int rows;
    int beforeWork;
    int afterWork;
  };
  for (const Step step : {Step{true, false, 0, 0, 0}, Step{false, false, 3, 1, 0},
                          Step{false, false, 2, 0, 0}, Step{false, true, 0, 0, 1}}) {
    item.First = step.first;
    item.Last = step.last;
    Run(MakeRows(step.rows));
    EXPECT_EQ(writer->BeforeWorkCount, step.beforeWork) << step.rows;
    EXPECT_EQ(writer->AfterWorkCount, step.afterWork) << step.rows;
    EXPECT_EQ(writer->Stored.size(), static_cast<std::size_t>(step.rows));
  }
}

// Skipping 5 rows starts the reader at GotoIndex(6), and the limit of 10 stores rows 6 to 15.
TEST_F(ConverterTest, RowWindowTakesTheRowsAfterTheSkippedOnes) {
  item.SkipRows = 5;
  item.RowLimit = 10;
  Run(MakeRows(20));
  TRows all = MakeRows(20);
  EXPECT_EQ(writer->Stored, TRows(all.begin() + 5, all.begin() + 15));
  EXPECT_EQ(converter.Status().Converted, 10);
  EXPECT_EQ(reader->GotoCalls, std::vector<std::int64_t>{6});
}

TEST_F(ConverterTest, FailuresThatEndTheItemRaiseAndStillCloseTheReader) {
  struct Case {
    const char* name;
    std::function<void()> fault;
    std::string message;
    int closes;
  };
  // A prepare failure comes before the reader is opened, so it is never closed. An open failure
  // and a column count of 3 against 2 both close it once. In every case no row is stored and Stage
  // stays empty.
  const std::vector<Case> cases = {
      {"prepare", [this] { item.PrepareError = "cannot prepare"; }, "cannot prepare", 0},
      {"open", [this] { configureReader = [](TMemoryReader& r) { r.OpenError = "cannot open"; }; },
       "cannot open", 1},
      {"column count",
       [this] { configureWriter = [](TMemoryWriter& w) {
                  // Replacing the fake with a two-column writer makes the column check fail.
                  w = TMemoryWriter({"id", "name"});
                }; },
       "ReadColumnCount: 3 > WriteColumnCount: 2, SourceOptions.SelectedColumnCount: 0, "
       "SourceOptions.OriginColumnCount: 0. ",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clear every fault from the previous case before applying this one.
    item.PrepareError.clear();
    configureReader = nullptr;
    configureWriter = nullptr;
    c.fault();
    try {
      Run(MakeRows(3));
      ADD_FAILURE() << "the item must fail";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(reader->CloseCount, c.closes);
    EXPECT_TRUE(writer->Stored.empty());
    EXPECT_TRUE(converter.Stage.empty()) << "the loop had not started";
  }
}

TEST_F(ConverterTest, FailingBeforeWorkIsReportedAndEndsTheItem) {
  // A BeforeWork failure is logged at record index 1 and raised, and the reader is still closed.
  configureWriter = [](TMemoryWriter& w) { w.BeforeWorkError = "collection is locked"; };
  EXPECT_THROW(Run(MakeRows(3)), Exception);
  EXPECT_EQ(Log(), TStringList{"On record index 1, collection is locked"});
  EXPECT_EQ(reader->CloseCount, 1);
}

TEST_F(ConverterTest, FailingAfterWorkIsReportedAndMarksTheEnd) {
  configureWriter = [](TMemoryWriter& w) { w.AfterWorkError = "index build failed"; };
  // An AfterWork failure is logged at index 4, one past the 3 rows, and is not raised. It sets
  // EndFailed, which the next Execute clears.
  Run(MakeRows(3));
  EXPECT_TRUE(converter.EndFailed);
  EXPECT_EQ(Log(), TStringList{"On record index 4, index build failed"});
  // The next run starts clean.
  configureWriter = nullptr;
  Run(MakeRows(3));
  EXPECT_FALSE(converter.EndFailed);
}

// A writer that implements only what it must.
class TFieldNamesOnlyWriter : public TDataWriter {
 public:
  TStringList FieldNames() override { return {"id", "name", "note"}; }
};

TEST_F(ConverterTest, WriterWithOnlyFieldNamesAcceptsEveryCall) {
  TFieldNamesOnlyWriter bare;
  // The base writer's defaults are an empty Desc, not batch, and needing the source structure.
  // With them, the converter moves all 4 rows without error.
  EXPECT_EQ(bare.DescribeWriter(), "DataWriter class TFieldNamesOnlyWriter\r\n Desc: ");
  EXPECT_FALSE(bare.IsBatch());
  EXPECT_TRUE(bare.NeedsSourceStruct());
  reader = std::make_unique<TMemoryReader>(TStringList{"id", "name", "note"}, MakeRows(4));
  item.Reader = reader.get();
  item.Writer = &bare;
  // Run is not used here, so the clock has to be reset by hand.
  clock.Now = startNow;
  converter.Execute();
  EXPECT_EQ(converter.Status().Converted, 4);
  EXPECT_EQ(converter.Status().Errors, 0);
  EXPECT_EQ(Log().back(), "4 records    Elapsed: 00:00:04.120");
}

}  // namespace
}  // namespace vod::test

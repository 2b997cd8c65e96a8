// The SQL window's runs against the real PostgreSQL: queries held in cursors and fetched block by
// block, scripts with their affected counts and progress, defined values and macros, cached edits
// checked with psql, and a statement canceled from another thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "gui/control/JobRunner.h"
#include "mainwindow/tools/control/SqlFormController.h"
#include "mainwindow/tools/control/SqlResultSet.h"
#include "mainwindow/tools/control/SqlRunner.h"
#include "source/StatementCanceller.h"
#include "support/IndependentClients.h"
#include "support/PgTestSupport.h"
#include "support/ScriptedDialogs.h"

namespace vod {
namespace {

using test::PgTestDatabase;
using test::Psql;

TEST(SqlRunTextTest, QueriesScriptsAndCounting) {
  struct Case {
    std::string text;
    bool query;
    bool counts;
  };
  const Case cases[] = {
      {"  SELECT * from t", true, true},
      {"\n\tselect 1", true, true},
      {"pragma x", true, false},
      {"select * from crosstab(...) as pivot", true, false},
      {"select * from t pivot (x)", true, false},
      {"update t set a = 1", false, true},
      {"with a as (select 1) select * from a", false, true},
      {"DEFINE t=x\nselect 1", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsQueryText(c.text), c.query) << c.text;
    EXPECT_EQ(CountsRecords(c.text), c.counts) << c.text;
  }
  // SecondsText turns milliseconds into seconds with no trailing zeros: 60050 gives 60.05, and 500
  // gives 0.5.
  EXPECT_EQ(SecondsText(0), "0");
  EXPECT_EQ(SecondsText(500), "0.5");
  EXPECT_EQ(SecondsText(1234), "1.234");
  EXPECT_EQ(SecondsText(60050), "60.05");
}

// Each test starts with the other tables dropped and with nums holding ids 1 to 1000, labels n1 to
// n1000 and hourly timestamps.
class SqlRunnerTest : public test::PgTest {
 protected:
  void SetUp() override {
    test::PgTest::SetUp();
    db->Execute("drop table if exists nums, pairs, dup, t2, other cascade");
    db->Execute("create table nums (id int primary key, label text, at timestamp)");
    db->Execute(
        "insert into nums select g, 'n' || g, timestamp '2024-01-01' + g * interval '1 hour' "
        "from generate_series(1, 1000) g");
  }

  // Pid is the server process of db's session, so SessionState can find that session from a
  // separate psql client.
  std::string Pid() { return *db->ExecuteScalar("select pg_backend_pid()"); }
  // The state of this test's session as another client sees it.
  std::string SessionState() {
    return Psql(PgTestDatabase(), "select state from pg_stat_activity where pid = " + Pid());
  }
};

TEST_F(SqlRunnerTest, AQueryKeepsItsRowsOnTheServerAndTheConnectionFree) {
  TSqlRunner runner(*db);
  // With blocks of 100 only the first 100 rows arrive. RecordCount still gives all 1000, and
  // Cursor holds the rest on the server.
  runner.BlockRows = 100;
  TSqlRunResult result = runner.Run("  SELECT id, label from nums order by id", true, false);
  ASSERT_TRUE(result.Errors.empty()) << result.Errors[0];
  ASSERT_TRUE(result.HasRows);
  EXPECT_EQ(result.Rows.size(), 100u);
  EXPECT_EQ(result.RecordCount, 1000);
  ASSERT_TRUE(result.Cursor);
  ASSERT_EQ(result.Columns.size(), 2u);
  EXPECT_EQ(result.Columns[0].Name, "id");
  // Row 99 is id 100; each cell is an optional string.
  EXPECT_EQ(result.Rows[99][1], std::optional<std::string>("n100"));
  // No transaction stays open while the rows wait: other work runs and commits.
  EXPECT_EQ(SessionState(), "idle");
  // psql sees the insert by the same session at once, so it was committed while the cursor stayed
  // open.
  db->Execute("insert into nums values (1001, 'late', null)");
  EXPECT_EQ(Psql(PgTestDatabase(), "select label from nums where id = 1001"), "late");

  TInlineJobRunner jobs;
  // The result is moved into the result set, which fetches 300 rows a block from here on.
  // OnRowsAdded gets the first new index and the count.
  auto rows = std::make_shared<TSqlResultSet>(*db, jobs, std::move(result));
  rows->BlockRows = 300;
  std::vector<std::pair<int, int>> added;
  rows->OnRowsAdded = [&added](int first, int count) { added.emplace_back(first, count); };
  rows->FetchMore();
  EXPECT_EQ(rows->RowCount(), 400);
  EXPECT_EQ(rows->Text(399, 0), "400");
  EXPECT_TRUE(rows->CanFetchMore());
  bool done = false;
  rows->FetchAll([&done] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_EQ(rows->RowCount(), 1000) << "the rows of the statement as it was run";
  EXPECT_FALSE(rows->CanFetchMore());
  // FetchMore adds rows 100 to 399, and FetchAll brings the other 600 in one call. Row 1001,
  // inserted after the run, is not among them.
  EXPECT_EQ(added, (std::vector<std::pair<int, int>>{{100, 300}, {400, 600}}));
  EXPECT_EQ(*db->ExecuteScalar("select count(*) from pg_cursors where name <> ''"), "0")
      << "the cursor ends with the last row";
}

TEST_F(SqlRunnerTest, AScriptCountsAffectedRowsAndReportsEachThousand) {
  db->Execute("create table other (n int)");
  TSqlRunner runner(*db);
  std::vector<std::int64_t> progress;
  runner.OnProgress = [&progress](std::int64_t total) { progress.push_back(total); };
  // The semicolon inside the comment does not split a statement. The update touches n up to 500
  // from both inserts, which is 1000 rows, so the total is 3000.
  TSqlRunResult result = runner.Run(
      "insert into other select generate_series(1, 1000);\n"
      "insert into other select generate_series(1, 1000);\n"
      "-- a comment; with a semicolon\n"
      "update other set n = n + 1 where n <= 500;",
      true, true);
  EXPECT_TRUE(result.Errors.empty());
  EXPECT_FALSE(result.HasRows);
  EXPECT_EQ(result.Affected, 3000);
  // A progress report comes whenever the running total reaches another thousand.
  EXPECT_EQ(progress, (std::vector<std::int64_t>{1000, 2000, 3000}));

  progress.clear();
  result = runner.Run("delete from other where n > 5000", true, true);
  EXPECT_EQ(result.Affected, 0);
  EXPECT_TRUE(progress.empty()) << "no rows affected, no progress";
}

TEST_F(SqlRunnerTest, ProgressLinesAfterTheFirstAndSecondThousandOnly) {
  db->Execute("create table other (n int)");
  TSqlRunner runner(*db);
  std::vector<std::int64_t> progress;
  runner.OnProgress = [&progress](std::int64_t total) { progress.push_back(total); };
  // 1000 + 1000 + 500 gives 2500; the last statement reaches no third thousand, so there is no
  // third report.
  const TSqlRunResult result = runner.Run(
      "insert into other select generate_series(1, 1000); insert into other select "
      "generate_series(1, 1000); insert into other select generate_series(1, 500)",
      true, true);
  EXPECT_EQ(result.Affected, 2500);
  EXPECT_EQ(progress, (std::vector<std::int64_t>{1000, 2000}));
}

TEST_F(SqlRunnerTest, TheFirstFailingStatementEndsTheScript) {
  db->Execute("create table other (n int)");
  TSqlRunner runner(*db);
  // The insert before the failing select stays committed, and the insert after it never runs.
  const TSqlRunResult result = runner.Run(
      "insert into other values (1); select * from nothere; insert into other values (2)", true,
      true);
  ASSERT_EQ(result.Errors.size(), 2u);
  EXPECT_EQ(result.Errors[0], "relation \"nothere\" does not exist");
  EXPECT_EQ(result.Errors[1], "") << "a script's message is followed by an empty line";
  EXPECT_EQ(Psql(PgTestDatabase(), "select string_agg(n::text, ',') from other"), "1");
}

TEST_F(SqlRunnerTest, StatementsThatCannotBeHeldRunWhole) {
  TSqlRunner runner(*db);
  // SELECT INTO returns no rows and reports the 7 rows it wrote.
  TSqlRunResult into = runner.Run("select id into t2 from nums where id <= 7", true, false);
  EXPECT_TRUE(into.Errors.empty());
  EXPECT_FALSE(into.HasRows);
  EXPECT_EQ(into.Affected, 7);
  TSqlRunResult returning =
      runner.Run("update nums set label = 'x' where id <= 3 returning id", true, true);
  ASSERT_TRUE(returning.HasRows);
  EXPECT_FALSE(returning.Cursor);
  EXPECT_EQ(returning.Rows.size(), 3u);
  EXPECT_EQ(returning.RecordCount, 3);
  // The last statement that returns rows supplies them.
  TSqlRunResult last = runner.Run("select 1 as a; select 2 as b, 3 as c", true, true);
  ASSERT_TRUE(last.HasRows);
  EXPECT_EQ(last.Columns.size(), 2u);
  EXPECT_EQ(last.Rows[0][1], std::optional<std::string>("3"));
  EXPECT_EQ(*db->ExecuteScalar("select count(*) from pg_cursors where name <> ''"), "0")
      << "a result that fitted in its first block holds no cursor";
}

TEST_F(SqlRunnerTest, AStatementIsCanceledFromAnotherThread) {
  TStatementCanceller canceller;
  TSqlRunResult result;
  const std::string pid = Pid();
  // The thread writes result, which is read only after join.
  std::thread run([&] {
    TSqlRunner runner(*db);
    result = runner.Run("select pg_sleep(60); insert into nums values (2000, 'never', null)", true,
                        true, &canceller);
  });
  // Wait until the server runs it, then cancel.
  for (int i = 0; i < 200; ++i) {
    // Polls up to 200 times at 50 ms, about 10 seconds, for the session to turn active.
    if (Psql(PgTestDatabase(), "select count(*) from pg_stat_activity where pid = " + pid +
                                   " and state = 'active'") == "1")
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const auto start = std::chrono::steady_clock::now();
  // The run must end well before pg_sleep's 60 seconds, and the insert after it never runs.
  EXPECT_TRUE(canceller.Cancel());
  run.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  ASSERT_FALSE(result.Errors.empty());
  EXPECT_EQ(result.Errors[0], "canceling statement due to user request");
  EXPECT_EQ(Psql(PgTestDatabase(), "select count(*) from nums where id = 2000"), "0");
  EXPECT_EQ(*db->ExecuteScalar("select 1"), "1") << "the connection goes on";
}

TEST_F(SqlRunnerTest, CachedEditsReachTheTable) {
  // Two rows of dup are the same in every column, and the third has a NULL.
  db->Execute("create table dup (a int, b text)");
  db->Execute("insert into dup values (1, 'same'), (1, 'same'), (2, null)");
  TInlineJobRunner jobs;
  TSqlRunner runner(*db);
  // open runs a query and wraps its rows in a result set. apply clears error, and ApplyEdits then
  // reports nullopt on success or the message on failure.
  const auto open = [&](const std::string& sql) {
    TSqlRunResult run = runner.Run(sql, true, false);
    EXPECT_TRUE(run.Errors.empty()) << (run.Errors.empty() ? "" : run.Errors[0]);
    return std::make_shared<TSqlResultSet>(*db, jobs, std::move(run));
  };
  std::optional<std::string> error;
  const auto apply = [&error](TSqlResultSet& rows) {
    error.reset();
    rows.ApplyEdits([&error](const std::optional<std::string>& e) { error = e; });
  };

  // By the primary key; names and values are never pasted into the statement.
  auto keyed = open(
      "select id, label as name, length(label) as len from nums where id in (5, 6) "
      "order by id");
  // id is the primary key, so label is editable even under another name. The computed len is not
  // editable and refuses a value.
  EXPECT_TRUE(keyed->Editable(1));
  EXPECT_FALSE(keyed->Editable(2)) << "a computed column";
  EXPECT_THROW(keyed->SetValue(0, 2, "9"), Exception);
  // The text with a quote and semicolons is stored as it stands, and nullopt writes NULL.
  keyed->SetValue(0, 1, std::string("it's; drop table nums; --"));
  keyed->SetValue(1, 1, std::nullopt);
  EXPECT_TRUE(keyed->HasEdits());
  apply(*keyed);
  EXPECT_FALSE(error.has_value()) << *error;
  // A successful apply clears the cached edits, and the grid shows the new value.
  EXPECT_FALSE(keyed->HasEdits());
  EXPECT_EQ(Psql(PgTestDatabase(),
                 "select coalesce(label, '<null>') from nums where id in (5, 6) order by id"),
            "it's; drop table nums; --\n<null>");
  EXPECT_EQ(keyed->Text(0, 1), "it's; drop table nums; --");

  // Without a key: a row alike in its shown values is refused, a unique one is changed.
  auto plain = open("select a, b from dup order by a");
  // Row 2, (2, NULL), is the only row with its values, so those values find it.
  plain->SetValue(2, 1, std::string("two"));
  apply(*plain);
  EXPECT_FALSE(error.has_value());
  EXPECT_EQ(Psql(PgTestDatabase(), "select b from dup where a = 2"), "two");
  plain->SetValue(0, 1, std::string("changed"));
  apply(*plain);
  ASSERT_TRUE(error.has_value());
  // Rows 0 and 1 both show (1, same), so the edit is refused and neither row changes.
  EXPECT_EQ(*error,
            "More than one row has the values shown: the row to change cannot be told apart "
            "without a primary key.");
  EXPECT_TRUE(plain->HasEdits()) << "the failed edit stays cached";
  EXPECT_EQ(Psql(PgTestDatabase(), "select count(*) from dup where b = 'same'"), "2");

  // A row changed meanwhile is not overwritten.
  auto stale = open("select id, label from nums where id = 7");
  // The row is deleted after the query ran, so no row matches when the edit is applied.
  db->Execute("delete from nums where id = 7");
  stale->SetValue(0, 1, std::string("ghost"));
  apply(*stale);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, "The row to change was not found: it was changed or deleted meanwhile.");

  // Rows of two tables cannot be edited.
  auto joined = open("select n.id, d.b from nums n join dup d on d.a = 1 where n.id = 1");
  // With columns from two tables, no column can be edited.
  EXPECT_FALSE(joined->Editable(0));
  EXPECT_FALSE(joined->Editable(1));
}

// The controller of the window over a runner that runs jobs at once.
class SqlFormControllerTest : public SqlRunnerTest {
 protected:
  void SetUp() override {
    SqlRunnerTest::SetUp();
    form = std::make_unique<TSqlFormController>(*db, jobs, dialogs);
  }
  // The controller, built over *db, is destroyed before the base fixture tears down.
  void TearDown() override {
    form.reset();
    SqlRunnerTest::TearDown();
  }
  TInlineJobRunner jobs;
  test::TScriptedDialogs dialogs;
  std::unique_ptr<TSqlFormController> form;
};

TEST_F(SqlFormControllerTest, WhatTheWindowShowsAfterAQueryAndAScript) {
  // The form keeps 200 of the 250 rows at first. The status still counts all 250, followed by two
  // blanks and the time.
  form->Run("select id from nums where id <= 250");
  EXPECT_FALSE(form->Running());
  ASSERT_TRUE(form->GridShown());
  EXPECT_FALSE(form->InfoShown());
  EXPECT_EQ(form->Result()->RowCount(), 200);
  EXPECT_EQ(form->StatusText().rfind("250 record(s)  ", 0), 0u) << form->StatusText();
  EXPECT_NE(form->StatusText().find(" second(s)"), std::string::npos);

  // A statement that returns no rows hides the grid and shows the affected count and the time as
  // two info lines.
  form->Run("update nums set label = 'u' where id <= 3");
  EXPECT_FALSE(form->GridShown());
  ASSERT_EQ(form->InfoLines().size(), 2u);
  EXPECT_EQ(form->InfoLines()[0], "3 Affected");
  EXPECT_NE(form->InfoLines()[1].find(" seconds. "), std::string::npos);
  EXPECT_FALSE(form->InfoRed());

  form->Run("select * from nothere");
  EXPECT_TRUE(form->InfoRed());
  EXPECT_EQ(form->InfoLines()[0], "relation \"nothere\" does not exist");

  // The word pivot, even in a comment, stops the record count in the status.
  form->Run("select id from nums where id = 1 -- pivot");
  EXPECT_EQ(form->StatusText().find("record(s)"), std::string::npos)
      << "a text with \" pivot\" shows no count";
}

TEST_F(SqlFormControllerTest, DefinedValuesMacrosAndTheSelection) {
  // The DEFINE pair is replaced before the run, and LastText holds the substituted text with its
  // DEFINE line.
  form->Run("DEFINE tab = nums\nselect count(*) from &&tab where id <= 10");
  ASSERT_TRUE(form->Result());
  EXPECT_EQ(form->Result()->Text(0, 0), "10");
  EXPECT_EQ(form->LastText(), "DEFINE tab = nums\nselect count(*) from nums where id <= 10");
  ASSERT_EQ(form->Defines().Values().size(), 1u);
  EXPECT_EQ(form->Defines().Values()[0].first, "tab");

  dialogs.Inputs = {"nums", std::nullopt};
  // &t appears twice but is asked once. The first scripted answer, nums, fills both uses, and the
  // second answer is never used.
  form->Run("select count(*) from &t where id <= 4 and &t.id = id");
  EXPECT_EQ(dialogs.Texts("input"), (std::vector<std::string>{"Enter value for \"t\""}));
  ASSERT_TRUE(form->Result());
  EXPECT_EQ(form->Result()->Text(0, 0), "4");

  // Only the selection runs.
  const std::string text = "update nums set label = 'no';\nselect label from nums where id = 1";
  // The second argument is the selected text. The update is not run, so label stays n1.
  form->Run(text, "select label from nums where id = 1");
  ASSERT_TRUE(form->Result());
  EXPECT_EQ(form->Result()->Text(0, 0), "n1");
}

TEST_F(SqlFormControllerTest, FilesAndTheRecentList) {
  const std::string file = Path("q.sql");
  EXPECT_FALSE(form->SaveFile(file, "")) << "nothing to save";
  EXPECT_TRUE(dialogs.Texts("message").empty());
  // Saving shows a message, and loading returns the text with its \r\n ends unchanged and adds the
  // file to the recent list.
  EXPECT_TRUE(form->SaveFile(file, "select 1;\r\n"));
  EXPECT_EQ(dialogs.Texts("message"), std::vector<std::string>{"Sql File \"" + file + "\" Saved"});
  EXPECT_EQ(form->LoadFile(file), "select 1;\r\n");
  EXPECT_EQ(form->RecentFiles().Items(), TStringList{file});
  EXPECT_EQ(TSqlMruList().Key(), "Software\\Quendrix\\Vodrelle\\SqlFileList");
  try {
    // The error for a missing file names it.
    form->LoadFile(Path("missing.sql"));
    ADD_FAILURE();
  } catch (const Exception& error) {
    EXPECT_NE(std::string(error.what()).find("missing.sql"), std::string::npos);
  }
}

TEST_F(SqlFormControllerTest, PostingEditsAndTheirFailure) {
  form->Run("select id, label from nums where id in (1, 2) order by id");
  TSqlResultSet* rows = form->Result();
  ASSERT_TRUE(rows);
  rows->SetValue(0, 1, std::string("first"));
  // PostEdits writes the cached edit. The second post fails because row 2 was deleted, and its
  // message ends the red info lines.
  form->PostEdits();
  EXPECT_EQ(Psql(PgTestDatabase(), "select label from nums where id = 1"), "first");
  db->Execute("delete from nums where id = 2");
  rows->SetValue(1, 1, std::string("gone"));
  form->PostEdits();
  EXPECT_TRUE(form->InfoRed());
  EXPECT_TRUE(form->InfoShown());
  EXPECT_EQ(form->InfoLines().back(),
            "The row to change was not found: it was changed or deleted meanwhile.");
}

}  // namespace
}  // namespace vod

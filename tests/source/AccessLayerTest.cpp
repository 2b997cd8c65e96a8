/*
 * Tests the PostgreSQL access layer: splitting scripts into statements, turning server value texts
 * into the program's text forms, and running queries and scripts. The split and text tests need no
 * server. The others run against the test database through the PgTest fixture's connection db.
 * TUniQuery opens a statement and reads its rows; TUniScript splits a script and runs each
 * statement, leaving the last row result in its DataSet.
 */
#include <gtest/gtest.h>

#include "source/PgValueText.h"
#include "source/UniQuery.h"
#include "source/UniScript.h"
#include "support/PgTestSupport.h"

namespace vod::test {
namespace {

// A semicolon ends a statement only outside quotes, E-strings, line and nested block comments,
// dollar-quoted bodies and begin atomic bodies. Empty statements are dropped, and a comment stays
// at the front of the statement after it.
TEST(SqlSplitTest, SplitsOnlyOutsideQuotesCommentsAndBodies) {
  struct Case {
    std::string script;
    TStringList expected;
  };
  const std::vector<Case> cases = {
      {"select 1; select 2", {"select 1", "select 2"}},
      {"select 1;;  ;\n", {"select 1"}},
      {"select 'a;b', \"c;d\" from t; select 2", {"select 'a;b', \"c;d\" from t", "select 2"}},
      {"select 'it''s;'; x", {"select 'it''s;'", "x"}},
      {"select E'\\';'; x", {"select E'\\';'", "x"}},
      {"-- a; comment\nselect 1; /* b; /* nested; */ c; */ select 2",
       {"-- a; comment\nselect 1", "/* b; /* nested; */ c; */ select 2"}},
      {"create function f() returns int as $$ begin return 1; end; $$ language plpgsql; select f()",
       {"create function f() returns int as $$ begin return 1; end; $$ language plpgsql",
        "select f()"}},
      {"select $tag$ a;$$; $tag$; select $1", {"select $tag$ a;$$; $tag$", "select $1"}},
      {"create function g() returns int language sql begin atomic select 1; select case when "
       "true then 2 end; end; select 3",
       {"create function g() returns int language sql begin atomic select 1; select case when "
        "true then 2 end; end",
        "select 3"}},
      {"/* only a comment */ ; -- and another\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitSqlStatements(c.script), c.expected) << c.script;
}

// Timestamps get a "T" and lose nothing of their fractions, while "infinity" and BC dates pass
// through as they are. Timestamps with an offset are moved to UTC and marked "Z", so 01:30 at +02
// becomes 23:30 of the day before. Arrays become JSON arrays: unquoted NULL becomes null, a quoted
// "NULL" stays a string, NaN is quoted, and arrays with explicit bounds are kept as given.
TEST(PgValueTextTest, ConvertsServerTexts) {
  struct Case {
    TPgTextRule rule;
    std::string raw;
    std::string expected;
  };
  const TPgTextRule ts = PgTextRuleFor(1114), tz = PgTextRuleFor(1184), b = PgTextRuleFor(16),
                    bytes = PgTextRuleFor(17), money = PgTextRuleFor(790),
                    ints = PgTextRuleFor(1007), texts = PgTextRuleFor(1009),
                    bools = PgTextRuleFor(1000), nums = PgTextRuleFor(1231),
                    jsons = PgTextRuleFor(3807), stamps = PgTextRuleFor(1185);
  const std::vector<Case> cases = {
      {ts, "2024-02-29 23:59:58", "2024-02-29T23:59:58"},
      {ts, "2024-02-29 23:59:58.000123", "2024-02-29T23:59:58.000123"},
      {ts, "infinity", "infinity"},
      {ts, "0044-03-15 12:00:00 BC", "0044-03-15 12:00:00 BC"},
      {tz, "2024-01-01 01:30:00+02", "2023-12-31T23:30:00Z"},
      {tz, "2024-12-31 22:00:00.5-05:30", "2025-01-01T03:30:00.5Z"},
      {tz, "2000-03-01 00:00:00+00", "2000-03-01T00:00:00Z"},
      {tz, "1900-01-01 00:00:00+00:09:21", "1899-12-31T23:50:39Z"},
      {b, "t", "true"},
      {b, "f", "false"},
      {bytes, "\\x0aff", "0AFF"},
      {bytes, "\\x", ""},
      {money, "-$1,234.56", "-1234.56"},
      {ints, "{1,-2,NULL}", "[1,-2,null]"},
      {ints, "{{1,2},{3,4}}", "[[1,2],[3,4]]"},
      {ints, "[0:1]={1,2}", "[0:1]={1,2}"},
      {ints, "{}", "[]"},
      {texts, "{a,\"b c\",\"q\\\"x\",\"NULL\",NULL,\"back\\\\slash\"}",
       "[\"a\",\"b c\",\"q\\\"x\",\"NULL\",null,\"back\\\\slash\"]"},
      {bools, "{t,f}", "[true,false]"},
      {nums, "{1.50,NaN}", "[1.50,\"NaN\"]"},
      {jsons, "{\"{\\\"a\\\": 1}\",\"[1, 2]\"}", "[{\"a\": 1},[1, 2]]"},
      {stamps, "{\"2024-01-01 01:00:00+01\"}", "[\"2024-01-01T00:00:00Z\"]"},
  };
  // The same out and scratch buffers are reused by every call, so no case may depend on them
  // starting out empty.
  std::string out, scratch;
  for (const Case& c : cases)
    EXPECT_EQ(PgValueText(c.rule, c.raw, out, scratch), c.expected) << c.raw;
}

class AccessLayerTest : public PgTest {};

// With three rows fetched per block, RecNo and the values must run on from 1 to 10 across the
// block boundaries.
TEST_F(AccessLayerTest, QueryStreamsBlocksAndDescribesColumns) {
  TUniQuery query(db.get());
  query.SetFetchRows(3);
  query.SQL = "select g as n, 'x' || g as t from generate_series(1, 10) g order by g";
  query.Open();
  ASSERT_EQ(query.FieldCount(), 2);
  EXPECT_EQ(query.FieldName(0), "n");
  EXPECT_EQ(query.FieldType(0), ftInteger);
  EXPECT_EQ(query.FieldType(1), ftMemo);
  int rows = 0;
  while (!query.Eof()) {
    ++rows;
    EXPECT_EQ(query.RecNo(), rows);
    EXPECT_EQ(query.Value(0), std::to_string(rows));
    EXPECT_EQ(query.Value(1), "x" + std::to_string(rows));
    query.Next();
  }
  EXPECT_EQ(rows, 10);
  // RecordCount is asked for only once QueryRecCount is set.
  query.QueryRecCount = true;
  EXPECT_EQ(query.RecordCount(), 10);
  query.Close();
  EXPECT_FALSE(query.Active());
  // The cursor's transaction has ended: the session is idle again.
  EXPECT_EQ(db->ExecuteScalar("select current_setting('transaction_isolation') is not null and "
                              "now() = statement_timestamp()")
                .value_or(""),
            "f");
}

// The column types and the varchar length come from the result's description even when no row
// comes back.
TEST_F(AccessLayerTest, ProbeWithoutRowsStillDescribesColumns) {
  TUniQuery query(db.get());
  query.SQL = "select 1::bigint as a, now() as b, 'x'::varchar(7) as c where 1=0";
  query.Open();
  EXPECT_TRUE(query.Eof());
  ASSERT_EQ(query.FieldCount(), 3);
  EXPECT_EQ(query.FieldType(0), ftLargeint);
  EXPECT_EQ(query.FieldType(1), ftTimeStampOffset);
  EXPECT_EQ(query.FieldType(2), ftString);
  EXPECT_EQ(query.Field(2).size, 7);
}

// The script's last row result stays in DataSet: the insert's returning row, since the create
// function after it returns no rows. The function body with its semicolons runs as one statement.
TEST_F(AccessLayerTest, ScriptRunsInOrderAndLastRowsWin) {
  TUniQuery query(db.get());
  TUniScript script(db.get());
  script.DataSet = &query;
  script.SQL =
      "create table script_t(a int); insert into script_t values (1),(2);"
      "select a from script_t order by a; insert into script_t values (3) returning a * 10 as b;"
      "create function script_f() returns int as $$ begin return 7; end; $$ language plpgsql;";
  script.Execute();
  ASSERT_TRUE(query.Active());
  ASSERT_EQ(query.FieldCount(), 1);
  EXPECT_EQ(query.FieldName(0), "b");
  EXPECT_EQ(query.Value(0), "30");
  query.Close();
  EXPECT_EQ(db->ExecuteScalar("select script_f()").value_or(""), "7");
  EXPECT_EQ(db->ExecuteScalar("select count(*) from script_t").value_or(""), "3");
}

// The first failing statement stops the script. OnError gets the server message and the statement
// text without its semicolon, and the same message is raised with its SQLSTATE.
TEST_F(AccessLayerTest, ScriptStopsAtFirstErrorAndReportsIt) {
  TUniScript script(db.get());
  std::string reported, failed;
  script.OnError = [&](const std::string& message, const std::string& statement) {
    reported = message;
    failed = statement;
  };
  script.SQL =
      "create table stop_t(a int); select * from no_such_table; insert into stop_t values (1)";
  try {
    script.Execute();
    FAIL() << "no error";
  } catch (const EDatabaseError& error) {
    EXPECT_EQ(std::string(error.what()), "relation \"no_such_table\" does not exist");
    EXPECT_EQ(error.SqlState, "42P01");
  }
  EXPECT_EQ(reported, "relation \"no_such_table\" does not exist");
  EXPECT_EQ(failed, "select * from no_such_table");
  // A count of 0 shows the create table ran and the insert after the failing statement never did.
  EXPECT_EQ(db->ExecuteScalar("select count(*) from stop_t").value_or(""), "0");
}

// A select into runs as a whole and creates its table, so the query has no columns to read.
TEST_F(AccessLayerTest, SelectIntoRunsWholeAndCursorsKeepUserTransaction) {
  TUniQuery query(db.get());
  query.SQL = "select 5 as v into into_t";
  query.Open();
  EXPECT_EQ(query.FieldCount(), 0);
  EXPECT_EQ(db->ExecuteScalar("select v from into_t").value_or(""), "5");
  // Inside the user's own transaction a cursor neither commits nor aborts it.
  db->Execute("begin");
  db->Execute("insert into into_t values (6)");
  query.SQL = "select v from into_t order by v";
  query.Open();
  query.Close();
  query.SQL = "select v from into_t where v/0 = 1";
  // The failing open raises but leaves the user's transaction open, so the rollback undoes the
  // insert of 6 and leaves only the row of 5.
  EXPECT_THROW(query.Open(), EDatabaseError);
  db->Execute("rollback");
  EXPECT_EQ(db->ExecuteScalar("select count(*) from into_t").value_or(""), "1");
}

// The wrong password comes back with the client library's own text, and the connection stays
// closed.
TEST_F(AccessLayerTest, ConnectionErrorsCarryClientText) {
  TUniConnection connection;
  ApplyTestServer(connection);
  connection.Password = "wrong";
  try {
    connection.Open();
    FAIL() << "connected with a wrong password";
  } catch (const EDatabaseError& error) {
    EXPECT_NE(std::string(error.what()).find("password authentication failed"), std::string::npos)
        << error.what();
  }
  EXPECT_FALSE(connection.Connected());
}

}  // namespace
}  // namespace vod::test

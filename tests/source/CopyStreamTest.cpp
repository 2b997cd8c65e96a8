/*
 * Tests reading rows through a COPY stream against reading them through a cursor. The parse test
 * feeds text lines straight to TPgCopyStream, without a server. The other tests open TUniQuery
 * objects with Streamed set or cleared and run both read paths through the same cases. They cover
 * record counts, errors and lost connections part way, the connection being blocked while rows
 * stream, and a count that sees the same snapshot as the rows.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "app/base/Log.h"
#include "source/PgCopyStream.h"
#include "source/UniQuery.h"
#include "support/PgTestSupport.h"

namespace vod::test {
namespace {

// Fields are split on tabs, and a field that is exactly \N is NULL. An empty line is one empty
// field. Octal and hex escapes give bytes, so \101 is "A", \x42 is "B" and the single-digit \x4 is
// byte 4. An unknown escape like \q keeps only the letter.
TEST(CopyStreamParseTest, FieldsNullsAndEscapes) {
  struct Case {
    std::string line;
    std::vector<std::string> values;  // "<null>" for NULL
  };
  const std::vector<Case> cases = {
      {"a\tb", {"a", "b"}},
      {"\\N\t", {"<null>", ""}},
      {"", {""}},
      {"x\\ty\\\\z\\n\\r", {"x\ty\\z\n\r"}},
      {"\\101\\x42\\x4", {"AB\x04"}},
      {"\\\\N", {"\\N"}},  // the text \N, not NULL
      {"\\b\\f\\v\\q", {"\b\f\vq"}},
  };
  // An unopened connection is enough, since ParseLine does not talk to the server.
  TUniConnection connection;
  TPgCopyStream stream(connection);
  for (const Case& c : cases) {
    stream.ParseLine(c.line);
    ASSERT_EQ(stream.FieldCount(), static_cast<int>(c.values.size())) << c.line;
    for (int i = 0; i < stream.FieldCount(); ++i) {
      const std::string got = stream.IsNull(i) ? "<null>" : std::string(stream.Value(i));
      EXPECT_EQ(got, c.values[static_cast<std::size_t>(i)]) << c.line;
    }
  }
}

class StreamedQueryTest : public PgTest {
 protected:
  // QueryRecCount is set on every query made here, so RecordCount can be checked on either path.
  std::unique_ptr<TUniQuery> Streamed(const std::string& sql, bool streamed = true) {
    auto query = std::make_unique<TUniQuery>(db.get());
    query->Streamed = streamed;
    query->QueryRecCount = true;
    query->SQL = sql;
    return query;
  }
  // Moves on until the rows end; the rows read. Raises what Next raises.
  static int ReadToTheEnd(TUniQuery& query) {
    int rows = 0;
    for (; !query.Eof(); query.Next()) ++rows;
    return rows;
  }
};

// Each read path: through COPY, and through a cursor fetched block by block.
const bool kPaths[] = {true, false};

// Every value of every column, nulls, offset timestamps and arrays included, must match the
// cursor's text for each of the 2500 rows.
TEST_F(StreamedQueryTest, ReadsEveryRowWithItsCountAndTheCursorsTexts) {
  const std::string sql =
      "select i, 'v' || i as t, case when i % 3 = 0 then null else i * 1.5 end as n, "
      "timestamptz '2024-01-01 01:30:00+02' + i * interval '1 second' as z, "
      "array[i, i + 1] as a from generate_series(1, 2500) i";
  auto streamed = Streamed(sql);
  streamed->Open();
  EXPECT_EQ(streamed->RecordCount(), 2500);
  // While the rows stream nothing else runs on that connection: the cursor reads on another.
  std::unique_ptr<TUniConnection> other = ConnectTestDb();
  TUniQuery cursor(other.get());
  cursor.SQL = sql;
  cursor.SetFetchRows(100);
  cursor.Open();
  int rows = 0;
  // Both queries advance together, so a row missing from the stream shows up as an early Eof.
  for (; !cursor.Eof(); cursor.Next(), streamed->Next(), ++rows) {
    ASSERT_FALSE(streamed->Eof()) << rows;
    for (int i = 0; i < cursor.FieldCount(); ++i) {
      ASSERT_EQ(streamed->IsNull(i), cursor.IsNull(i));
      ASSERT_EQ(streamed->Value(i), cursor.Value(i)) << cursor.FieldName(i) << " row " << rows;
    }
  }
  EXPECT_TRUE(streamed->Eof());
  EXPECT_EQ(rows, 2500);
  EXPECT_EQ(streamed->FieldName(4), "a");
}

TEST_F(StreamedQueryTest, ClosingEarlyLeavesTheConnectionUsable) {
  auto query = Streamed("select i from generate_series(1, 5000000) i");
  query->Open();
  // The first row is 1, so after ten Next calls the current row holds 11.
  for (int i = 0; i < 10; ++i) query->Next();
  EXPECT_EQ(query->Value(0), "11");
  // Closing a stream that has millions of rows left must hand the connection back ready for the
  // next statement.
  query->Close();
  EXPECT_EQ(db->ExecuteScalar("select 42").value_or(""), "42");
}

TEST_F(StreamedQueryTest, AFailureOnTheWayIsRaisedLeavesNoRowAndTheConnectionStaysUsable) {
  for (const bool streamed : kPaths) {
    SCOPED_TRACE(streamed ? "COPY" : "cursor");
    // The division by zero comes at row 5000, after some rows have already been read.
    auto query = Streamed("select i, 1 / (5000 - i) from generate_series(1, 10000) i", streamed);
    query->Open();
    int rows = 0;
    try {
      for (; !query->Eof(); query->Next()) {
        ASSERT_EQ(query->Value(0), std::to_string(rows + 1));
        ++rows;
      }
      FAIL() << "no error";
    } catch (const EDatabaseError& error) {
      EXPECT_EQ(error.SqlState, "22012");
    }
    // Fewer than 5000 rows were read, because the failing row itself is never delivered.
    EXPECT_LT(rows, 5000);
    // The result broke off: there is no current row to read, and no row after it.
    EXPECT_TRUE(query->Eof());
    try {
      query->Value(0);
      ADD_FAILURE() << "a value of a result that broke off";
    } catch (const Exception& error) {
      EXPECT_STREQ(error.what(), "Query is end");
    }
    // After the break Next does nothing and raises nothing, while reading a value still raises.
    EXPECT_NO_THROW(query->Next());
    EXPECT_TRUE(query->Eof());
    query->Close();
    EXPECT_EQ(db->ExecuteScalar("select 7").value_or(""), "7");
  }
}

TEST_F(StreamedQueryTest, ALostConnectionIsAnErrorNotTheEndOfTheRows) {
  for (const bool streamed : kPaths) {
    SCOPED_TRACE(streamed ? "COPY" : "cursor");
    std::unique_ptr<TUniConnection> victim = ConnectTestDb();
    const std::string pid = victim->ExecuteScalar("select pg_backend_pid()").value_or("");
    TUniQuery query(victim.get());
    query.Streamed = streamed;
    query.SetFetchRows(100);
    query.SQL = "select i, repeat('x', 200) from generate_series(1, 2000000) i";
    query.Open();
    for (int i = 0; i < 10; ++i) query.Next();
    // The reading connection's server process is ended from the other connection part way through
    // the rows.
    db->Execute("select pg_terminate_backend(" + pid + ")");
    EXPECT_THROW(ReadToTheEnd(query), EDatabaseError);
    EXPECT_TRUE(query.Eof());
  }
}

TEST_F(StreamedQueryTest, AStatementEndingInACommentIsCountedAndReadWhole) {
  for (const bool streamed : kPaths) {
    SCOPED_TRACE(streamed ? "COPY" : "cursor");
    // The trailing comment must not swallow the rest of the statement, either in the count or in
    // the read.
    auto query = Streamed("select i from generate_series(1, 30) i -- thirty (30)", streamed);
    query->Open();
    EXPECT_EQ(query->RecordCount(), 30);
    EXPECT_EQ(ReadToTheEnd(*query), 30);
  }
  // The count wraps the statement with a newline before the closing parenthesis, so the comment
  // ends there.
  EXPECT_EQ(CountStatement("select 1 -- one"), "select count(1) from (select 1 -- one\n) a");
}

// Rows that arrive between the count and the first row: the count and the rows see the same.
class TInsertBeforeTheRows : public TLogAppender {
 public:
  // It hooks into the global log for as long as it lives, and the destructor takes it out again.
  explicit TInsertBeforeTheRows(TUniConnection& other) : other_(other) {
    GlobalLogger().AddAppender(this);
  }
  ~TInsertBeforeTheRows() override { GlobalLogger().RemoveAppender(this); }
  void Append(const std::string& text) override {
    // It fires once, on the first logged text holding "COPY (", which comes after the count has
    // run and before any row is read.
    if (done_ || text.find("COPY (") == std::string::npos) return;
    done_ = true;
    other_.ExecuteQuiet("insert into snapshot_rows select g from generate_series(11, 15) g");
  }

 private:
  TUniConnection& other_;
  bool done_ = false;
};

// Five rows are inserted on another connection once the count has run; the count and the rows
// still both see 10, then a new open sees 15.
TEST_F(StreamedQueryTest, TheCountAndTheRowsSeeTheSameRows) {
  db->Execute("drop table if exists snapshot_rows");
  db->Execute("create table snapshot_rows as select g as n from generate_series(1, 10) g");
  std::unique_ptr<TUniConnection> reading = ConnectTestDb();
  TUniQuery query(reading.get());
  query.Streamed = true;
  query.QueryRecCount = true;
  query.SQL = "select n from snapshot_rows";
  {
    TInsertBeforeTheRows insert(*db);
    query.Open();
  }
  EXPECT_EQ(query.RecordCount(), 10);
  EXPECT_EQ(ReadToTheEnd(query), 10);
  query.Close();
  EXPECT_EQ(db->ExecuteScalar("select count(*) from snapshot_rows").value_or(""), "15");
  // The next read sees them all, in a snapshot of its own.
  query.Open();
  EXPECT_EQ(query.RecordCount(), 15);
  EXPECT_EQ(ReadToTheEnd(query), 15);
  query.Close();
  EXPECT_EQ(reading->ExecuteScalar("select 1").value_or(""), "1") << "no transaction left open";
}

TEST_F(StreamedQueryTest, NothingElseRunsOnTheConnectionWhileRowsStream) {
  auto query = Streamed("select i from generate_series(1, 100000) i");
  query->Open();
  const std::string busy =
      "A COPY stream is reading rows on this connection: nothing else can run on it until the "
      "stream ends";
  // Each attempt to use the connection during the COPY must raise the same busy message: a
  // statement, another cursor, a second stream and the raw handle.
  const std::vector<std::pair<const char*, std::function<void()>>> attempts = {
      {"statement", [&] { db->ExecuteScalar("select 1"); }},
      {"cursor",
       [&] {
         TUniQuery other(db.get());
         other.SQL = "select 2";
         other.Open();
       }},
      {"second stream", [&] { Streamed("select 3")->Open(); }},
      {"libpq handle", [&] { db->Handle(); }},
  };
  for (const auto& [what, attempt] : attempts) {
    try {
      attempt();
      ADD_FAILURE() << what << " ran during the COPY";
    } catch (const EDatabaseError& error) {
      EXPECT_EQ(error.Message(), busy) << what;
    }
  }
  // The stream goes on undisturbed; once it is closed the connection takes statements again.
  query->Next();
  EXPECT_EQ(query->Value(0), "2");
  query->Close();
  EXPECT_EQ(db->ExecuteScalar("select 42").value_or(""), "42");
}

TEST_F(StreamedQueryTest, ClosingTheConnectionUnderTheStreamIsAnErrorNotTheEnd) {
  auto query = Streamed("select i from generate_series(1, 100000) i");
  query->Open();
  // Closing the connection under the stream is raised as an error at the next row, not taken as
  // the end of the rows.
  db->Close();
  EXPECT_THROW(query->Next(), EDatabaseError) << "the rows did not all arrive";
  db->Open();
  EXPECT_EQ(db->ExecuteScalar("select 5").value_or(""), "5");
}

TEST_F(StreamedQueryTest, StatementsCopyCannotTakeRunTheOtherWay) {
  // A statement that cannot be wrapped in COPY, such as select into, still runs whole and creates
  // its table on the same connection.
  auto query = Streamed("select 3 as x into temp copy_into_target");
  query->Open();
  EXPECT_EQ(db->ExecuteScalar("select x from copy_into_target").value_or(""), "3");
}

}  // namespace
}  // namespace vod::test

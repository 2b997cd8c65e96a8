/*
 * Exercises the PostgreSQL source reader against a test server. The fixture logs a factory on,
 * points a convert factory at its connection and creates the shared tables every_type and numbers
 * once per process. Each test builds a reader, sets its source kind and SQL, opens it, walks rows
 * with HasNext, Value and Next, and closes it. Together the tests pin down the text each column
 * type reads as, column descriptions, table structure, record counting and its failure, error
 * logging, preview and positioning, rejected-row file names, fetch size and flat memory while
 * streaming.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "app/base/AppSettings.h"
#include "app/base/Folders.h"
#include "app/base/Log.h"
#include "engine/contract/ColumnType.h"
#include "source/DBDictionary.h"
#include "source/DBFacade.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "source/DBTableStruct.h"
#include "source/SqlExecutor.h"
#include "source/UniConnection.h"
#include "source/UniDBReader.h"
#include "source/UniQuery.h"
#include "source/types/FieldType.h"
#include "support/PgTestSupport.h"

namespace vod::test {
namespace {

// Fixture for every test in this file. It holds a logged-on factory and a convert factory bound to
// that factory's connection, so readers made by convert query through the same connection object.
class ReaderTest : public PgTest {
 protected:
  void SetUp() override {
    PgTest::SetUp();
    // TearDown resets this owning pointer before PgTest::TearDown runs.
    factory = LoggedOnFactory();
    // Readers that convert.CreateReader returns run their SQL on this connection, so it is set
    // before any test creates a reader.
    convert.Connection = &factory->GetConnection();
    // ReadBuffer is a process-wide setting that the fetch-size and streaming tests change. Saving
    // it here and restoring it in TearDown keeps each later test at the value it started with.
    savedReadBuffer = AppGlobals().ReadBuffer;
    // The static flag makes the type and tables exist once per test process. Later tests reuse
    // them, so a test that adds a row to numbers deletes it again; numbers must stay 1..25 for the
    // counts below.
    static bool created = false;
    if (!created) {
      RunSql(R"(
        create type mood as enum ('sad', 'happy');
        create table every_type (
          c_smallint smallint, c_integer integer, c_bigint bigint, c_numeric numeric(10,2),
          c_real real, c_double double precision, c_money money, c_bool boolean,
          c_char char(5), c_varchar varchar(10), c_text text, c_bytea bytea, c_date date,
          c_time time, c_timestamp timestamp, c_timestamptz timestamptz, c_interval interval,
          c_uuid uuid, c_json json, c_jsonb jsonb, c_int_array int[], c_text_array text[],
          c_inet inet, c_mood mood, c_mood_array mood[]);
        insert into every_type values (
          -7, 2147483647, 9007199254740993, 12345.67, 1.5, 0.1, 1234.5, true,
          'ab', 'héllo', E'line1\nline2 "q"', '\x0aff', '2024-02-29', '13:14:15.5',
          '2024-05-06 07:08:09.123456', '2024-05-06 07:08:09.5+02', '1 day 02:00:00',
          'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '{"a": [1, 2]}', '{"b": {"c": null}}',
          '{1,NULL,3}', '{"x y",z}', '192.168.0.1/32', 'happy', '{sad,happy}');
        insert into every_type (c_integer) values (2);
        create table numbers as select g as n from generate_series(1, 25) g;
      )");
      created = true;
    }
  }
  void TearDown() override {
    // Restored before the factory is freed, whatever the test set it to.
    AppGlobals().ReadBuffer = savedReadBuffer;
    factory.reset();
    PgTest::TearDown();
  }
  // Builds a table-kind reader for public.every_type. The sql argument is what runs, while Schema
  // and TableName only feed SourceDescription and BadFileName; PreviewPositioningAndBadFile
  // renames the table to Sales without touching the SQL.
  std::unique_ptr<TUniDBReader> TableReader(const std::string& sql) {
    auto reader = convert.CreateReader();
    reader->SourceKind = "Table";
    reader->Schema = "public";
    reader->TableName = "every_type";
    reader->SQL = sql;
    return reader;
  }
  std::unique_ptr<TDBObjectFactory> factory;
  TDBConvertObjectFactory convert;
  // Overwritten in each SetUp before it is read.
  int savedReadBuffer = 50;
};

// Pins down the reader's text form: money with two decimals, bytea as upper-case hex, timestamps
// with a T, arrays as bracketed lists with null, and inet without its /32 mask.
TEST_F(ReaderTest, ValueTextsOfEveryCommonColumnType) {
  // A session zone far from UTC shows that timestamptz is not rendered in it. 07:08:09.5+02 comes
  // back as 05:08:09.5Z, the UTC instant, rather than 10:38:09.5 local time.
  factory->GetConnection().Execute("set timezone to 'Asia/Kolkata'");
  // Descending order puts the fully filled row (c_integer 2147483647) first and the row holding
  // only c_integer = 2 second.
  auto reader = TableReader("select * from \"public\".\"every_type\" order by c_integer desc");
  reader->Open();
  EXPECT_EQ(reader->RecordCount(), 2);
  // RecordIndex counts from 1 and is already on the first row right after Open.
  EXPECT_EQ(reader->RecordIndex(), 1);
  // Asserted because expected is indexed by field position below.
  ASSERT_EQ(reader->FieldCount(), 25);
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so its exact text shows the value is
  // not passed through floating point. c_char keeps the blank padding of char(5).
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"c_smallint", "-7"},
      {"c_integer", "2147483647"},
      {"c_bigint", "9007199254740993"},
      {"c_numeric", "12345.67"},
      {"c_real", "1.5"},
      {"c_double", "0.1"},
      {"c_money", "1234.50"},
      {"c_bool", "true"},
      {"c_char", "ab   "},
      {"c_varchar", "héllo"},
      {"c_text", "line1\nline2 \"q\""},
      {"c_bytea", "0AFF"},
      {"c_date", "2024-02-29"},
      {"c_time", "13:14:15.5"},
      {"c_timestamp", "2024-05-06T07:08:09.123456"},
      {"c_timestamptz", "2024-05-06T05:08:09.5Z"},
      {"c_interval", "1 day 02:00:00"},
      {"c_uuid", "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"},
      {"c_json", "{\"a\": [1, 2]}"},
      {"c_jsonb", "{\"b\": {\"c\": null}}"},
      {"c_int_array", "[1,null,3]"},
      {"c_text_array", "[\"x y\",\"z\"]"},
      {"c_inet", "192.168.0.1"},
      {"c_mood", "happy"},
      {"c_mood_array", "[\"sad\",\"happy\"]"},
  };
  ASSERT_TRUE(reader->HasNext());
  for (int i = 0; i < reader->FieldCount(); ++i) {
    EXPECT_EQ(reader->FieldName(i), expected[static_cast<std::size_t>(i)].first);
    EXPECT_EQ(reader->Value(i), expected[static_cast<std::size_t>(i)].second)
        << reader->FieldName(i);
  }
  // The second row has every column NULL except c_integer.
  reader->Next();
  ASSERT_TRUE(reader->HasNext());
  EXPECT_EQ(reader->RecordIndex(), 2);
  // A NULL column reads as an empty string. Only IsNull, used in the next test, tells it apart
  // from an empty text.
  EXPECT_EQ(reader->Value(0), "");  // NULL
  EXPECT_EQ(reader->Value(1), "2");
  reader->Next();
  EXPECT_FALSE(reader->HasNext());
  // After Close, both counts read 0 rather than keeping the last result's values.
  reader->Close();
  EXPECT_EQ(reader->RecordCount(), 0);
  EXPECT_EQ(reader->FieldCount(), 0);
}

// Column descriptions from ColumnType, and the three texts of a value. FilteredValue is the
// server's own text, Value is the plain form, and PlainValue must rebuild the plain form from the
// filtered text.
TEST_F(ReaderTest, ColumnTypesAndTheServersOwnTextsForTheDestination) {
  RunSql(R"(
    create type pair as (name text, tags mood[]);
    create domain small_count as smallint check (value >= 0);
    create table described (c_pair pair, c_pairs pair[], c_counts small_count[], c_box box[],
                            c_count small_count, c_text text);
    insert into described values (row('a', '{sad}'), array[row('b', null)::pair], '{1,2}',
                                  '{(1,1),(0,0)}', 3, '');
    insert into described (c_text) values (null);
  )");
  auto reader = TableReader("select * from described");
  reader->Open();
  ASSERT_TRUE(reader->HasNext());
  // The pointer belongs to the reader and is only used while it is open.
  const TColumnType* pair = reader->ColumnType(0);
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->Shape, TColumnType::TShape::Composite);
  EXPECT_EQ(pair->Name, "pair");
  ASSERT_EQ(pair->Attributes.size(), 2u);
  EXPECT_EQ(pair->Attributes[0].Name, "name");
  EXPECT_EQ(pair->Attributes[0].Type->Oid, pgoid::Text);
  EXPECT_EQ(pair->Attributes[1].Type->Shape, TColumnType::TShape::Array);
  EXPECT_EQ(pair->Attributes[1].Type->Element->Name, "mood");
  // The element description of pair[] is the same object as column 0's description, so each type
  // is described once per result.
  EXPECT_EQ(reader->ColumnType(1)->Element.get(), pair) << "one description per type";
  // A domain is described as the type it is based on, inside arrays too.
  EXPECT_EQ(reader->ColumnType(2)->Element->Oid, pgoid::Int2);
  EXPECT_EQ(reader->ColumnType(4)->Oid, pgoid::Int2);
  // With ';' as the delimiter, "{(1,1),(0,0)}" splits into one element, so its plain text below is
  // the one-item list ["(1,1),(0,0)"] and not two points.
  EXPECT_EQ(reader->ColumnType(3)->Delimiter, ';') << "box arrays separate with ;";
  // Column 9 does not exist in a six-column result; the call yields nullptr instead of throwing.
  EXPECT_EQ(reader->ColumnType(9), nullptr);

  // The destination reads the server's own texts; the plain texts come back from them.
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"(a,{sad})", "(a,{sad})"},
      {R"x({"(b,)"})x", R"x(["(b,)"])x"},
      {"{1,2}", "[1,2]"},
      {"{(1,1),(0,0)}", R"x(["(1,1),(0,0)"])x"},
      {"3", "3"},
      {"", ""},
  };
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(reader->FieldName(i));
    // Example: c_counts filters to "{1,2}", and PlainValue turns that into "[1,2]", equal to
    // Value(2).
    const std::string filtered(reader->FilteredValue(i));
    EXPECT_EQ(filtered, texts[static_cast<std::size_t>(i)].first);
    EXPECT_EQ(std::string(reader->Value(i)), texts[static_cast<std::size_t>(i)].second);
    EXPECT_EQ(reader->PlainValue(i, filtered), texts[static_cast<std::size_t>(i)].second);
  }
  // Row one holds '' in c_text, which is not NULL even though Value reads "" for both.
  EXPECT_FALSE(reader->IsNull(5)) << "an empty text is no NULL";
  reader->Next();
  EXPECT_TRUE(reader->IsNull(5));
  EXPECT_TRUE(reader->IsNull(0));
  reader->Close();
}

// TDBTableStruct reads a table's columns from the catalogue. FieldDBTypes holds the server's type
// names, and FieldTypeOf maps each column to a TFieldType.
TEST_F(ReaderTest, TableStructureFromCatalogueAndProbe) {
  TDBTableStruct st;
  st.SetFactory(factory.get());
  EXPECT_EQ(st.DBType, "Postgres");
  st.Schema = "public";
  st.TableName = "every_type";
  st.FillStruct();
  // 25 matches every_type's column count.
  ASSERT_EQ(st.FieldNames.size(), 25u);
  EXPECT_EQ(NameListValue(st.FieldDBTypes, "c_numeric"), "numeric(10,2)");
  // The enum column's server type is reported only as "user-defined".
  EXPECT_EQ(NameListValue(st.FieldDBTypes, "c_mood"), "user-defined");
  const std::vector<std::pair<std::string, TFieldType>> types = {
      {"c_smallint", ftSmallint},
      {"c_integer", ftInteger},
      {"c_bigint", ftLargeint},
      {"c_numeric", ftBCD},
      {"c_double", ftFloat},
      {"c_money", ftCurrency},
      {"c_bool", ftBoolean},
      {"c_char", ftFixedChar},
      {"c_varchar", ftString},
      {"c_text", ftMemo},
      {"c_bytea", ftVarBytes},
      {"c_date", ftDate},
      {"c_time", ftTime},
      {"c_timestamp", ftDateTime},
      {"c_uuid", ftGuid},
      {"c_jsonb", ftMemo},
      {"c_timestamptz", ftTimeStampOffset}};
  for (const auto& [name, type] : types) EXPECT_EQ(st.FieldTypeOf(name), type) << name;
  // SetFields picks the columns in use. GetFieldTypeNames lists name=type for them in the order
  // given, not in table order.
  st.SetFields({"c_integer", "c_date"});
  EXPECT_EQ(st.GetFieldTypeNames(), (TStringList{"c_integer=ftInteger", "c_date=ftDate"}));
  // A column the table lacks makes the listing throw.
  st.SetFields({"gone"});
  EXPECT_THROW(st.GetFieldTypeNames(), Exception);
  // A query's columns, and its errors.
  st.FetchFieldNamesAndTypes("select 1 as one, 'x'::text as two");
  EXPECT_EQ(st.FieldNames, (TStringList{"one", "two"}));
  EXPECT_EQ(st.Fields, st.FieldNames);
  // A query the server rejects raises EDatabaseError.
  EXPECT_THROW(st.FetchFieldNamesAndTypes("select * from missing_table"), EDatabaseError);
  // Clear empties the column lists but keeps DBType, which SetFactory set.
  st.Clear();
  EXPECT_TRUE(st.FieldNames.empty());
  EXPECT_EQ(st.DBType, "Postgres");
}

// Query-kind readers: scripts, record counting and the source description.
TEST_F(ReaderTest, QuerySourceCountsAndDescribes) {
  auto reader = convert.CreateReader();
  reader->SourceKind = "Query";
  // For a two-statement script, RecordCount is 5, the rows of the last statement, which is the one
  // that supplies rows.
  reader->SQL =
      "create temp table q_tmp as select n from numbers where n <= 5; "
      "select n, n * 2 as twice from q_tmp order by n";
  reader->Open();
  EXPECT_EQ(reader->RecordCount(), 5);  // the rows of the statement that supplies them
  EXPECT_EQ(reader->FieldCount(), 2);
  int rows = 0;
  while (reader->HasNext()) {
    ++rows;
    EXPECT_EQ(reader->Value(1), std::to_string(rows * 2));
    reader->Next();
  }
  EXPECT_EQ(rows, 5);
  reader->Close();

  // The same reader reopens with new SQL after Close; numbers rows 21..25 give the count of 5.
  reader->SQL = "select n from numbers where n > 20";
  reader->Open();
  EXPECT_EQ(reader->RecordCount(), 5);
  EXPECT_EQ(reader->SourceDescription(), "From Query: select n from numbers where n > 20");
  reader->Close();

  // " pivot" turns the query's own counting off; the count statement gives the number.
  reader->SQL = "select n as \" pivot\" from numbers";
  reader->Open();
  EXPECT_FALSE(reader->Query()->QueryRecCount);
  EXPECT_EQ(reader->RecordCount(), 25);
  reader->Close();

  // longSql is 28 + 300 + 5 = 333 characters. The description keeps the first 40, a "   ......   "
  // marker and the last 20. No Open is needed for this.
  const std::string longSql = "select n from numbers where " + std::string(300, ' ') + "n > 0";
  reader->SQL = longSql;
  EXPECT_EQ(reader->SourceDescription(), "From Query: " + longSql.substr(0, 40) + "   ......   " +
                                             longSql.substr(longSql.size() - 20));
}

// The count wraps the statement as select count(1) from (...). That is invalid for an insert ...
// returning, so RecordCount is -1 and the error is logged, yet the insert itself still runs and
// delivers 100.
TEST_F(ReaderTest, FailedCountGivesMinusOneAndLogs) {
  TMemoryLogAppender memory(0);
  GlobalLogger().AddAppender(&memory);
  auto reader = convert.CreateReader();
  reader->SourceKind = "Query";
  reader->SQL = "insert into numbers values (100) returning n";
  reader->Open();
  // The appender is detached right after Open, before its text is checked.
  GlobalLogger().RemoveAppender(&memory);
  EXPECT_EQ(reader->RecordCount(), -1);
  ASSERT_TRUE(reader->HasNext());
  EXPECT_EQ(reader->Value(0), "100");
  EXPECT_NE(memory.Text().find("count query error: select count(1) from (insert into numbers"),
            std::string::npos);
  reader->Close();
  // Removes row 100 so numbers keeps exactly 1..25 for the other tests.
  factory->GetConnection().Execute("delete from numbers where n = 100");
}

// A script whose second statement fails: Open raises EDatabaseError and writes two different
// entries. The global log gets the message, a CR LF and the failing statement; the "cmdline"
// logger gets a "Run sql error" line.
TEST_F(ReaderTest, OpenErrorIsLoggedAndRaised) {
  TMemoryLogAppender global(0), cmdline(0);
  GlobalLogger().AddAppender(&global);
  TLog::GetLogger("cmdline").AddAppender(&cmdline);
  auto reader = convert.CreateReader();
  reader->SourceKind = "Query";
  reader->SQL = "select * from numbers; select * from nowhere";
  EXPECT_THROW(reader->Open(), EDatabaseError);
  GlobalLogger().RemoveAppender(&global);
  TLog::GetLogger("cmdline").RemoveAppender(&cmdline);
  EXPECT_NE(global.Text().find("Script Error: relation \"nowhere\" does not exist\r\nselect * "
                               "from nowhere"),
            std::string::npos);
  EXPECT_NE(cmdline.Text().find("Run sql error: relation \"nowhere\" does not exist"),
            std::string::npos);
}

// OpenFirst is the preview open. It appends " limit 10" to the reader's SQL, changing the SQL
// field itself, and reads at most 10 rows.
TEST_F(ReaderTest, PreviewPositioningAndBadFile) {
  auto reader = TableReader("select * from \"public\".\"numbers\"");
  // Only SourceDescription and BadFileName see this name; the SQL still reads numbers.
  reader->TableName = "Sales";
  reader->OpenFirst();
  EXPECT_EQ(reader->SQL, "select * from \"public\".\"numbers\" limit 10");
  EXPECT_EQ(reader->RecordCount(), 10);
  int rows = 0;
  for (; reader->HasNext(); reader->Next()) ++rows;
  EXPECT_EQ(rows, 10);
  reader->Close();

  // A failing preview leaves the reader closed without an error.
  auto broken = TableReader("select * from nowhere");
  // When the preview fails, OpenFirst swallows the error and leaves the reader closed, so HasNext
  // is false.
  EXPECT_NO_THROW(broken->OpenFirst());
  EXPECT_FALSE(broken->HasNext());

  reader->SQL = "select n from numbers order by n";
  reader->Open();
  reader->Next();
  // GotoIndex takes an absolute 1-based position, not an offset from the current row. After Next
  // it is on row 2, and GotoIndex(5) lands on n = 5.
  reader->GotoIndex(5);
  EXPECT_EQ(reader->RecordIndex(), 5);
  EXPECT_EQ(reader->Value(0), "5");
  reader->Close();
  try {
    // On a closed reader, positioning throws an Exception with the message "Query is not active".
    reader->GotoIndex(1);
    FAIL() << "positioned a closed reader";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "Query is not active");
  }

  // A table source is described as "From Table: schema.table".
  EXPECT_EQ(reader->SourceDescription(), "From Table: public.Sales");
  // The rejected-row file sits in a fixed subfolder of the documents folder, named after the
  // lower-cased table. The folder exists after the call.
  const std::string bad = reader->BadFileName();
  EXPECT_EQ(bad, IncludeTrailingPathDelimiter(DocumentsFolder()) + "Vodrelle/sales_bad.csv");
  EXPECT_TRUE(DirectoryExists(IncludeTrailingPathDelimiter(DocumentsFolder()) + "Vodrelle"));

  // Statements that mention "declare " are opened scrollable.
  reader->SQL = "select 1 as \"declare me\"";
  reader->SourceKind = "Query";
  reader->Open();
  EXPECT_FALSE(reader->Query()->UniDirectional);
  EXPECT_EQ(reader->Value(0), "1");
  reader->Close();
}

// Worked cases for BadFileName and BadFileOwner. Names are lower-cased, and an empty or public
// schema is left out. '/', '\' and tab each become '_', so "../x" gives ".._x" and stays one file
// name in the folder.
TEST_F(ReaderTest, RejectedRowFilesOfDifferentSourcesHaveDifferentNamesInTheFolder) {
  const std::string folder = IncludeTrailingPathDelimiter(DocumentsFolder()) + "Vodrelle/";
  struct Case {
    const char* kind;
    const char* schema;
    const char* table;
    const char* session;
    std::string file;
    std::string owner;
  };
  const Case cases[] = {
      // A table of the default schema keeps the plain name.
      {"Table", "public", "Orders", "", "orders_bad.csv", "Table public.Orders"},
      {"Table", "", "orders", "", "orders_bad.csv", "Table .orders"},
      // Another schema is part of the name.
      {"Table", "S2", "Orders", "", "s2.orders_bad.csv", "Table S2.Orders"},
      // Names that would lead out of the folder stay one file name in it.
      {"Table", "public", "../x", "", ".._x_bad.csv", "Table public.../x"},
      {"Table", "a/b", "c\\d\te", "", "a_b.c_d_e_bad.csv", "Table a/b.c\\d\te"},
      // Queries are told apart by their session file.
      {"Query", "", "", "/some/where/Daily.ulq", "Daily.ulq_bad.csv",
       "Query /some/where/Daily.ulq"},
      {"Query", "", "", "", "query_bad.csv", "Query select 1"},
  };
  for (const Case& c : cases) {
    auto reader = convert.CreateReader();
    reader->SourceKind = c.kind;
    reader->Schema = c.schema;
    reader->TableName = c.table;
    reader->SessionFile = c.session;
    reader->SQL = "select 1";
    EXPECT_EQ(reader->BadFileName(), folder + c.file) << c.table << c.session;
    EXPECT_EQ(reader->BadFileOwner(), c.owner);
  }
}

// ReadBuffer from 1 to 65535 is used as rows per fetch. 0, negative values and values above 65535
// fall back to 50. The reader's value before Open matches the query's FetchRows after Open.
TEST_F(ReaderTest, ReadBufferSetsRowsPerFetch) {
  for (const auto& [setting, rows] : std::vector<std::pair<int, int>>{
           {0, 50}, {70000, 50}, {-3, 50}, {1, 1}, {7, 7}, {65535, 65535}}) {
    AppGlobals().ReadBuffer = setting;
    auto reader = convert.CreateReader();
    EXPECT_EQ(reader->GetFetchRows(), rows) << setting;
    reader->SourceKind = "Query";
    reader->SQL = "select n from numbers";
    reader->Open();
    EXPECT_EQ(reader->Query()->FetchRows(), rows);
    reader->Close();
  }
}

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed blocks in quarantine; hand them back before measuring.
extern "C" void __sanitizer_purge_allocator();
#endif

// Reads the resident set size, the second number in /proc/self/statm, counted in pages; it gives 0
// if the file cannot be read.
long ResidentPages() {
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_purge_allocator();
#endif
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident;
}

// Reads 3,000,000 rows fetched 1000 at a time and compares resident pages at row 500,000 with
// those at the end.
TEST_F(ReaderTest, LargeResultIsStreamedInConstantMemory) {
  AppGlobals().ReadBuffer = 1000;
  auto reader = convert.CreateReader();
  reader->SourceKind = "Query";
  const long total = 3000000;
  reader->SQL = "select g as id, 'row ' || g as label from generate_series(1, " +
                std::to_string(total) + ") g";
  reader->Open();
  EXPECT_EQ(reader->RecordCount(), total);
  long rows = 0;
  long before = 0;
  std::size_t lengths = 0;
  while (reader->HasNext()) {
    ++rows;
    // Summing the lengths makes every value actually be read.
    lengths += reader->Value(0).size() + reader->Value(1).size();
    if (rows == 500000) before = ResidentPages();
    reader->Next();
  }
  const long after = ResidentPages();
  reader->Close();
  EXPECT_EQ(rows, total);
  EXPECT_GT(lengths, 0u);
  // With 4096-byte pages pageKb is 4, so the limit of 24 * 1024 kB allows 6144 pages of growth.
  const long pageKb = sysconf(_SC_PAGESIZE) / 1024;
  // The whole result would take well over 100 MB; streaming keeps the memory flat over the
  // last 2.5 million rows.
  EXPECT_LT((after - before) * pageKb, 24 * 1024)
      << "resident memory grew from " << before * pageKb << " kB to " << after * pageKb << " kB";
}

}  // namespace
}  // namespace vod::test

namespace vod::test {
namespace {

// TUniSqlExecutor runs scripts. When a script fails partway, statements before the failure stay
// done and those after it are not run, and Succeeded reflects the last Execute.
TEST_F(ReaderTest, SqlExecutorAndFacade) {
  TUniSqlExecutor& executor = factory->GetSqlExecutor();
  EXPECT_TRUE(executor.Execute("create table exec_t (a int); insert into exec_t values (1)"));
  EXPECT_TRUE(executor.Succeeded);
  EXPECT_THROW(executor.Execute("insert into exec_t values (2); drop table nowhere; "
                                "insert into exec_t values (3)"),
               EDatabaseError);
  EXPECT_FALSE(executor.Succeeded);
  // The table holds "1,2": the insert of 2 before the failing drop stayed, and the insert of 3
  // after it never ran.
  EXPECT_EQ(db->ExecuteScalar("select string_agg(a::text, ',' order by a) from exec_t").value(),
            "1,2");
  EXPECT_TRUE(executor.Execute(factory->GetDictionary().GetDropTableSQL("public", "exec_t")));

  // TDBFacade works on the factory's connection; after Disconnect it reports not connected.
  TDBFacade facade;
  facade.SetFactory(factory.get());
  EXPECT_TRUE(facade.IsConnected());
  EXPECT_EQ(facade.GetConnectionName(), factory->GetLogon().GetLogonName());
  EXPECT_TRUE(facade.Disconnect());
  EXPECT_FALSE(facade.IsConnected());
  EXPECT_EQ(convert.GetKindName(), "Postgres");
}

}  // namespace
}  // namespace vod::test

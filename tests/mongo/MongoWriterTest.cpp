// The document writer against the real MongoDB-compatible server (FerretDB without
// authentication); what landed is read back with pymongo.
#include <gtest/gtest.h>

#include "MongoWriterTestSupport.h"
#include "app/base/AppSettings.h"
#include "app/base/Folders.h"
#include "mongo/MongoCollectionDestOptions.h"
#include "mongo/MongoConnection.h"
#include "mongo/MongoWriter.h"
#include "source/types/TableStruct.h"

namespace vod::test {
namespace {

// The reports a writer raised while rows were fed to it.
struct TFed {
  // The what() text of each exception that Write or FlushBatch threw.
  TStringList Messages;
  // BatchErrorText read right after each exception, one entry per failure, each of which may name
  // several rows.
  std::vector<std::string> Texts;
  // FailedRows of every failure, in the order the failures came.
  TRows Rejected;
  // Sum of FailedCount over all failures, so it counts rows, not exceptions.
  int Failed = 0;
};

// Each test gets a fresh destination, and Writer() reaches the writer it owns, so field decisions
// and insert counts start anew.
class MongoWriterTest : public MongoTargetTest {
 protected:
  void SetUp() override {
    MongoTargetTest::SetUp();
    dest_ = std::make_unique<TMongoCollectionDestOptions>();
  }
  void TearDown() override {
    dest_.reset();
    MongoTargetTest::TearDown();
  }

  TMongoWriter& Writer() { return dest_->Writer(); }

  // Points the writer at a collection with these fields and begins the destination, as the
  // first item of a run.
  void Begin(const std::string& collection, const TStringList& fields,
             const std::string& loadType = "Append", int batchSize = 1000) {
    // BeginSessionRun starts a new run; as ReplaceEmptiesEachCollectionOncePerRun shows, Replace
    // empties a collection only the first time it is seen in a run.
    Writer().BeginSessionRun();
    Item(collection, fields, loadType, batchSize);
  }
  // The same for a later item of the same run.
  void Item(const std::string& collection, const TStringList& fields,
            const std::string& loadType = "Append", int batchSize = 1000) {
    dest_->Collection = collection;
    dest_->LoadType = loadType;
    // Clearing first keeps the fields of an earlier item from staying in the list.
    dest_->ClearFields();
    for (const std::string& f : fields) dest_->AddField(TDestItemInfo{f, "", "", false});
    dest_->PrepareWriter();
    // Known limits with no error maximum and no row offset, so rows are numbered from Row 1; a
    // test that needs other limits sets them after Begin. BeforeWork comes last because it acts on
    // LoadType, for example by dropping the collection for Replace.
    Writer().SetRunLimits(0, 0);
    Writer().BatchSize = batchSize;
    Writer().BeforeWork();
  }

  // Feeds rows the way the converter does and collects what the writer reports.
  TFed Feed(const TRows& rows, bool flush = true) {
    TFed fed;
    // Reads the writer's error state right after the exception, before the next row can replace
    // it.
    const auto take = [&](const std::exception& e) {
      fed.Messages.push_back(e.what());
      fed.Texts.push_back(Writer().BatchErrorText());
      fed.Failed += Writer().FailedCount();
      for (const TStringList& row : Writer().FailedRows()) fed.Rejected.push_back(row);
    };
    for (const TStringList& row : rows) {
      Writer().NewRecord();
      for (std::size_t i = 0; i < row.size(); ++i) Writer().SetValue(static_cast<int>(i), row[i]);
      try {
        Writer().Write();
      } catch (const std::exception& e) {
        take(e);
      }
    }
    // Rows the writer is holding for its next insert command are sent only by FlushBatch; without
    // it they stay unsent and unreported.
    if (flush) {
      try {
        Writer().FlushBatch();
      } catch (const std::exception& e) {
        take(e);
      }
    }
    return fed;
  }

  std::unique_ptr<TMongoCollectionDestOptions> dest_;
};

// A field's kind and date format are decided on its first non-empty value and then applied to
// every later value; a later value that does not fit is stored as text.
TEST_F(MongoWriterTest, EveryValueTakesTheTypeItsShapeAndItsFieldCallFor) {
  const TStringList fields = {"k",  "n",   "f",   "b",   "t",   "j",   "arr", "ni", "nl", "iso",
                              "ts", "ts2", "utc", "day", "a/b", "oid", "nd",  "e",  "nan"};
  const TRows rows = {
      {"1", "12", "1.5", "true", "hello", R"({"a":1,"b":[1,"x"]})", "[1,2]", "NumberInt(7)",
       "NumberLong(9007199254740993)", R"(ISODate("2020-01-02T03:04:05.678Z"))",
       "2021-03-05T19:03:07.25Z", "2021-01-01T00:00:00.123", "2021-05-03 10:20:30 UTC",
       "2021-05-03", "x", R"(ObjectID("5f1d7f9b9d1e8a3c4b2a1f00"))",
       R"({"when": new Date(2020, 1, 2)})", "", "0.5"},
      {"2", "abc", "2", "FALSE", "12", "{}", "[]", "NumberInt(-3)", "NumberLong(7)", "",
       "2021-03-05T19:03:07.123456", "2021-01-01T10:00:00", "garbage", "2021-05-04", "", "plain",
       "", "x", "NaN"},
      {"3", "9223372036854775808", "x", "0", "", "", R"(["s", null])", "", "NumberLong(1.5)", "",
       "infinity", "2021-02-30T00:00:00", "", "", "", "", "", "", "Infinity"},
  };
  Begin("types", fields);
  const TFed fed = Feed(rows);
  EXPECT_TRUE(fed.Messages.empty()) << JoinText(fed.Messages, "\n");

  const TStringList documents = Dump("types");
  ASSERT_EQ(documents.size(), 3u);
  EXPECT_EQ(documents[0],
            "k=int64:1 n=int64:12 f=double:1.5 b=bool:True t=string:hello "
            "j=object:{a=int32:1,b=array:[int32:1,string:x]} arr=array:[int32:1,int32:2] "
            "ni=int32:7 nl=int64:9007199254740993 iso=date:2020-01-02T03:04:05.678 "
            "ts=date:2021-03-05T19:03:07.250 ts2=date:2021-01-01T00:00:00.123 "
            "utc=date:2021-05-03T10:20:30.000 day=string:2021-05-03 a_b=string:x "
            "oid=objectId:5f1d7f9b9d1e8a3c4b2a1f00 nd=object:{when=date:2020-01-02T00:00:00.000} "
            "nan=double:0.5");
  EXPECT_EQ(documents[1],
            "k=int64:2 n=string:abc f=double:2.0 b=bool:False t=string:12 j=object:{} "
            "arr=array:[] ni=int32:-3 nl=int64:7 ts=date:2021-03-05T19:03:07.123 "
            "ts2=date:2021-01-01T10:00:00.000 utc=string:garbage day=string:2021-05-04 "
            "oid=string:plain e=string:x nan=string:NaN");
  // Empty values (t, j, ni and others here) leave their field out of the document. n, decided
  // int64 on "12", keeps "9223372036854775808" as text because it overflows int64.
  EXPECT_EQ(documents[2],
            "k=int64:3 n=string:9223372036854775808 f=string:x b=bool:False "
            "arr=array:[string:s,null:] nl=double:1.5 ts=string:infinity "
            "ts2=string:2021-02-30T00:00:00 nan=string:Infinity");

  // The decisions, each made on the first value that needed it.
  TMongoWriter& w = Writer();
  EXPECT_EQ(w.ValueKindOf("n"), "int64");
  EXPECT_EQ(w.ValueKindOf("f"), "float");
  EXPECT_EQ(w.ValueKindOf("b"), "bool");
  EXPECT_EQ(w.ValueKindOf("t"), "not_number");
  // The first value of e is empty, so the decision waits for "x".
  EXPECT_EQ(w.ValueKindOf("e"), "not_number") << "decided on its first non-empty value";
  EXPECT_EQ(w.DateFormatOf("ts2"), "yyyy-mm-ddThh24:mi:ss.fff");
  EXPECT_EQ(w.DateFormatOf("utc"), "yyyy-mm-dd hh24:mi:ss UTC");
  EXPECT_EQ(w.DateFormatOf("ts"), "yyyy-mm-ddThh24:mi:ss");
  // "2021-05-03" fits no date-with-time format, so day stays text and "2021-05-04" follows that
  // decision.
  EXPECT_EQ(w.DateFormatOf("day"), "not_date") << "a date without time stays text";
  EXPECT_EQ(w.DateFormatOf("j"), "") << "JSON values need no decision";
  ASSERT_EQ(w.FieldNames().size(), fields.size());
  // The slash of "a/b" becomes an underscore in the stored name, at index 14 of the field list.
  EXPECT_EQ(w.FieldNames()[14], "a_b");
}

// Codes with leading zeros (postal codes, account numbers) keep them: such a text is no number,
// neither as a field's first value nor in a field already decided to be numeric.
TEST_F(MongoWriterTest, TextsWithLeadingZerosStayText) {
  // zip is decided as text on "06897", code as int64 on "12345", ratio as float on "0.5"; "007"
  // and "00.5" stay text, while a lone "0" is a number.
  Begin("codes", {"zip", "code", "ratio"});
  const TFed fed = Feed({{"06897", "12345", "0.5"}, {"10115", "007", "00.5"}, {"0", "0", "-0.25"}});
  EXPECT_TRUE(fed.Messages.empty()) << JoinText(fed.Messages, "\n");
  const TStringList documents = Dump("codes");
  ASSERT_EQ(documents.size(), 3u);
  EXPECT_EQ(documents[0], "zip=string:06897 code=int64:12345 ratio=double:0.5");
  EXPECT_EQ(documents[1], "zip=string:10115 code=string:007 ratio=string:00.5");
  EXPECT_EQ(documents[2], "zip=string:0 code=int64:0 ratio=double:-0.25");
}

// The second Begin does not reset decisions: n stays int64 from "5", so "x" is stored as text and
// "7" as int64, and "not a date" stays text in a date field.
TEST_F(MongoWriterTest, DecisionsHoldForTheWritersLifeAcrossDestinations) {
  Begin("first", {"n", "when"});
  Feed({{"5", "2021-01-01T00:00:00"}});
  // The next item of the run: another collection, the same writer.
  Begin("second", {"n", "when"});
  Feed({{"x", "2021-06-01T12:00:00.5"}, {"7", "not a date"}});
  EXPECT_EQ(Dump("first"), TStringList{"n=int64:5 when=date:2021-01-01T00:00:00.000"});
  EXPECT_EQ(Dump("second"), (TStringList{"n=string:x when=date:2021-06-01T12:00:00.500",
                                         "n=int64:7 when=string:not a date"}));
}

// LoadType is compared regardless of case: for Replace the old document is gone (1 left); for
// Append it stays (2).
TEST_F(MongoWriterTest, ReplaceInAnyCaseEmptiesTheCollectionAppendKeepsIt) {
  struct Case {
    const char* loadType;
    std::size_t expected;
  };
  for (const Case c :
       {Case{"Replace", 1}, Case{"REPLACE", 1}, Case{"Append", 2}, Case{"append", 2}}) {
    SCOPED_TRACE(c.loadType);
    Command("{drop: \"coll\"}");
    Command(R"({insert: "coll", documents: [{old: 1}]})");
    Begin("coll", {"v"}, c.loadType);
    Feed({{"new"}});
    EXPECT_EQ(Dump("coll").size(), c.expected);
  }
  // The description names the collection of the last Begin.
  EXPECT_EQ(Writer().DestDescription(), "To Collection: coll");
}

// Between the two Items there is no BeginSessionRun, so the second Replace adds to the first; the
// third call begins a new run and empties the collection again.
TEST_F(MongoWriterTest, ReplaceEmptiesEachCollectionOncePerRun) {
  Command("{drop: \"shared\"}");
  Command(R"({insert: "shared", documents: [{old: 1}]})");
  // Two items of one run fill the same collection: the second adds to the first.
  Begin("shared", {"v"}, "Replace");
  Feed({{"first item"}});
  Item("shared", {"v"}, "Replace");
  Feed({{"second item"}});
  EXPECT_EQ(Dump("shared"), (TStringList{"v=string:first item", "v=string:second item"}));
  // The next run replaces it again.
  Begin("shared", {"v"}, "Replace");
  Feed({{"next run"}});
  EXPECT_EQ(Dump("shared"), TStringList{"v=string:next run"});
}

// The bare writer has no connection, so BeforeWork with a Replace load type throws before any row
// is taken.
TEST_F(MongoWriterTest, ADropThatCannotBeDoneStopsTheDestinationBeforeAnyRow) {
  TMongoWriter bare;
  bare.Collection = "a\"b";
  bare.LoadType = "replace";
  EXPECT_THROW(bare.BeforeWork(), EMongoNotConnected);
  // Rows of a writer without a connection are refused one by one with that reason.
  bare.SetFieldNames({"v"});
  bare.SetRunLimits(0, 0);
  bare.NewRecord();
  bare.SetValue(0, "1");
  try {
    bare.Write();
    ADD_FAILURE() << "the row was taken";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "MongoWire: not connected");
    EXPECT_EQ(bare.BatchErrorText(),
              "Write Data Error, at:  Row 1\r\nCol: 0  Value: 1  Length: 1\r\n");
    EXPECT_EQ(bare.FailedCount(), 1);
  }
}

// n is decided int64 on "12"; "abc" and "1.5" do not fit and are stored as text, and empty values
// are neither stored nor counted.
TEST_F(MongoWriterTest, TextsThatOnlyLookLikeAShapeStayTheirTextAndMisfitsAreCounted) {
  // Texts typed by content: a shape that does not parse is the text it is, never a refused row.
  Begin("shapes", {"k", "v", "n"});
  const TFed fed = Feed({{"1", "ok", "12"},
                         {"2", "{not json}", "abc"},
                         {"3", "NumberInt(x)", "13"},
                         {"4", "[Untitled]", "1.5"},
                         {"5", R"(ISODate("2020-13-01"))", "14"},
                         {"6", R"([1], "k": [2])", ""},
                         {"7", R"(ObjectID("zzzzzzzzzzzzzzzzzzzzzzzz"))", ""},
                         {"8", R"(ObjectID("5f1d7f9b9d1e8a3c4b2a1f00"))", ""},
                         {"9", R"(ISODate("2021-03-05T03:04:05+05:30"))", ""},
                         {"10", "NumberLong(12x)", ""}});
  EXPECT_TRUE(fed.Messages.empty()) << JoinText(fed.Messages, "\n");
  // Row 9's +05:30 offset is converted to UTC: 03:04:05 minus 5 h 30 min gives 21:34:05 on the
  // previous day.
  EXPECT_EQ(
      Dump("shapes"),
      (TStringList{"k=int64:1 v=string:ok n=int64:12", "k=int64:2 v=string:{not json} n=string:abc",
                   "k=int64:3 v=string:NumberInt(x) n=int64:13",
                   "k=int64:4 v=string:[Untitled] n=string:1.5",
                   "k=int64:5 v=string:ISODate(\"2020-13-01\") n=int64:14",
                   "k=int64:6 v=string:[1], \"k\": [2]",
                   "k=int64:7 v=string:ObjectID(\"zzzzzzzzzzzzzzzzzzzzzzzz\")",
                   "k=int64:8 v=objectId:5f1d7f9b9d1e8a3c4b2a1f00",
                   "k=int64:9 v=date:2021-03-04T21:34:05.000",
                   "k=int64:10 v=string:NumberLong(12x)"}));
  // The notice counts the 2 misfits of n and names the first one, row 2's "abc".
  EXPECT_EQ(Writer().TakeNotices(),
            TStringList{"Field \"n\": values that did not fit the field's kind (int64), stored as "
                        "text: 2 (the first at Row 2: abc)"});
  EXPECT_EQ(Writer().TakeNotices(), TStringList{}) << "taking the notices forgets them";
}

// No AddField calls: with an empty field list, InitBySourceTableStruct takes the source's field
// names as they are.
TEST_F(MongoWriterTest, WithoutAFieldListTheSourcesColumnsKeepTheirNames) {
  dest_->Collection = "own";
  dest_->PrepareWriter();
  Writer().SetRunLimits(0, 0);
  TTableStruct source;
  source.FieldNames = {"id", "name"};
  source.Fields = {"id", "name"};
  Writer().InitBySourceTableStruct(source);
  EXPECT_EQ(Writer().FieldNames(), (TStringList{"id", "name"}));
  Writer().BeforeWork();
  Feed({{"1", "Ann"}});
  EXPECT_EQ(Dump("own"), TStringList{"id=int64:1 name=string:Ann"});
}

// The second "id" would get "id_2", but column 3 already has that name, so it gets "id_3"; the
// second "x" gets "x_2". The columns in the notices are counted from 0.
TEST_F(MongoWriterTest, ARepeatedNameGetsTheFirstFreeSuffixAndTheLogSaysSo) {
  Begin("twice", {"id", "id", "x", "id_2", "x"});
  EXPECT_EQ(Writer().FieldNames(), (TStringList{"id", "id_3", "x", "id_2", "x_2"}));
  const TFed fed = Feed({{"1", "2", "a", "4", "b"}});
  EXPECT_TRUE(fed.Messages.empty());
  EXPECT_EQ(Dump("twice"),
            TStringList{"id=int64:1 id_3=int64:2 x=string:a id_2=int64:4 x_2=string:b"});
  EXPECT_EQ(Writer().TakeNotices(),
            (TStringList{"The field name \"id\" is given to more than one column: column 1 is "
                         "stored as \"id_3\"",
                         "The field name \"x\" is given to more than one column: column 4 is "
                         "stored as \"x_2\""}));
}

// Batches grow 1, 2 and 4 documents, so rows 1 to 7 go out in three commands; rows 8 and 9 are
// still held when the rows end, and the flush sends them as a fourth command that the server
// refuses as a whole.
TEST_F(MongoWriterTest, RowsRefusedByTheFinalFlushAreReportedTogetherEachNamed) {
  // Seven rows go out in commands of one, two and four documents; the last two, still held when
  // the rows end, both repeat an _id.
  Begin("flush", {"_id"});
  TRows rows;
  for (int i = 1; i <= 7; ++i) rows.push_back({std::to_string(i)});
  rows.push_back({"1"});
  rows.push_back({"2"});
  const TFed fed = Feed(rows);
  EXPECT_EQ(Dump("flush").size(), 7u);
  ASSERT_EQ(fed.Texts.size(), 1u);
  EXPECT_EQ(fed.Failed, 2);
  EXPECT_EQ(fed.Rejected, (TRows{{"1"}, {"2"}}));
  const std::string& text = fed.Texts[0];
  EXPECT_EQ(text.rfind("Write Data Error, at:  Row 8\r\nCol: 0  Value: 1  Length: 1\r\n\r\n"
                       "Command \"insert\" failed: E11000",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("\r\nWrite Data Error, at:  Row 9\r\nCol: 0  Value: 2  Length: 1\r\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(fed.Messages[0].rfind("Command \"insert\" failed: E11000", 0), 0u);
  EXPECT_EQ(Writer().InsertCommands(), 4) << "1, 2, 4 documents, then the last two together";
}

// Rows are numbered from 1 plus the row offset, so the refused 7th row is "Row 17" after an offset
// of 10. Unknown limits send every row alone: 8 commands for 8 rows.
TEST_F(MongoWriterTest, RunLimitsDecideHowRowsAreSentAndHowTheyAreNumbered) {
  struct Case {
    const char* name;
    bool known;
    int maxErrors;
    int rowOffset;
    int commands;  // insert commands for 8 rows
    const char* position;
  };
  const Case cases[] = {
      {"unknown limits: every row alone", false, 0, 0, 8, "Row 7"},
      // Commands of 1, 2 and 4 rows (the refused row 7 among them), then row 8 alone.
      {"no maximum", true, 0, 0, 4, "Row 7"},
      {"a row window after 10 rows", true, 0, 10, 4, "Row 17"},
      // At most one row may be held while no error was counted: pairs, then row 8 alone.
      {"a maximum of one error", true, 1, 0, 5, "Row 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh destination per case, so insert command counts and field decisions do not carry over
    // from the previous case.
    dest_ = std::make_unique<TMongoCollectionDestOptions>();
    Begin("limits", {"_id"}, "Replace");
    if (c.known)
      Writer().SetRunLimits(c.maxErrors, c.rowOffset);
    else
      Writer().ClearRunLimits();
    // Rows 1-6 and 8 are new, row 7 repeats the _id of row 1.
    const TFed fed = Feed({{"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {"6"}, {"1"}, {"8"}});
    // The refused row 7 is left out, but row 8, sent after it, is still stored.
    EXPECT_EQ(Dump("limits").size(), 7u);
    ASSERT_EQ(fed.Texts.size(), 1u);
    EXPECT_EQ(fed.Texts[0].rfind(std::string("Write Data Error, at:  ") + c.position + "\r\n", 0),
              0u)
        << fed.Texts[0];
    EXPECT_EQ(Writer().InsertCommands(), c.commands);
  }
}

}  // namespace
}  // namespace vod::test

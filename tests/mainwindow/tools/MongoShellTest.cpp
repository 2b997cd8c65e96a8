// The shell forms the query window understands, and the commands it sends for them.
#include <gtest/gtest.h>

#include "mainwindow/tools/control/MongoShell.h"
#include "mainwindow/tools/control/MongoShellRun.h"
#include "mongo/JsonBSON.h"

namespace vod {
namespace {

// ParseShellText gives no value for shapes it does not know and throws EShellTextError for bad
// arguments of a known form. Turning no value into an exception names the failing text.
TShellCall Parsed(const std::string& text) {
  const std::optional<TShellCall> call = ParseShellText(text);
  if (!call) throw std::runtime_error("not understood: " + text);
  return *call;
}

TEST(MongoShellTest, UnderstoodForms) {
  // Fields a form leaves unset are expected empty or without value.
  struct Case {
    std::string text;
    TShellKind kind;
    std::string collection;
    std::string query;
    std::string projection = "";
    std::string sort = "";
    std::optional<std::int64_t> skip = std::nullopt;
    std::optional<std::int64_t> limit = std::nullopt;
  };
  using K = TShellKind;
  // Arguments are kept as source text, not normalised. Blanks around the call and its arguments
  // and a trailing semicolon are dropped, .pretty() is accepted, and every counting form gives
  // Count. Collection names may hold dots, may come from brackets or from getCollection with
  // either quote, or may stand without db.
  const Case cases[] = {
      {"db.c.find()", K::Find, "c", ""},
      {"  db.c.find( {a: 1} ) ;", K::Find, "c", "{a: 1}"},
      {"db.c.find({a: 1}, {b: 1, _id: 0})", K::Find, "c", "{a: 1}", "{b: 1, _id: 0}"},
      // Commas and braces inside arrays and texts are not argument boundaries.
      {"db.c.find({$or: [{a: 1}, {b: 2}]}, {a: 1})", K::Find, "c", "{$or: [{a: 1}, {b: 2}]}",
       "{a: 1}"},
      {"db.c.find({s: \"}, {\"})", K::Find, "c", "{s: \"}, {\"}"},
      {"db.c.find().sort({a: -1}).skip(5).limit(10)", K::Find, "c", "", "", "{a: -1}", 5, 10},
      {"db.c.find({}).limit(2).pretty()", K::Find, "c", "{}", "", "", std::nullopt, 2},
      {"db.a.b.find()", K::Find, "a.b", ""},
      {"db[\"my coll\"].find()", K::Find, "my coll", ""},
      {"db.getCollection('x(1)').find({})", K::Find, "x(1)", "{}"},
      {"orders.find({})", K::Find, "orders", "{}"},
      {"db.c.findOne({a: 1})", K::FindOne, "c", "{a: 1}"},
      {"db.c.countDocuments({a: 1})", K::Count, "c", "{a: 1}"},
      {"db.c.count()", K::Count, "c", ""},
      {"db.c.find({a: 1}).count()", K::Count, "c", "{a: 1}"},
      {"db.c.estimatedDocumentCount()", K::Count, "c", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TShellCall call = Parsed(c.text);
    EXPECT_EQ(call.Kind, c.kind);
    EXPECT_EQ(call.Collection, c.collection);
    EXPECT_EQ(call.Query, c.query);
    EXPECT_EQ(call.Projection, c.projection);
    EXPECT_EQ(call.Sort, c.sort);
    EXPECT_EQ(call.Skip, c.skip);
    EXPECT_EQ(call.Limit, c.limit);
  }
  // The pipeline text is kept as written.
  const TShellCall aggregate = Parsed("db.c.aggregate([{$match: {a: 1}}, {$count: \"n\"}])");
  EXPECT_EQ(aggregate.Kind, TShellKind::Aggregate);
  EXPECT_EQ(aggregate.Pipeline, "[{$match: {a: 1}}, {$count: \"n\"}]");
  const TShellCall distinct = Parsed("db.c.distinct('city', {a: 1})");
  EXPECT_EQ(distinct.Kind, TShellKind::Distinct);
  EXPECT_EQ(distinct.Field, "city");
  EXPECT_EQ(distinct.Query, "{a: 1}");
  EXPECT_EQ(Parsed("db.runCommand({ping: 1})").Command, "{ping: 1}");
  // A command given as a string becomes a document with that name set to 1.
  EXPECT_EQ(Parsed("db.runCommand(\"buildInfo\")").Command, "{\"buildInfo\": 1}");
  EXPECT_EQ(Parsed("db.getCollectionNames()").Kind, TShellKind::CollectionNames);
  EXPECT_EQ(Parsed("show collections").Kind, TShellKind::ShowCollections);
  // The word case does not matter, and a trailing semicolon is dropped.
  EXPECT_EQ(Parsed("SHOW TABLES;").Kind, TShellKind::ShowCollections);
}

TEST(MongoShellTest, OtherShapesAreNotUnderstood) {
  // The empty text is not understood either.
  for (const char* text : {"db.c.insertOne({a: 1})", "db.dropDatabase()", "sh.status()", "print(1)",
                           "", "db.c.updateMany({}, {$set: {a: 1}})"})
    EXPECT_FALSE(ParseShellText(text).has_value()) << text;
  // The text shown for unknown shapes lists the understood forms.
  EXPECT_NE(NotUnderstoodText().find("db.<collection>.aggregate("), std::string::npos);
}

TEST(MongoShellTest, WrongArgumentsOfAnUnderstoodFormSayWhatIsWrong) {
  struct Case {
    std::string text;
    std::string part;
  };
  // Each text is a known form with a bad argument, and the error names what is wrong. A negative
  // limit counts as not a whole number.
  const Case cases[] = {
      {"db.c.find({a: 1}", "is not closed"},
      {"db.c.find([1])", "must be an object"},
      {"db.c.find().limit(x)", "whole number"},
      {"db.c.find().limit(-1)", "whole number"},
      {"db.c.find().explain()", ".explain() is not understood"},
      {"db.c.distinct({a: 1})", "field name first"},
      {"db.c.aggregate({$match: {}})", "array of stages"},
      {"db.c.find({}, {}, {})", "at most 2 argument(s)"},
      {"db.runCommand()", "takes one command"},
      {"db.c.find({a: 'x)", "not closed"},
  };
  for (const Case& c : cases) {
    try {
      // The call must throw; a returned value, even an empty one, fails the case.
      ParseShellText(c.text);
      ADD_FAILURE() << c.text;
    } catch (const EShellTextError& error) {
      EXPECT_NE(std::string(error.what()).find(c.part), std::string::npos)
          << c.text << ": " << error.what();
    }
  }
}

TEST(MongoShellTest, CommandsOfTheFormsThatAreNotAFind) {
  struct Case {
    std::string text;
    std::string command;
  };
  // Shell syntax becomes strict JSON. An empty query is left out, skip and limit carry into count,
  // and aggregate gets an empty cursor document.
  const Case cases[] = {
      {"db.c.countDocuments({a: 1})", R"({"count":"c","query":{"a":1}})"},
      {"db.c.find().skip(2).limit(3).count()", R"({"count":"c","skip":2,"limit":3})"},
      {"db.c.distinct(\"f\")", R"({"distinct":"c","key":"f"})"},
      {"db.c.distinct(\"f\", {a: {$gt: 1}})",
       R"({"distinct":"c","key":"f","query":{"a":{"$gt":1}}})"},
      {"db.c.aggregate([{$match: {a: 1}}])",
       R"({"aggregate":"c","pipeline":[{"$match":{"a":1}}],"cursor":{}})"},
      {"db.runCommand({listDatabases: 1})", R"({"listDatabases":1})"},
      {"show collections", R"({"listCollections":1,"nameOnly":true})"},
  };
  for (const Case& c : cases) {
    TDocumentRef command = BuildShellCommand(Parsed(c.text));
    EXPECT_EQ(DocumentToJson(*command), c.command) << c.text;
  }
  EXPECT_EQ(BuildShellCommand(Parsed("db.c.aggregate([])"))->FirstKey(), "aggregate");
  // A stage that is not an object fails when the command is built, not when the text is parsed,
  // and a find has no command form here.
  EXPECT_THROW(BuildShellCommand(Parsed("db.c.aggregate([1, 2])")), EShellTextError);
  EXPECT_THROW(BuildShellCommand(Parsed("db.c.find()")), EShellTextError);
}

}  // namespace
}  // namespace vod

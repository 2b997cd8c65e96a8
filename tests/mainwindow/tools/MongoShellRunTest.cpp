// Every shell form the query window understands, run against FerretDB and checked against
// pymongo's answers; pages of a cursor; the window's controller.
#include <gtest/gtest.h>

#include <algorithm>

#include "gui/control/JobRunner.h"
#include "mainwindow/tools/control/MongoQueryFormController.h"
#include "mainwindow/tools/control/MongoShellRun.h"
#include "mongo/JsonBSON.h"
#include "mongo/MongoConnection.h"
#include "support/IndependentClients.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"

namespace vod {
namespace {

using test::PyMongo;

// All tests share one database that pymongo fills once. In people, _id and n run from 0 to 29,
// city is cities[n % 3] and tags is t0 or t1 by n % 2. many holds 250 documents, and empty holds
// none.
class MongoShellRunTest : public test::TempDirTest {
 protected:
  static void SetUpTestSuite() {
    database_ = test::UniqueName("vod_shell");
    PyMongo(database_,
            "cities = ['Oslo', 'Rome', 'Lima']\n"
            "db.people.insert_many([{'_id': i, 'n': i, 'city': cities[i % 3], 'tags': ['t%d' % "
            "(i % 2)]} for i in range(30)])\n"
            "db.many.insert_many([{'_id': i, 'k': i % 7} for i in range(250)])\n"
            "db.create_collection('empty')");
  }
  static void TearDownTestSuite() { test::DropMongoDatabase(database_); }

  // Each test opens its own connection from environment variables, authenticating against admin
  // but working in the suite's database.
  void SetUp() override {
    TempDirTest::SetUp();
    connection.Host = test::RequireEnv("VOD_TEST_MONGO_HOST");
    connection.Port = std::stoi(test::RequireEnv("VOD_TEST_MONGO_PORT"));
    connection.Username = test::RequireEnv("VOD_TEST_MONGO_USER");
    connection.Password = test::RequireEnv("VOD_TEST_MONGO_PASSWORD");
    connection.AuthDatabase = "admin";
    connection.Database = database_;
    connection.Open();
  }
  void TearDown() override {
    connection.Close();
    TempDirTest::TearDown();
  }

  // shown starts at -1, so the check proves RunShellText set it to the number of lines. A count of
  // 0 lists every document, as the unordered find() case compares all 30.
  TStringList Run(const std::string& text, int count = 0) {
    TStringList lines;
    std::int64_t shown = -1;
    RunShellText(connection.GetWire(), text, lines, count, shown);
    EXPECT_EQ(shown, static_cast<std::int64_t>(lines.size())) << text;
    return lines;
  }
  // The "_id" of every listed document, comma separated.
  static std::string Ids(const TStringList& lines) {
    std::string ids;
    for (const std::string& line : lines) {
      // Each line is one document's JSON, so it parses on its own.
      TDocumentRef document = JsonToNewDocument(line);
      ids += (ids.empty() ? "" : ",") + document->Item("_id").ToText();
    }
    return ids;
  }
  static std::string Py(const std::string& code) { return PyMongo(database_, code); }
  // Both sides are sorted as text, so results whose order is not fixed still compare equal.
  static std::string Sorted(std::string csv) {
    TStringList parts = SplitText(csv, ",");
    std::sort(parts.begin(), parts.end());
    return JoinText(parts, ",");
  }

  static std::string database_;
  TMongoConnection connection;
};

std::string MongoShellRunTest::database_;

TEST_F(MongoShellRunTest, FindsAgreeWithPymongo) {
  struct Case {
    std::string shell;
    std::string python;  // an expression giving a cursor of documents
    bool ordered;
  };
  // ordered is true only where the order is fixed. For example, sort n -1, skip 5, limit 3 gives
  // 24, 23, 22. people.find without db. is understood too.
  const Case cases[] = {
      {"db.people.find()", "db.people.find()", false},
      {"db.people.find({n: {$gt: 24}})", "db.people.find({'n': {'$gt': 24}})", false},
      {"db.people.find({$or: [{n: 1}, {n: 2}, {city: \"Lima\", n: {$lt: 6}}]})",
       "db.people.find({'$or': [{'n': 1}, {'n': 2}, {'city': 'Lima', 'n': {'$lt': 6}}]})", false},
      {"db.people.find({}).sort({n: -1}).skip(5).limit(3)",
       "db.people.find({}).sort('n', -1).skip(5).limit(3)", true},
      {"db.people.find({city: \"Rome\"}).sort({n: 1}).limit(4)",
       "db.people.find({'city': 'Rome'}).sort('n', 1).limit(4)", true},
      {"db.getCollection(\"people\").find({tags: \"t1\"}).sort({n: 1})",
       "db.people.find({'tags': 't1'}).sort('n', 1)", true},
      {"people.find({n: 3})", "db.people.find({'n': 3})", true},
  };
  for (const Case& c : cases) {
    const std::string ours = Ids(Run(c.shell));
    const std::string theirs = Py("print(','.join(str(d['_id']) for d in " + c.python + "))");
    EXPECT_EQ(c.ordered ? ours : Sorted(ours), c.ordered ? theirs : Sorted(theirs)) << c.shell;
  }
  EXPECT_EQ(Run("db.people.find()", 7).size(), 7u) << "a count limit lists at most that many";
  EXPECT_EQ(Run("db.people.find().limit(2)").size(), 2u);
  EXPECT_EQ(Run("db.empty.find()"), TStringList{});

  // The projection sends only the fields asked for.
  const TStringList projected = Run("db.people.find({n: 4}, {city: 1, _id: 0})");
  ASSERT_EQ(projected.size(), 1u);
  // With _id left out, the one document has only city, printed with two-space indentation; n 4
  // gives cities[1], Rome.
  EXPECT_EQ(projected[0],
            "{\n  \"city\": \"" + Py("print(db.people.find_one({'n': 4})['city'])") + "\"\n}");
  const TStringList one = Run("db.people.findOne({city: \"Lima\"})");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(Ids(one), Py("print(db.people.find_one({'city': 'Lima'})['_id'])"));
}

TEST_F(MongoShellRunTest, CommandFormsAgreeWithPymongo) {
  // n % 3 == 0 holds for 10 of the 30 documents, so both sides give 10.
  EXPECT_EQ(Run("db.people.countDocuments({city: \"Oslo\"})"),
            TStringList{Py("print(db.people.count_documents({'city': 'Oslo'}))")});
  EXPECT_EQ(Run("db.people.count()"), TStringList{"30"});
  EXPECT_EQ(Run("db.people.find({n: {$lt: 10}}).count()"),
            TStringList{Py("print(db.people.count_documents({'n': {'$lt': 10}}))")});

  const TStringList distinct = Run("db.people.distinct(\"city\", {n: {$lt: 5}})");
  ASSERT_EQ(distinct.size(), 1u);
  // distinct gives one line holding a JSON array. Wrapping that line in a document lets
  // JsonToNewDocument parse it, and both lists are sorted because their order is not fixed.
  TDocumentRef values = JsonToNewDocument("{\"v\": " + distinct[0] + "}");
  TStringList ours;
  for (const TVariant& value : values->Item("v").Array()->Items) ours.push_back(value.ToText());
  std::sort(ours.begin(), ours.end());
  EXPECT_EQ(JoinText(ours, ","),
            Py("print(','.join(sorted(db.people.distinct('city', {'n': {'$lt': 5}}))))"));

  const TStringList groups =
      Run("db.people.aggregate([{$match: {n: {$gte: 10}}}, {$group: {_id: \"$city\", total: "
          "{$sum: \"$n\"}}}, {$sort: {_id: 1}}])");
  std::string ourGroups;
  for (const std::string& line : groups) {
    TDocumentRef group = JsonToNewDocument(line);
    ourGroups += group->Item("_id").ToText() + "=" + group->Item("total").ToText() + ";";
  }
  EXPECT_EQ(ourGroups,
            Py("print(''.join('%s=%s;' % (g['_id'], g['total']) for g in db.people.aggregate("
               "[{'$match': {'n': {'$gte': 10}}}, {'$group': {'_id': '$city', 'total': {'$sum': "
               "'$n'}}}, {'$sort': {'_id': 1}}])))"));

  const TStringList reply = Run("db.runCommand({count: \"people\", query: {n: {$gt: 27}}})");
  ASSERT_EQ(reply.size(), 1u);
  TDocumentRef answer = JsonToNewDocument(reply[0]);
  // Only n 28 and 29 are above 27, so the reply counts 2.
  EXPECT_EQ(answer->Item("n").ToText(), "2");
  EXPECT_EQ(answer->Item("ok").ToText(), "1");

  const std::string names = Py("print(','.join(sorted(db.list_collection_names())))");
  // show collections lists one name per line, in the sorted order the Python side prints.
  EXPECT_EQ(Run("show collections"), SplitText(names, ","));
  const TStringList array = Run("db.getCollectionNames()");
  ASSERT_EQ(array.size(), 1u);
  // getCollectionNames gives one JSON array line; dropping line breaks, blanks and brackets leaves
  // the quoted names, comma separated.
  EXPECT_EQ(
      ReplaceAll(ReplaceAll(ReplaceAll(ReplaceAll(array[0], "\n", ""), " ", ""), "[", ""), "]", ""),
      "\"" + ReplaceAll(names, ",", "\",\"") + "\"");
}

TEST_F(MongoShellRunTest, WhatIsNotUnderstoodSaysWhatIsAndChangesNothing) {
  try {
    Run("db.people.insertOne({_id: 99})");
    // Reached only if the insert form did not throw.
    ADD_FAILURE();
  } catch (const EShellTextError& error) {
    EXPECT_NE(std::string(error.what()).find("server has no eval command"), std::string::npos);
    EXPECT_NE(std::string(error.what()).find("Understood are: db.<collection>.find("),
              std::string::npos);
  }
  EXPECT_FALSE(ServerOffersEval(connection.GetWire()));
  // Nothing was written: the count is still 30.
  EXPECT_EQ(Py("print(db.people.count_documents({}))"), "30");
  // A form that is understood but refused by the server throws EMongoException instead of
  // EShellTextError.
  EXPECT_THROW(Run("db.runCommand({noSuchCommand: 1})"), EMongoException);
}

TEST_F(MongoShellRunTest, CursorsHandOutPagesAndOutliveNoWire) {
  // Find and aggregate cursors page alike: 250 documents come as 100, 100 and 50. AtEnd turns true
  // only with the last page, and later calls give nothing.
  for (const char* text : {"db.many.find()", "db.many.aggregate([{$match: {}}])"}) {
    SCOPED_TRACE(text);
    TShellRun run(connection.GetWire(), text);
    run.Start();
    EXPECT_EQ(run.Next(100).size(), 100u);
    EXPECT_FALSE(run.AtEnd());
    EXPECT_EQ(run.Next(100).size(), 100u);
    EXPECT_EQ(run.Next(100).size(), 50u);
    EXPECT_TRUE(run.AtEnd());
    EXPECT_EQ(run.Shown(), 250);
    EXPECT_TRUE(run.Next(100).empty());
  }
  // The run is held by pointer so it can be closed and destroyed while the wire is gone, before
  // the connection reopens.
  auto open = std::make_unique<TShellRun>(connection.GetWire(), "db.many.find()");
  open->Start();
  EXPECT_EQ(open->Next(10).size(), 10u);
  connection.Close();  // the wire goes (a logoff)
  try {
    open->Next(300);
    ADD_FAILURE();
  } catch (const EMongoException& error) {
    // The run does not keep the wire alive; Next fails once the connection is closed.
    EXPECT_STREQ(error.what(), "MongoWire: not connected");
  }
  open->Close();
  open.reset();
  connection.Open();
}

TEST_F(MongoShellRunTest, TheWindowShowsPagesStatusAndErrors) {
  // The inline runner runs each job at once, so results are in place when Run returns; the
  // scripted dialogs record the messages shown.
  TInlineJobRunner jobs;
  test::TScriptedDialogs dialogs;
  TMongoQueryFormController form(connection, jobs, dialogs);
  form.Run("db.many.find().sort({_id: 1})");
  // The first page holds 100 documents. Two FetchMore calls bring the other 150, and the sort
  // makes _id 249 the last.
  EXPECT_EQ(form.Results().size(), 100u);
  EXPECT_EQ(form.StatusText().rfind("100 records in ", 0), 0u) << form.StatusText();
  EXPECT_TRUE(form.CanFetchMore());
  form.FetchMore();
  form.FetchMore();
  EXPECT_EQ(form.Results().size(), 250u);
  EXPECT_FALSE(form.CanFetchMore());
  EXPECT_EQ(Ids({form.Results().back()}), "249");
  EXPECT_EQ(form.StatusText().rfind("250 records in ", 0), 0u);

  form.Run("db.people.find().limit(20)");
  // With a limit the status reads "First N records" and no more can be fetched.
  EXPECT_EQ(form.StatusText().rfind("First 20 records in ", 0), 0u) << form.StatusText();
  EXPECT_FALSE(form.CanFetchMore());

  form.Run("db.empty.find()");
  // An empty result shows the single line Empty.
  EXPECT_EQ(form.Results(), TStringList{"Empty"});
  EXPECT_EQ(form.StatusText().rfind("First 0 records in ", 0), 0u);
  EXPECT_NE(form.StatusText().find(" seconds. "), std::string::npos);

  form.Run("db.runCommand({noSuchCommand: 1})");
  ASSERT_EQ(form.Results().size(), 1u);
  // A server error is shown as the only result line.
  EXPECT_NE(form.Results()[0].find("noSuchCommand"), std::string::npos) << form.Results()[0];

  // Path gives a file in the test's temporary directory.
  const std::string file = Path("q.mq");
  EXPECT_TRUE(form.SaveFile(file, "db.people.find()"));
  EXPECT_EQ(dialogs.Texts("message"),
            std::vector<std::string>{"Mongo Query File \"" + file + "\" Saved"});
  EXPECT_EQ(form.LoadFile(file), "db.people.find()");
}

}  // namespace
}  // namespace vod

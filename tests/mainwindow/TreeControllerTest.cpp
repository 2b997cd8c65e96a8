#include <gtest/gtest.h>

#include "FrontEndTestSupport.h"
#include "mainwindow/control/DBObjectTreeController.h"
#include "mainwindow/control/MongoObjectTreeController.h"
#include "source/DBDictionary.h"
#include "source/DBObjectFactory.h"
#include "source/UniConnection.h"
#include "support/IndependentClients.h"

namespace vod::test {
namespace {

// A database of its own per test: tables and views in public, a mixed-case schema "Sales".
class TreeControllerTest : public FrontEndTest {
 protected:
  // Each test builds its own PostgreSQL database, with three tables and a view in public and a
  // table and a view in the quoted schema "Sales", plus a Mongo database with three collections.
  // It logs on and checks the source and target tree controllers: their content and order,
  // switching schemas, dropping a table or a collection after confirmation, and the checks made
  // before a table's or a collection's data is viewed. TearDown destroys the controller and
  // application before dropping the databases, because PostgreSQL will not drop a database that
  // still has connections.
  void SetUp() override {
    FrontEndTest::SetUp();
    pgDatabase_ = UniqueName("vod_tree");
    mongoDatabase_ = UniqueName("vod_tree");
    CreatePgDatabase(pgDatabase_);
    PsqlScript(pgDatabase_,
               "CREATE TABLE public.b_items (id int primary key);\n"
               "CREATE TABLE public.\"A_Orders\" (id int);\n"
               "CREATE TABLE public.customer (id int);\n"
               "CREATE VIEW public.order_view AS SELECT id FROM public.\"A_Orders\";\n"
               "CREATE SCHEMA \"Sales\";\n"
               "CREATE TABLE \"Sales\".\"Leads\" (id int);\n"
               "CREATE VIEW \"Sales\".lead_view AS SELECT id FROM \"Sales\".\"Leads\";\n");
    PyMongo(mongoDatabase_,
            "for name in ['orders', 'Archive', '[x']: db[name].insert_one({'n': 1})");
  }
  void TearDown() override {
    controller.reset();
    app.reset();
    DropPgDatabase(pgDatabase_);
    DropMongoDatabase(mongoDatabase_);
    FrontEndTest::TearDown();
  }
  TDBObjectTreeController& Source() { return controller->SourceTree(); }
  TMongoObjectTreeController& Target() { return controller->TargetTree(); }
  // Level 1 is the root, level 2 a group and level 3 an item. Group 0 holds tables or collections
  // and group 1 views, and the root uses group -1.
  static TObjectTreeNode Node(int level, int group, const std::string& name) {
    return {level, group, name};
  }
  bool PgTableExists(const std::string& schema, const std::string& table) {
    // Psql returns the count as text, so the table exists when it is "1".
    return Psql(pgDatabase_, "select count(*) from information_schema.tables where table_schema='" +
                                 schema + "' and table_name='" + table + "'") == "1";
  }

  std::string pgDatabase_;
  std::string mongoDatabase_;
};

TEST_F(TreeControllerTest, BothTreesShowTheCatalogueAfterLogon) {
  LogOn(pgDatabase_, mongoDatabase_);
  const TObjectTreeContent& source = Source().Content();
  EXPECT_EQ(source.RootText, controller->SourceLogon().LogonName());
  ASSERT_EQ(source.Groups.size(), 2u);
  EXPECT_EQ(source.Groups[0].Text, "Tables");
  // Both trees order names as a case-insensitive comparison would. "[x" comes first because '['
  // (91) is below 'a' (97), although in plain byte order 'A' (65) would come before '['.
  EXPECT_EQ(source.Groups[0].Items, (TStringList{"A_Orders", "b_items", "customer"}));
  EXPECT_EQ(source.Groups[1].Text, "Views");
  EXPECT_EQ(source.Groups[1].Items, (TStringList{"order_view"}));
  EXPECT_EQ((std::vector<int>{source.RootImage, source.Groups[0].Image, source.Groups[1].Image,
                              source.Groups[0].ItemImage, source.Groups[1].ItemImage}),
            (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(Source().Schema(), "public");
  const TStringList& schemas = Source().Schemas();
  EXPECT_NE(std::find(schemas.begin(), schemas.end(), "Sales"), schemas.end());
  EXPECT_TRUE(Source().SupportsSchemas());

  const TObjectTreeContent& target = Target().Content();
  EXPECT_EQ(target.RootText, controller->TargetLogon().LogonName());
  ASSERT_EQ(target.Groups.size(), 1u);
  EXPECT_EQ(target.Groups[0].Text, "Collections");
  EXPECT_EQ(target.Groups[0].Items, (TStringList{"[x", "Archive", "orders"}));
  EXPECT_TRUE(dialogs.Calls.empty()) << dialogs.Describe();
}

TEST_F(TreeControllerTest, ChoosingASchemaRenamesTheRootAndReloads) {
  LogOn(pgDatabase_, mongoDatabase_);
  // Choosing a schema renames the root, reloads both groups, sets the dictionary's schema and
  // changes the connection's current schema.
  Source().SelectSchema("Sales");
  EXPECT_EQ(Source().Content().RootText, "Sales");
  EXPECT_EQ(Source().Content().Groups[0].Items, (TStringList{"Leads"}));
  EXPECT_EQ(Source().Content().Groups[1].Items, (TStringList{"lead_view"}));
  TDBObjectFactory& factory = *app->DBObjectFactory;
  EXPECT_EQ(factory.GetDictionary().CurrentSchema, "Sales");
  // The connection's current schema: unqualified names now find the schema's tables.
  EXPECT_EQ(factory.GetConnection().ExecuteScalar("select current_schema()"), "Sales");
  // The unqualified quoted name resolves in "Sales", and the count is "0" because the table is
  // empty.
  EXPECT_EQ(factory.GetConnection().ExecuteScalar("select count(*) from \"Leads\""), "0");

  Source().SelectSchema("public");
  EXPECT_EQ(Source().Content().RootText, "public");
  EXPECT_EQ(Source().Content().Groups[0].Items, (TStringList{"A_Orders", "b_items", "customer"}));
}

TEST_F(TreeControllerTest, DropTableAsksAndDropsOnlyOnOk) {
  LogOn(pgDatabase_, mongoDatabase_);
  // Without a table selected (nothing, a group, a view) the user is told to pick one.
  for (const TObjectTreeNode& node :
       {TObjectTreeNode{}, Node(2, 0, "Tables"), Node(3, 1, "order_view")}) {
    dialogs.Clear();
    Source().Select(node);
    EXPECT_FALSE(controller->IsEnabled("actDropTable"));
    Source().DropTable();
    EXPECT_EQ(dialogs.Texts("message"), std::vector<std::string>{"Please select a table."});
    EXPECT_TRUE(dialogs.Texts("confirm").empty());
  }

  Source().Select(Node(3, 0, "A_Orders"));
  EXPECT_EQ(app->DBObjectFactory->GetDictionary().CurrentObject, "A_Orders");
  EXPECT_TRUE(controller->IsEnabled("actDropTable"));
  dialogs.Clear();
  // The first confirmation is refused, so the table is kept.
  dialogs.Answers = {false};
  EXPECT_TRUE(controller->Execute("actDropTable"));
  EXPECT_EQ(dialogs.Texts("confirm"), std::vector<std::string>{"Drop table A_Orders?"});
  EXPECT_TRUE(PgTableExists("public", "A_Orders"));

  dialogs.Clear();
  dialogs.Answers = {true};
  // The view depends on the table: the server refuses, the error is shown, nothing is lost.
  Source().DropTable();
  ASSERT_EQ(dialogs.Texts("error").size(), 1u) << dialogs.Describe();
  EXPECT_NE(dialogs.Texts("error")[0].find("depend"), std::string::npos);
  EXPECT_TRUE(PgTableExists("public", "A_Orders"));

  // With the view gone, the next confirmed drop succeeds, both groups are reloaded, and the
  // selection returns to the empty node at level 0.
  Psql(pgDatabase_, "DROP VIEW public.order_view");
  dialogs.Clear();
  dialogs.Answers = {true};
  Source().DropTable();
  EXPECT_TRUE(dialogs.Texts("error").empty()) << dialogs.Describe();
  EXPECT_FALSE(PgTableExists("public", "A_Orders"));
  EXPECT_TRUE(PgTableExists("public", "b_items"));
  EXPECT_EQ(Source().Content().Groups[0].Items, (TStringList{"b_items", "customer"}));
  EXPECT_EQ(Source().Content().Groups[1].Items, TStringList{});
  EXPECT_EQ(Source().Selected().Level, 0);
}

TEST_F(TreeControllerTest, DropCollectionAsksAndDropsOnlyOnOk) {
  LogOn(pgDatabase_, mongoDatabase_);
  dialogs.Clear();
  Target().DropCollection();
  EXPECT_EQ(dialogs.Texts("message"), std::vector<std::string>{"Please select a collection."});

  // Cancelling leaves all three collections, while confirming leaves two, without "[x".
  for (const bool ok : {false, true}) {
    dialogs.Clear();
    dialogs.Answers = {ok};
    Target().Select(Node(3, 0, "[x"));
    EXPECT_TRUE(controller->Execute("actDropCollection"));
    EXPECT_EQ(dialogs.Texts("confirm"), std::vector<std::string>{"Drop collection [x?"});
    EXPECT_TRUE(dialogs.Texts("error").empty()) << dialogs.Describe();
    const std::vector<std::string> left = MongoCollections(mongoDatabase_);
    EXPECT_EQ(std::find(left.begin(), left.end(), "[x") != left.end(), !ok);
    EXPECT_EQ(left.size(), ok ? 2u : 3u);
  }
  // The target tree is reloaded after the drop.
  EXPECT_EQ(Target().Content().Groups[0].Items, (TStringList{"Archive", "orders"}));
}

TEST_F(TreeControllerTest, ViewChecksTellWhatToSelect) {
  LogOn(pgDatabase_, mongoDatabase_);
  std::vector<std::string> viewed;
  // The source viewer gets the schema and object, which are recorded as "schema.object".
  controller->SetTableDataViewer([&](const std::string& schema, const std::string& object) {
    viewed.push_back(schema + "." + object);
  });
  controller->SetCollectionDataViewer([&](const std::string& c) { viewed.push_back(c); });
  struct Case {
    TObjectTreeNode node;
    bool source;
    std::string message;  // empty: the viewer runs
  } cases[] = {
      {Node(2, 0, "Tables"), true, "Please select a PostgreSQL table or view."},
      {Node(1, -1, "root"), true, "Please select a PostgreSQL table or view."},
      {Node(3, 1, "order_view"), true, ""},
      {Node(3, 0, "b_items"), true, ""},
      {Node(2, 0, "Collections"), false, "Please select a collection."},
      {Node(3, 0, "orders"), false, ""},
  };
  for (const Case& c : cases) {
    dialogs.Clear();
    viewed.clear();
    if (c.source) {
      Source().Select(c.node);
      controller->Execute("actViewTableData");
    } else {
      Target().Select(c.node);
      controller->Execute("actViewCollectionData");
    }
    EXPECT_EQ(dialogs.Texts("message"),
              c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    EXPECT_EQ(viewed.size(), c.message.empty() ? 1u : 0u);
  }
}

}  // namespace
}  // namespace vod::test

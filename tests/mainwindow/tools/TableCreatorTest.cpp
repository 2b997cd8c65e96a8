// The table creator's statements and names, the create-table dialog's rules, and tables really
// created through the SQL executor and read back through the catalogue.
#include <gtest/gtest.h>

#include "app/base/AppSettings.h"
#include "mainwindow/tools/control/CreateTableController.h"
#include "source/DBObjectFactory.h"
#include "source/PostgresDBDictionary.h"
#include "source/SourceRegistration.h"
#include "source/SqlExecutor.h"
#include "source/types/TableStruct.h"
#include "support/IndependentClients.h"
#include "support/PgTestSupport.h"

namespace vod {
namespace {

// Fixture for the creator's unit tests: each test gets a fresh creator for "Postgres" with no SQL
// executor, so statements are only built and never run here.
class TableCreatorTest : public ::testing::Test {
 protected:
  // The source and tool classes are registered before NewTableCreator is called. The default field
  // type setting is cleared before the creator is made, so a column without a type gets the
  // built-in varchar(255) rather than a setting left by another test.
  void SetUp() override {
    RegisterSourceClasses();
    RegisterToolClasses();
    AppGlobals().DefaultFieldType.clear();
    creator = NewTableCreator("Postgres", nullptr);
  }

  // A description: columns "name:type[:pk][:default=x]", indexes "name:columns:type".
  static std::unique_ptr<TTableInfo> Table(const std::string& schema, const std::string& table,
                                           const TStringList& columns,
                                           const TStringList& indexes = {}) {
    // Builds the description from specs. For example, "id:integer:pk" adds column id with type
    // integer and marks it as a key. "q:text:default=O'Brien" stores the default O'Brien. Each
    // index spec must have three parts, because parts[1] and parts[2] are read without a check.
    auto info = std::make_unique<TTableInfo>(schema, table);
    for (const std::string& spec : columns) {
      const TStringList parts = SplitText(spec, ":");
      info->Columns.push_back(parts[0]);
      // A spec with no type part, or an empty one as in "n:", stores an empty type, which leaves
      // the creator to fill in its default type.
      SetNameListValue(info->ColumnTypes, parts[0], parts.size() > 1 ? parts[1] : "");
      for (std::size_t i = 2; i < parts.size(); ++i) {
        // "-1" is the key marker. The catalogue writes the same marker back in the server test
        // below.
        if (parts[i] == "pk") SetNameListValue(info->PrimaryKeys, parts[0], "-1");
        // rfind with position 0 is a prefix test, and substr(8) drops the eight characters of
        // "default=".
        if (parts[i].rfind("default=", 0) == 0)
          SetNameListValue(info->Defaults, parts[0], parts[i].substr(8));
      }
    }
    for (const std::string& spec : indexes) {
      const TStringList parts = SplitText(spec, ":");
      // The columns part is a comma list, possibly with spaces; the type is UNIQUE or NON_UNIQUE.
      SetNameListValue(info->IndexColumns, parts[0], parts[1]);
      SetNameListValue(info->IndexTypes, parts[0], parts[2]);
    }
    return info;
  }

  // SetTableInfo must come before BuildStatements. The statements and final names are then read
  // back from the creator.
  void Build(TTableInfo& info) {
    creator->SetTableInfo(&info);
    creator->BuildStatements();
  }

  std::unique_ptr<TTableCreator> creator;
};

// A key column gets "not null" and a constraint named pk_<table>. Lines are joined with CRLF, and
// the last column before the constraint still ends in a comma.
TEST_F(TableCreatorTest, TheKeyMakesItsColumnsNotNullAndAConstraint) {
  auto info = Table("public", "Orders", {"id:integer:pk", "name:varchar(255)"});
  Build(*info);
  EXPECT_EQ(creator->CreateStatement(),
            "create table \"public\".\"Orders\" (\r\n"
            "\"id\" integer not null ,\r\n"
            "\"name\" varchar(255),\r\n"
            "CONSTRAINT pk_Orders PRIMARY KEY(\"id\")\r\n"
            ")");
  // Without index specs, the index list is empty rather than holding an empty statement.
  EXPECT_TRUE(creator->IndexStatements().empty());
}

// With an empty schema, only the table name is quoted and no schema prefix is added. Timestamp and
// date defaults become now() whatever text was given. Text defaults are single-quoted, with an
// inner quote doubled. The last column has no trailing comma.
TEST_F(TableCreatorTest, DefaultsTypesAndTheTableWithoutKey) {
  auto info = Table("", "t",
                    {"at:timestamp:default=whatever", "d:date:default=x",
                     "s:varchar(20):default=abc", "q:text:default=O'Brien", "n:"});
  Build(*info);
  EXPECT_EQ(creator->CreateStatement(),
            "create table \"t\" (\r\n"
            "\"at\" timestamp DEFAULT now() ,\r\n"
            "\"d\" date DEFAULT now() ,\r\n"
            "\"s\" varchar(20) DEFAULT 'abc' ,\r\n"
            "\"q\" text DEFAULT 'O''Brien' ,\r\n"
            "\"n\" varchar(255)\r\n"
            ")")
      << "the default type for a column without one; a quote in a default stays in the text";
}

// "ix" becomes ix_Orders, while "ux_orders" already ends with the table name (case aside) and
// stays as it is. "pkx", which covers the key column id, produces no statement. "name, code" loses
// its space in the column list.
TEST_F(TableCreatorTest, IndexNamesEndWithTheTableAndKeyIndexesAreLeftOut) {
  auto info = Table("public", "Orders", {"id:integer:pk", "name:varchar(255)", "code:text"},
                    {"ix:name:NON_UNIQUE", "ux_orders:code:UNIQUE", "pkx:id,name:UNIQUE",
                     "two:name, code:NON_UNIQUE"});
  Build(*info);
  EXPECT_EQ(creator->IndexStatements(),
            (TStringList{"create index ix_Orders on \"public\".\"Orders\" (\"name\")",
                         "create unique index ux_orders on \"public\".\"Orders\" (\"code\")",
                         "create index two_Orders on \"public\".\"Orders\" (\"name\",\"code\")"}));
  // Besides key columns, a column that alone forms a unique index is made not null.
  EXPECT_NE(creator->CreateStatement().find("\"code\" text not null ,"), std::string::npos)
      << "the column of a one-column unique index is not null";
  // The full text is the create statement followed by each index statement in order, joined by
  // CRLF with no line end at the close.
  EXPECT_EQ(creator->GetStatementsText(),
            creator->CreateStatement() + "\r\n" + creator->IndexStatements()[0] + "\r\n" +
                creator->IndexStatements()[1] + "\r\n" + creator->IndexStatements()[2]);
}

// A name holding a double quote is wrapped in quotes with the inner quote doubled, for both the
// constraint and the index name. A plain name such as pk_Orders stays bare, as the first test
// shows.
TEST_F(TableCreatorTest, NamesThatAreNotPlainIdentifiersAreQuotedInStatements) {
  auto info = Table("s", "a\"b", {"id:integer:pk", "v:text"}, {"i\"x:v:NON_UNIQUE"});
  Build(*info);
  EXPECT_NE(creator->CreateStatement().find("CONSTRAINT \"pk_a\"\"b\" PRIMARY KEY"),
            std::string::npos)
      << creator->CreateStatement();
  EXPECT_EQ(creator->IndexStatements(),
            TStringList{"create index \"i\"\"x_a\"\"b\" on \"s\".\"a\"\"b\" (\"v\")"});
}

// The first name of 64 characters is cut to 63. The second, already 63 characters, collides with
// it, so it is cut by two to 61 and given "_2", which makes 63 again. "x" needs no change.
TEST_F(TableCreatorTest, LongAndRepeatedNames) {
  const std::string long64(64, 'c');
  auto info = Table("", "t", {long64 + ":integer", std::string(63, 'c') + ":integer", "x:int"});
  Build(*info);
  ASSERT_EQ(creator->FinalColumnNames().size(), 3u);
  EXPECT_EQ(creator->FinalColumnNames()[0], std::string(63, 'c'));
  EXPECT_EQ(creator->FinalColumnNames()[1], std::string(61, 'c') + "_2")
      << "a taken name of full length is cut by two first";
  EXPECT_EQ(creator->FinalColumnNames()[2], "x");
}

// Each name is normalized twice, as a table name and as a field name. The two differ only for
// dotted names: "items.item" gives table items_item but field item.
TEST_F(TableCreatorTest, NameNormalizationAndChecks) {
  struct Case {
    std::string name;
    std::string table;
    std::string field;
  };
  const Case cases[] = {
      {" Order Details ", "order_details", "order_details"},
      {"\"[Sales]\"", "sales", "sales"},
      {"a(b)$#c'", "abc", "abc"},
      {"x/y.z-w+v;u:t,s|r<br/>q<br>p", "x_y_z_w_v_u_t_s_r_q_p", "x_y_z_w_v_u_t_s_r_q_p"},
      {"items.item", "items_item", "item"},
      {"order-item.items", "order_item_items", "order_items"},
      {"Menge（kg）", "menge_kg_", "menge_kg_"},
  };
  // Full-width parentheses are treated like other separators, which is why "Menge（kg）" ends in an
  // underscore.
  for (const Case& c : cases) {
    EXPECT_EQ(creator->NormalizeTableName(c.name), c.table) << c.name;
    EXPECT_EQ(creator->NormalizeFieldName(c.name), c.field) << c.name;
  }
  // Each check returns an empty string for a good name and a message otherwise. The limits are 63
  // for fields and 255 for tables.
  EXPECT_EQ(creator->CheckFieldName(std::string(64, 'f')), "Field Name length can not > 63.");
  EXPECT_EQ(creator->CheckFieldName(std::string(63, 'f')), "");
  EXPECT_EQ(creator->CheckTableName(std::string(256, 't')), "Table Name length can not > 255.");
  // The message lists the offending characters between quotes, separated by spaces, so a space
  // shows as three spaces.
  EXPECT_EQ(creator->CheckTableName("order details"), "Table Name can not contain char \"   \".");
  EXPECT_EQ(creator->CheckIndexName("ix(a).b"), "Index Name can not contain char \" ( ) . \".");
}

// The setting is read when the creator is made, so it is set before NewTableCreator. It changes
// the default type but leaves the fixed presets alone. It is cleared at once so that later
// creators do not pick it up.
TEST_F(TableCreatorTest, TheSettingReplacesTheDefaultTypeButNotThePresets) {
  AppGlobals().DefaultFieldType = "text";
  std::unique_ptr<TTableCreator> set = NewTableCreator("PostgreSQL", nullptr);
  EXPECT_EQ(set->DefaultType(), "text");
  EXPECT_EQ(set->TypePresets(), (TStringList{"varchar(255)", "text"}));
  AppGlobals().DefaultFieldType.clear();
  // No auto-increment for this source; the dialog test checks that the column is hidden. The
  // non-key type check ignores case, matching the validation message "can not set primary key to
  // data type text".
  EXPECT_FALSE(set->ShowAutoIncrement());
  EXPECT_TRUE(set->IsNonKeyType("TEXT"));
  EXPECT_EQ(set->DataTypes().size(), 31u);
}

// --- the dialog's rules

class CreateTableFormTest : public TableCreatorTest {
 protected:
  // The controller is handed its own creator. The table name and schema are valid, so each test
  // breaks only what it checks.
  void SetUp() override {
    TableCreatorTest::SetUp();
    form = std::make_unique<TCreateTableController>(NewTableCreator("Postgres", nullptr));
    form->TableName = "orders";
    form->Schema = "public";
  }
  // A key column is also marked not null, since clearing not null drops the key (see
  // GridEditingRules).
  void AddColumn(const std::string& name, const std::string& type, bool key = false) {
    TColumnRow row;
    row.Name = name;
    row.DataType = type;
    row.PrimaryKey = key;
    row.NotNull = key;
    form->Columns.push_back(row);
  }
  // Returns an empty string when Validate reports no problem, so a passing form compares equal to
  // "".
  std::string Problem() const {
    const auto problem = form->Validate();
    return problem ? problem->Message : "";
  }
  std::unique_ptr<TCreateTableController> form;
};

// Problems are reported one at a time in a fixed order: table name, presence of columns, then per
// row the name, its length, the type, the characters allowed in the type and the key type, then
// duplicate names, and last the indexes. Messages count rows from 1.
TEST_F(CreateTableFormTest, ValidationMessagesInOrder) {
  form->TableName = "  ";
  EXPECT_EQ(Problem(), "Please input Table Name");
  form->TableName = "my table";
  EXPECT_EQ(Problem(), "Table Name can not contain char \"   \".");
  form->TableName = "orders";
  EXPECT_EQ(Problem(), "No Field, Please add");
  AddColumn("id", "integer", true);
  AddColumn("", "text");
  EXPECT_EQ(Problem(), "Please input Field Name, Row: 2");
  form->Columns[1].Name = std::string(64, 'n');
  EXPECT_EQ(Problem(), "Field Name length can not > 63. Row: 2");
  form->Columns[1].Name = "note";
  form->Columns[1].DataType = "";
  EXPECT_EQ(Problem(), "Please select Data Type, Row: 2");
  form->Columns[1].DataType = "text); drop table x; --";
  EXPECT_EQ(Problem(), "Data Type can not contain ; ' \" \\ -- or /*, Row: 2");
  form->Columns[1].DataType = "text";
  form->Columns[1].PrimaryKey = true;
  EXPECT_EQ(Problem(), "can not set primary key to data type text");
  form->Columns[1].PrimaryKey = false;
  // Names are compared after trimming, so " id " collides with "id" on row 1.
  AddColumn(" id ", "integer");
  EXPECT_EQ(Problem(), "Duplicate column name \"id\" at row 1 and row 3");
  // The problem also says where to go: the columns page and a zero-based row, so row 3 of the
  // message is Row 2.
  const auto place = form->Validate();
  EXPECT_EQ(place->Place, TTableFormProblem::Columns);
  EXPECT_EQ(place->Row, 2);
  form->Columns.pop_back();
  // Index rows are {Name, Columns, Type}.
  form->Indexes.push_back({"", "note", "NON_UNIQUE"});
  EXPECT_EQ(Problem(), "Please input Index Name, Row: 1");
  form->Indexes[0].Name = "ix note";
  EXPECT_EQ(Problem(), "Index Name can not contain char \"   \". Row: 1");
  form->Indexes[0].Name = "ix_note";
  form->Indexes[0].Columns = " ";
  EXPECT_EQ(Problem(), "Please input Columns, Row: 1");
  form->Indexes[0].Columns = "note";
  form->Indexes.push_back({"ix_note", "id", "UNIQUE"});
  EXPECT_EQ(Problem(), "Duplicate index name \"ix_note\" at row 1 and row 2");
  EXPECT_EQ(form->Validate()->Place, TTableFormProblem::Indexes);
  form->Indexes.pop_back();
  EXPECT_EQ(Problem(), "");
}

// InsertColumn returns the new row's index. Traced: -1 on an empty grid gives 0 → [a]; after row 0
// gives 1 → [a,c]; again after row 0 gives 1 → [a,b,c]; -1 appends at 3 → [a,b,c,""].
// DeleteColumn(10) then removes that last empty row.
TEST_F(CreateTableFormTest, GridEditingRules) {
  EXPECT_EQ(form->InsertColumn(-1), 0) << "the first row at the top";
  form->Columns[0].Name = "a";
  EXPECT_EQ(form->InsertColumn(0), 1) << "after the selected row";
  form->Columns[1].Name = "c";
  EXPECT_EQ(form->InsertColumn(0), 1);
  form->Columns[1].Name = "b";
  EXPECT_EQ(form->InsertColumn(-1), 3) << "at the end without a selection";
  // Deleting returns a message with no selection and nothing on success.
  EXPECT_EQ(form->DeleteColumn(-1),
            std::optional<std::string>("Please select the COLUMN you want to delete."));
  EXPECT_FALSE(form->DeleteColumn(10).has_value()) << "beyond the last row: the last row";
  ASSERT_EQ(form->Columns.size(), 3u);
  EXPECT_EQ(form->Columns[2].Name, "c");
  EXPECT_EQ(form->DeleteIndex(0),
            std::optional<std::string>("Please select the INDEX you want to delete."));
  // Clearing not null also clears the key and auto-increment, so a key column is never nullable.
  form->Columns[0].NotNull = form->Columns[0].PrimaryKey = form->Columns[0].AutoIncrement = true;
  form->SetNotNull(0, false);
  EXPECT_FALSE(form->Columns[0].PrimaryKey);
  EXPECT_FALSE(form->Columns[0].AutoIncrement);
}

// FillFrom lower-cases and normalizes names, so "OrderID" and "orderid" collide and the second
// gets "_001". A column with no type gets the default type. Index columns are lower-cased with the
// names they map to.
TEST_F(CreateTableFormTest, FieldTypeModeAndTheStructureOfATable) {
  TTableInfo info("public", "Order Lines");
  for (const char* column : {"OrderID", "orderid", "Note"}) info.Columns.push_back(column);
  SetNameListValue(info.ColumnTypes, "OrderID", "integer");
  SetNameListValue(info.ColumnTypes, "Note", "text");
  SetNameListValue(info.PrimaryKeys, "OrderID", "-1");
  SetNameListValue(info.NotNulls, "OrderID", "-1");
  SetNameListValue(info.Defaults, "Note", "'x'::text");
  SetNameListValue(info.IndexColumns, "IX_Note", "Note,OrderID");
  SetNameListValue(info.IndexTypes, "IX_Note", "UNIQUE");
  form->ViewOnly = true;
  form->FillFrom(info);
  EXPECT_EQ(form->TableName, "order_lines");
  ASSERT_EQ(form->Columns.size(), 3u);
  EXPECT_EQ(form->Columns[0].Name, "orderid");
  EXPECT_EQ(form->Columns[1].Name, "orderid_001") << "a name already in the grid";
  EXPECT_EQ(form->Columns[1].DataType, "varchar(255)") << "the default type when none is given";
  EXPECT_TRUE(form->Columns[0].PrimaryKey);
  EXPECT_TRUE(form->Columns[0].NotNull);
  EXPECT_EQ(form->Columns[2].Default, "'x'::text");
  ASSERT_EQ(form->Indexes.size(), 1u);
  EXPECT_EQ(form->Indexes[0].Columns, "note,orderid");
  EXPECT_EQ(form->Indexes[0].Type, "UNIQUE");

  // The modes are "Auto Detect" followed by the presets. Choosing a preset overwrites every row's
  // type. Auto Detect restores the types taken in by FillFrom, and a row added afterwards has none
  // to restore.
  EXPECT_EQ(form->FieldTypeModes(), (TStringList{"Auto Detect", "varchar(255)", "text"}));
  form->ApplyFieldTypeMode("text");
  for (const TColumnRow& row : form->Columns) EXPECT_EQ(row.DataType, "text");
  form->ApplyFieldTypeMode("Auto Detect");
  EXPECT_EQ(form->Columns[0].DataType, "integer");
  EXPECT_EQ(form->Columns[2].DataType, "text");
  form->InsertColumn(-1);
  form->ApplyFieldTypeMode("Auto Detect");
  EXPECT_EQ(form->Columns[3].DataType, "") << "a new row has no detected type";
}

// --- created for real, read back through the catalogue

class CreateTableServerTest : public test::PgTest {
 protected:
  // The shop schema is dropped and recreated for each test, so the create statements find no table
  // left from an earlier run.
  void SetUp() override {
    test::PgTest::SetUp();
    RegisterSourceClasses();
    RegisterToolClasses();
    db->Execute("drop schema if exists shop cascade");
    db->Execute("create schema shop");
  }
};

// This time the creator gets an executor, so ExecuteStatements runs the statements on the test
// database.
TEST_F(CreateTableServerTest, TheBuiltStatementsCreateTheTableTheCatalogueDescribes) {
  TUniSqlExecutor executor(db.get());
  TCreateTableController form(NewTableCreator("Postgres", &executor));
  form.Schema = "shop";
  form.TableName = "Order Items";
  const auto column = [&form](const char* name, const char* type, bool key, const char* def) {
    TColumnRow row;
    row.Name = name;
    row.DataType = type;
    row.PrimaryKey = key;
    row.NotNull = key;
    row.Default = def;
    form.Columns.push_back(row);
  };
  // The second assignment is the name that is built; "Order Items" would otherwise be checked
  // against the space rule.
  form.TableName = "order_items";
  column("order_id", "integer", true, "");
  column("line", "smallint", true, "");
  column("sku", "varchar(30)", false, "n/a");
  column("qty", "numeric(12,2)", false, "1");
  // A timestamp default of "x" becomes now(), as in the unit test, so any text is accepted.
  column("added", "timestamp", false, "x");
  form.Indexes.push_back({"ux_sku", "sku", "UNIQUE"});
  form.Indexes.push_back({"ix_qty", "qty, added", "NON_UNIQUE"});
  form.Indexes.push_back({"ix_key", "line", "NON_UNIQUE"});
  ASSERT_FALSE(form.Validate().has_value());
  std::unique_ptr<TTableInfo> built = form.BuildStatements();
  // ExecuteStatements returns true once every statement has run.
  ASSERT_TRUE(form.Creator().ExecuteStatements());

  // The dictionary reads the catalogue over the same connection the executor wrote through.
  TPostgresDBDictionary dictionary;
  dictionary.SetConnection(db.get());
  std::unique_ptr<TTableInfo> info = dictionary.GetTableInfo("shop", "order_items");
  EXPECT_EQ(info->Columns, (TStringList{"order_id", "line", "sku", "qty", "added"}));
  EXPECT_EQ(NameListValue(info->ColumnTypes, "sku"), "character varying(30)");
  EXPECT_EQ(NameListValue(info->ColumnTypes, "qty"), "numeric(12,2)");
  EXPECT_EQ(NameListValue(info->PrimaryKeys, "order_id"), "-1");
  EXPECT_EQ(NameListValue(info->PrimaryKeys, "line"), "-1");
  // sku is not null only because of the one-column unique index ux_sku.
  EXPECT_EQ(NameListValue(info->NotNulls, "sku"), "-1") << "one-column unique index";
  EXPECT_EQ(NameListValue(info->NotNulls, "qty"), "0");
  EXPECT_EQ(NameListValue(info->Defaults, "sku"), "'n/a'::character varying");
  EXPECT_EQ(NameListValue(info->Defaults, "added"), "now()");
  // The index names gained the table suffix, so they are looked up as <name>_order_items.
  EXPECT_EQ(NameListValue(info->IndexTypes, "ux_sku_order_items"), "UNIQUE");
  EXPECT_EQ(NameListValue(info->IndexColumns, "ix_qty_order_items"), "qty,added");
  EXPECT_EQ(NameListValue(info->IndexColumns, "ix_key_order_items"), "")
      << "an index over a key column is not made";
  // The insert leaves sku and qty out, so the defaults are used: 'n/a', and '1' read as
  // numeric(12,2), which gives 1.00.
  EXPECT_EQ(test::Psql(test::PgTestDatabase(),
                       "insert into shop.order_items (order_id, line) values (1, 1) returning "
                       "sku || '|' || qty"),
            "n/a|1.00");

  // A failing index statement: the table stays, the error reaches the caller.
  TCreateTableController again(NewTableCreator("Postgres", &executor));
  again.Schema = "shop";
  again.TableName = "notes";
  TColumnRow note;
  note.Name = "note";
  note.DataType = "text";
  again.Columns.push_back(note);
  // The index names a column the table lacks, so the index statement fails after the create
  // statement has run.
  again.Indexes.push_back({"ix_missing", "nothere", "NON_UNIQUE"});
  again.BuildStatements();
  EXPECT_THROW(again.Creator().ExecuteStatements(), EDatabaseError);
  // to_regclass gives null for a missing relation, so "t" shows the table was kept.
  EXPECT_EQ(test::Psql(test::PgTestDatabase(), "select to_regclass('shop.notes') is not null"),
            "t");
}

}  // namespace
}  // namespace vod

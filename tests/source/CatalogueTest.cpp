/*
 * Tests the PostgreSQL catalogue reader and the SQL helper against schemas, tables and a view
 * whose names mix case or hold quotes and apostrophes. The fixture creates these objects once per
 * process, then points a TPostgresDBDictionary at the test connection. The tests check the lists
 * it reads, the column, key and index details, and the quoted names and statements it builds,
 * partly by running those statements on the server.
 */
#include <gtest/gtest.h>

#include "source/DBHelper.h"
#include "source/PostgresDBDictionary.h"
#include "source/SourceRegistration.h"
#include "source/UniConnection.h"
#include "source/types/TableStruct.h"
#include "support/PgTestSupport.h"

namespace vod::test {
namespace {

class CatalogueTest : public PgTest {
 protected:
  void SetUp() override {
    PgTest::SetUp();
    RegisterSourceClasses();
    // The static flag runs the schema script only in the first test of the process; the later
    // tests rely on those objects still being there.
    static bool created = false;
    if (!created) {
      RunSql(R"(
        create schema "Sales";
        create schema sales;
        create schema "it's ""odd""";
        create table "Sales"."Orders" (id int primary key, "Note" text);
        create table "Sales".lines (order_id int, line_no int, sku varchar(30), qty numeric(12,2),
                                    price numeric, code character(10), at timestamp,
                                    flag boolean not null default true,
                                    primary key (order_id, line_no));
        create unique index lines_sku_qty on "Sales".lines (sku, qty);
        create unique index lines_code on "Sales".lines (code);
        create index lines_at on "Sales".lines (at);
        create view "Sales"."Big Orders" as select * from "Sales"."Orders" where id > 10;
        create table sales.lower_only (a int);
        create table "it's ""odd"""."tab'le" (x int, "y""z" int);
      )");
      created = true;
    }
    // The dictionary is pointed at the connection again in every test, after the objects exist.
    dictionary.SetConnection(db.get());
  }
  TPostgresDBDictionary dictionary;
};

TEST_F(CatalogueTest, SchemasTablesAndViewsOfMixedCaseAndQuotedNames) {
  const TStringList schemas = dictionary.GetSchemas();
  for (const char* name : {"Sales", "sales", "it's \"odd\"", "public"})
    EXPECT_NE(std::find(schemas.begin(), schemas.end(), name), schemas.end()) << name;
  // Only a name that would change without quotes gets them: "Sales" is quoted, while "sales" is
  // left as it is.
  EXPECT_EQ(dictionary.NormalizeName("Sales"), "\"Sales\"");
  EXPECT_EQ(dictionary.NormalizeName("sales"), "sales");
  // Tables and views are listed apart, and "Sales" and "sales" are two schemas with different
  // tables.
  EXPECT_EQ(dictionary.GetTables("Sales"), (TStringList{"Orders", "lines"}));
  EXPECT_EQ(dictionary.GetViews("Sales"), TStringList{"Big Orders"});
  EXPECT_EQ(dictionary.GetTables("sales"), TStringList{"lower_only"});
  EXPECT_EQ(dictionary.GetTables("it's \"odd\""), TStringList{"tab'le"});
  // A crafted name is only ever a value.
  EXPECT_TRUE(dictionary.GetTables("x' or '1'='1").empty());
  EXPECT_EQ(dictionary.GetDefaultSchema(), "public");
  const TStringList databases = dictionary.GetDatabases();
  EXPECT_NE(std::find(databases.begin(), databases.end(), PgTestDatabase()), databases.end());
  EXPECT_TRUE(dictionary.SupportsSchemas());
  // The connection name is user@server:port:database.
  EXPECT_EQ(dictionary.GetConnectionName(), db->Username + "@" + db->Server + ":" +
                                                std::to_string(db->Port) + ":" + PgTestDatabase());
}

TEST_F(CatalogueTest, DeclaredTypesKeysAndIndexes) {
  // Types are given as declared; a numeric without precision or scale shows as "numeric(,)".
  EXPECT_EQ(dictionary.GetDBFieldTypes("Sales", "lines"),
            (TStringList{"order_id=integer", "line_no=integer", "sku=character varying(30)",
                         "qty=numeric(12,2)", "price=numeric(,)", "code=character",
                         "at=timestamp without time zone", "flag=boolean"}));
  EXPECT_EQ(dictionary.GetDBFieldTypes("it's \"odd\"", "tab'le"),
            (TStringList{"x=integer", "y\"z=integer"}));

  auto info = dictionary.GetTableInfo("Sales", "lines");
  EXPECT_EQ(info->Columns.size(), 8u);
  EXPECT_EQ(NameListValue(info->ColumnTypes, "qty"), "numeric(12,2)");
  // Flags are written as "-1" for true and "0" for false, and primary keys use the same "-1" form.
  EXPECT_EQ(NameListValue(info->NotNulls, "flag"), "-1");
  EXPECT_EQ(NameListValue(info->NotNulls, "sku"), "0");
  EXPECT_EQ(NameListValue(info->Defaults, "flag"), "true");
  EXPECT_EQ(info->PrimaryKeys, (TStringList{"order_id=-1", "line_no=-1"}));
  EXPECT_EQ(NameListValue(info->IndexColumns, "lines_pkey"), "");
  EXPECT_EQ(NameListValue(info->IndexColumns, "lines_sku_qty"), "sku,qty");
  EXPECT_EQ(NameListValue(info->IndexTypes, "lines_sku_qty"), "UNIQUE");
  EXPECT_EQ(NameListValue(info->IndexTypes, "lines_at"), "NON_UNIQUE");
  EXPECT_EQ(NameListValue(info->IndexTypes, "lines_code"), "UNIQUE");

  // Only single-column unique indexes count: the composite primary key and the two-column sku,qty
  // index of lines are left out, while the one-column key of Orders counts.
  EXPECT_EQ(dictionary.GetUniqueColumns("Sales", "lines"), TStringList{"code"});
  EXPECT_EQ(dictionary.GetUniqueColumns("Sales", "Orders"), TStringList{"id"});
  auto odd = dictionary.GetTableInfo("it's \"odd\"", "tab'le");
  EXPECT_EQ(odd->Columns, (TStringList{"x", "y\"z"}));
}

TEST_F(CatalogueTest, QualifiedNamesAndStatements) {
  TPostgresDBHelper helper;
  // Each part is trimmed and quoted; an empty schema leaves just the quoted table.
  EXPECT_EQ(helper.GetQualifiedName(" public ", " Order "), "\"public\".\"Order\"");
  EXPECT_EQ(helper.GetQualifiedName("", "Order"), "\"Order\"");
  EXPECT_EQ(helper.GetColumnList({"c1", "c2"}), "\"c1\",\"c2\"");
  // An embedded double quote is doubled.
  EXPECT_EQ(helper.QuoteName("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(helper.GetLimitSQL("select 1", 10), "select 1 limit 10");
  EXPECT_EQ(helper.GetTestSQL(), "select now()");
  // Inner double quotes are doubled, while the apostrophe stays as it is inside a quoted name.
  EXPECT_EQ(dictionary.GetSelectAllSQL("it's \"odd\"", "tab'le"),
            "select * from \"it's \"\"odd\"\"\".\"tab'le\"");
  // The generated statements run against the odd names.
  EXPECT_EQ(db->ExecuteScalar("select count(*) from (" +
                              dictionary.GetSelectAllSQL("it's \"odd\"", "tab'le") + ") a")
                .value_or(""),
            "0");
  // The drop statement quotes both parts even when they are lowercase.
  EXPECT_EQ(dictionary.GetDropTableSQL("sales", "lower_only"),
            "drop table \"sales\".\"lower_only\"");
}

TEST_F(CatalogueTest, DropTableDropsTheTableOfThatExactName) {
  // " x" and "x" are two tables: dropping the first must leave the second.
  RunSql("create table \" x\" (a int); create table \"x\" (a int)");
  db->Execute(dictionary.GetDropTableSQL("public", " x"));
  // to_regclass gives NULL for the dropped table, read back as nullopt, while "x" is still there.
  EXPECT_EQ(db->ExecuteScalar("select to_regclass('public.\" x\"')::text"), std::nullopt);
  EXPECT_EQ(db->ExecuteScalar("select to_regclass('public.x')::text"),
            std::optional<std::string>("x"));
}

}  // namespace
}  // namespace vod::test

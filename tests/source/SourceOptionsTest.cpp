/*
 * Tests the source option models that save, load and describe a table source, a query source or a
 * schema choice. The fixture installs the logged-on factory and the convert factory as the source
 * factories and creates the Shop schema once per process. Each test drives a model through
 * setters, SaveToFile and LoadFromFile, then AfterLoad, which makes column names and optional
 * sample rows available, and PrepareConvert, which readies the table structure and the data reader
 * that ReadAll drains.
 */
#include <gtest/gtest.h>

#include "app/base/IniFile.h"
#include "engine/contract/DataReader.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "source/QuerySourceOptions.h"
#include "source/SchemaChoiceOptions.h"
#include "source/SourceItemsOptions.h"
#include "source/SourceQueryOptions.h"
#include "source/SourceSchemaOptions.h"
#include "source/SourceTableOptions.h"
#include "source/TableSourceOptions.h"
#include "source/types/TableStruct.h"
#include "support/PgTestSupport.h"

namespace vod::test {
namespace {

class SourceOptionsTest : public PgTest {
 protected:
  void SetUp() override {
    PgTest::SetUp();
    factory = LoggedOnFactory();
    convert.Connection = &factory->GetConnection();
    // The option models find their factories through these globals, so they are set before any
    // model is used.
    SetSourceObjectFactory(factory.get());
    SetSourceConvertObjectFactory(&convert);
    static bool created = false;
    if (!created) {
      RunSql(R"(
        create schema "Shop";
        create table "Shop"."Order Lines" (id int primary key, "Sku" varchar(20), qty numeric(8,2));
        insert into "Shop"."Order Lines" select g, 'S' || g, g * 1.5 from generate_series(1, 12) g;
        create table "Shop".customers (id int, name text);
        insert into "Shop".customers values (1, 'Ann'), (2, 'Bob');
        create view "Shop".a_view as select 1 as one;
      )");
      created = true;
    }
  }
  void TearDown() override {
    // Cleared before factory.reset(), so the globals never point at a freed factory.
    SetSourceObjectFactory(nullptr);
    SetSourceConvertObjectFactory(nullptr);
    factory.reset();
    PgTest::TearDown();
  }
  // Reads every row the model's data reader delivers.
  static std::vector<TStringList> ReadAll(TSourceOptions& options) {
    // The model must have run PrepareConvert first; the reader is opened, drained and closed here.
    TDataReader& reader = options.DataReader();
    reader.Open();
    std::vector<TStringList> rows;
    for (; reader.HasNext(); reader.Next()) {
      TStringList row;
      for (int i = 0; i < reader.FieldCount(); ++i) row.emplace_back(reader.Value(i));
      rows.push_back(row);
    }
    reader.Close();
    return rows;
  }
  std::unique_ptr<TDBObjectFactory> factory;
  TDBConvertObjectFactory convert;
};

TEST_F(SourceOptionsTest, TableSourceSavesLoadsAndReadsChosenColumns) {
  const std::string file = Path("t.uld");
  {
    TTableSourceOptions options;
    EXPECT_EQ(options.Schema(), "public");  // the server's default schema
    options.SetSchema("Shop");
    options.SetItemName("Order Lines");
    // The names and their indexes in the table's column order (id 0, Sku 1, qty 2) are given in
    // the same chosen order.
    options.SelectedColumnNames = {"qty", "id"};
    options.SelectedColumnIndexes = {"2", "0"};
    options.SaveToFile(file, "Convert");
  }
  TIniFile ini(file);
  // The keys the Convert section holds after saving, in the order written.
  EXPECT_EQ(ini.ReadSection("Convert"), (TStringList{"Columns", "SelectedColumnNames", "MapColumns",
                                                     "SourceSchema", "ShowViews", "SourceTable"}));
  TTableSourceOptions loaded;
  loaded.WithSampleRows = true;  // as the wizard's data view asks
  loaded.LoadFromFile(file, "Convert");
  loaded.AfterLoad();
  // The schema's table list leaves the view out when views are not shown.
  EXPECT_EQ(loaded.SchemaOptions().Tables, (TStringList{"Order Lines", "customers"}));
  EXPECT_EQ(loaded.TableOptions().Schema, "Shop");
  EXPECT_EQ(loaded.SourceColumnNames, (TStringList{"id", "Sku", "qty"}));
  // The table has 12 rows, but only 10 are taken as samples.
  ASSERT_EQ(loaded.SampleRows.size(), 10u);
  EXPECT_EQ(loaded.SampleRows[0], (TStringList{"1", "S1", "1.50"}));

  loaded.PrepareConvert();
  const auto rows = ReadAll(loaded);
  ASSERT_EQ(rows.size(), 12u);
  // Row 2 in the chosen order: qty 2 * 1.5 = 3.00, then id 2.
  EXPECT_EQ(rows[1], (TStringList{"3.00", "2"}));
  EXPECT_EQ(loaded.TableStruct().GetFieldTypeNames(), (TStringList{"qty=ftBCD", "id=ftInteger"}));
  const std::string log = loaded.GetLogText();
  // The log lists the chosen columns' field types in chosen order and the server types of every
  // column in table order.
  EXPECT_NE(log.find("Source Field Type:\r\nqty=ftBCD\r\nid=ftInteger"), std::string::npos) << log;
  EXPECT_NE(log.find("Source Field DB Type:\r\nid=integer\r\nSku=character varying(20)\r\n"
                     "qty=numeric(8,2)"),
            std::string::npos)
      << log;
  EXPECT_EQ(loaded.GetSourceText(),
            "DB: " + factory->GetLogon().GetLogonName() + ", Table: Shop.Order Lines");
  EXPECT_EQ(loaded.ItemName, "Order Lines");

  TTableSourceOptions copy;
  copy.LoadFromFile(file, "Convert");
  EXPECT_TRUE(copy.SameAs(loaded));
  copy.SetItemName("customers");
  // SameAs compares the saved settings; changing the table name alone makes the two differ.
  EXPECT_FALSE(copy.SameAs(loaded));
}

TEST_F(SourceOptionsTest, TableSourceLegacyKeysAndMissingColumn) {
  // A legacy [Unload] section with Schema, Table and a quoted UnloadFields list.
  WriteFile(Path("old.uld"),
            "[Unload]\r\nSchema=Shop\r\nTable=customers\r\nUnloadFields=\"name\", id\r\n");
  TTableSourceOptions options;
  options.LoadFromFile(Path("old.uld"), "Unload");
  EXPECT_EQ(options.Schema(), "Shop");
  EXPECT_EQ(options.Table(), "customers");
  EXPECT_TRUE(options.UseOwnFieldList);
  EXPECT_EQ(options.GetSelectedColumnNames(), (TStringList{"name", "id"}));
  options.AfterLoad();
  // UseOwnFieldList makes the listed columns, in their listed order, the ones that are read.
  options.PrepareConvert();
  EXPECT_EQ(ReadAll(options)[1], (TStringList{"Bob", "2"}));
  options.SaveToFile(Path("new.uld"), "Convert");
  TIniFile ini(Path("new.uld"));
  EXPECT_EQ(ini.ReadString("Convert", "SourceSchema", ""), "Shop");
  EXPECT_EQ(ini.ReadString("Convert", "SourceTable", ""), "customers");
  // Saving writes only the current keys; the legacy field list key is dropped.
  EXPECT_FALSE(ini.ValueExists("Convert", "UnloadFields"));

  TTableSourceOptions gone;
  gone.SetSchema("Shop");
  gone.SetItemName("customers");
  gone.SelectedColumnNames = {"no_such_column"};
  // A chosen column missing from the table throws when the selection is applied to the structure.
  EXPECT_THROW(gone.ApplySelectionToStruct(), Exception);

  TSourceSchemaOptions schema;
  schema.Schema = "Shop";
  schema.ShowViews = true;
  schema.RefreshTables();
  // With ShowViews set, the view is listed after the tables.
  EXPECT_EQ(schema.Tables, (TStringList{"Order Lines", "customers", "a_view"}));
}

TEST_F(SourceOptionsTest, QuerySourceTextAndRows) {
  TQuerySourceOptions options;
  // A query source defaults its item name and caption to "Data".
  EXPECT_EQ(options.ItemName, "Data");
  EXPECT_EQ(options.ItemCaption, "Data");
  options.SetSql("select name,\r\n       id\r\nfrom \"Shop\".customers order by id;");
  options.SaveToFile(Path("q.ulq"), "Convert");
  TIniFile ini(Path("q.ulq"));
  // Line breaks are stored as {<br>} so the SQL fits on one INI line.
  EXPECT_EQ(ini.ReadString("Convert", "Sql", ""),
            "select name,{<br>}       id{<br>}from \"Shop\".customers order by id;");
  TQuerySourceOptions loaded;
  loaded.WithSampleRows = true;
  loaded.LoadFromFile(Path("q.ulq"), "Convert");
  EXPECT_EQ(loaded.Sql(), options.Sql());
  EXPECT_TRUE(loaded.SameAs(options));
  loaded.AfterLoad();
  EXPECT_EQ(loaded.SourceColumnNames, (TStringList{"name", "id"}));
  EXPECT_EQ(loaded.SampleRows.size(), 2u);
  loaded.PrepareConvert();
  EXPECT_EQ(ReadAll(loaded), (std::vector<TStringList>{{"Ann", "1"}, {"Bob", "2"}}));
  EXPECT_EQ(loaded.TableStruct().GetFieldTypeNames(), (TStringList{"name=ftMemo", "id=ftInteger"}));

  // QueryStatement trims blanks and drops only one trailing semicolon, so "select 1;;" keeps one.
  EXPECT_EQ(QueryStatement("  select 1;  "), "select 1");
  EXPECT_EQ(QueryStatement("select 1;;"), "select 1;");
  TQuerySourceOptions text;
  // 84 characters are shown whole; from 85 on, the text is cut to 80 characters plus " ...".
  text.SetSql(std::string(84, 'x'));
  EXPECT_EQ(text.GetSourceText(), std::string(84, 'x'));
  text.SetSql(std::string(85, 'y'));
  EXPECT_EQ(text.GetSourceText(), std::string(80, 'y') + " ...");
  // A bare line feed must not break the INI line either.
  text.SetSql("select 1\nunion select 2");
  text.SaveToFile(Path("lf.ulq"), "Convert");
  TQuerySourceOptions lf;
  lf.LoadFromFile(Path("lf.ulq"), "Convert");
  // The bare LF comes back as CR LF, and SameAs still counts the two as equal.
  EXPECT_EQ(lf.Sql(), "select 1\r\nunion select 2");
  EXPECT_TRUE(lf.SameAs(text));
}

TEST_F(SourceOptionsTest, QueryColumnSubsetIsTheStructuresListOfColumnsInUse) {
  // Two of the query's three columns, in another order: what the reader delivers is what the
  // structure names, so that a writer without field names of its own names the values rightly.
  TQuerySourceOptions options;
  options.SetSql("select id, name, 'x' as extra from \"Shop\".customers order by id");
  options.SelectedColumnNames = {"name", "id"};
  options.SelectedColumnIndexes = {"1", "0"};
  options.AfterLoad();
  options.PrepareConvert();
  // Fields holds the chosen columns in chosen order, while FieldNames keeps all three result
  // columns.
  EXPECT_EQ(options.TableStruct().Fields, (TStringList{"name", "id"}));
  EXPECT_EQ(options.TableStruct().FieldNames, (TStringList{"id", "name", "extra"}));
  EXPECT_EQ(ReadAll(options), (std::vector<TStringList>{{"Ann", "1"}, {"Bob", "2"}}));
}

TEST_F(SourceOptionsTest, LoadingAndPreparingAQueryDescribeItWithoutRunningIt) {
  // Every run of the statement calls the sequence once per row: what the source options do
  // before the rows are read must not run it at all, however the statement is given.
  RunSql("create sequence if not exists q_runs");
  // Reads how often nextval ran; a sequence never called yields 0 instead of its start value.
  const auto calls = [&] {
    return StrToInt64(*factory->GetConnection().ExecuteScalar(
        "select case when is_called then last_value else 0 end from q_runs"));
  };
  const std::string select = "select nextval('q_runs') as run, name from \"Shop\".customers";
  struct Case {
    const char* name;
    std::string sql;
  };
  const Case cases[] = {
      {"one statement", select + ";"},
      {"a script whose last statement reads what the first made",
       "create temp table q_made as select 1 as one;\r\n" + select + " cross join q_made"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t before = calls();
    TQuerySourceOptions options;
    options.SetSql(c.sql);
    options.AfterLoad();
    options.PrepareConvert();
    EXPECT_EQ(options.SourceColumnNames, (TStringList{"run", "name"}));
    EXPECT_EQ(options.TableStruct().GetFieldTypeNames(),
              (TStringList{"run=ftLargeint", "name=ftMemo"}));
    // The counter is unchanged, so loading and preparing described the statement without executing
    // it.
    EXPECT_EQ(calls(), before) << "the statement ran before its rows were read";
    EXPECT_TRUE(options.SampleRows.empty());
    // Nothing the script made outlives the description.
    EXPECT_FALSE(factory->GetConnection().ExecuteScalar("select to_regclass('q_made')::text"));
  }
}

TEST_F(SourceOptionsTest, SchemaChoicePointsTableSourceAtEachItem) {
  TSchemaChoiceOptions choice;
  choice.SchemaOptions().Schema = "Shop";
  // The third name holds quotes to test quoting in the saved list.
  choice.ItemsOptions().Items = {"Order Lines", "customers", "say \"hi\""};
  choice.SaveToFile(Path("s.uls"), "Convert");
  // The items are saved as one quoted, comma-separated value: names with blanks or quotes are
  // quoted, inner quotes are doubled, and the whole list is quoted once more.
  EXPECT_NE(ReadFile(Path("s.uls"))
                .find("SelectedItems=\"\"Order Lines\",customers,\"say \"\"hi\"\"\"\""),
            std::string::npos)
      << ReadFile(Path("s.uls"));
  TSchemaChoiceOptions loaded;
  loaded.LoadFromFile(Path("s.uls"), "Convert");
  loaded.AfterLoad();
  EXPECT_TRUE(loaded.SameAs(choice));
  EXPECT_EQ(loaded.ChosenCount(), 3);
  EXPECT_EQ(loaded.FirstItemName(), "Order Lines");
  // The match ignores case: "CUSTOMERS" finds index 1.
  EXPECT_EQ(loaded.IndexOfItem("CUSTOMERS"), 1);
  EXPECT_EQ(loaded.GetDescription(), "Shop");

  TTableSourceOptions table;
  // PointAt sets the table source's schema, table and caption from the item at that index.
  loaded.PointAt(table, 1);
  EXPECT_EQ(table.Schema(), "Shop");
  EXPECT_EQ(table.TableOptions().Schema, "Shop");
  EXPECT_EQ(table.Table(), "customers");
  EXPECT_EQ(table.ItemCaption, "customers");
  table.PrepareConvert();
  EXPECT_EQ(ReadAll(table).size(), 2u);

  // Of the TableMaps entries, only the one flagged 1 (Orders) is kept; the one flagged 0 is
  // dropped.
  WriteFile(Path("maps.uls"), "[Convert]\r\nTableMaps=1#Orders|0#Lines\r\n");
  TSourceItemsOptions items;
  items.LoadFromFile(Path("maps.uls"), "Convert");
  EXPECT_EQ(items.Items, TStringList{"Orders"});
  // Blanks and commas both separate outside quotes, and a blank before a comma does not yield an
  // empty item.
  EXPECT_EQ(FromDelimitedText("a b,\"c,d\" ,e"), (TStringList{"a", "b", "c,d", "e"}));
  // "True" and "-1" count as chosen flags here, while "no" does not.
  EXPECT_EQ(FromTableMaps("True;x|-1;y|no;z"), (TStringList{"x", "y"}));

  loaded.SchemaOptions().Schema.clear();
  // With no schema set, the description falls back to the test database's name.
  EXPECT_EQ(loaded.GetDescription(), PgTestDatabase());
}

}  // namespace
}  // namespace vod::test

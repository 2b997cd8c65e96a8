/*
 * Tests how a session maps several source items to destinations: many tables into one collection,
 * and pairs of tables and collections. After ConfigOne(k) the session's current source and
 * destination options describe item k, so every read of those options must follow that call. The
 * fixture's Run hands the session and an outputer to the engine's executor and returns the run's
 * log. Documents flattens the in-memory collections the run wrote, so whole conversions can be
 * compared as text.
 */
#include <gtest/gtest.h>

#include "SessionTestFixture.h"
#include "app/base/Exception.h"
#include "engine/ConvertItem.h"
#include "engine/ConvertSessionExecutor.h"
#include "engine/LogConvertOutputer.h"
#include "session/DestSetOptions.h"
#include "session/ItemMapOptions.h"
#include "session/SourceSetOptions.h"

namespace vod::test {
namespace {

class ItemMapTest : public SessionTest {
 protected:
  // The reference dynamic_cast throws std::bad_cast if the session's current options are not the
  // test type.
  TTestTableSourceOptions& TableSource(TConvertSession& session) {
    return dynamic_cast<TTestTableSourceOptions&>(session.CurrentSourceOptions());
  }
  TTestCollectionDestOptions& Collection(TConvertSession& session) {
    return dynamic_cast<TTestCollectionDestOptions&>(session.CurrentDestOptions());
  }
  // Runs the session with the engine's executor; returns the lines of the run's log file.
  std::string Run(TConvertSession& session) {
    const std::string log = Path("run.log");
    auto executor = factory_->CreateExecutor();
    auto outputer = factory_->CreateOutputer(session.FileName, log);
    // The executor needs both the session and the outputer before Execute. EXPECT rather than
    // ASSERT lets the log still be read and returned after a failed run.
    executor->SetSession(&session);
    executor->SetOutputer(outputer.get());
    EXPECT_TRUE(executor->Execute());
    return ReadFile(log);
  }
  // The documents of a collection, one text per document: name=value pairs joined by ",".
  static TStringList Documents(const std::string& collection) {
    TStringList texts;
    for (const TMemDocument& doc : MemCollections()[collection].Documents) {
      std::string text;
      // Fields keep their document order, e.g. {{"id","1"},{"name","Ada"}} gives "id=1,name=Ada".
      for (const auto& [name, value] : doc) text += (text.empty() ? "" : ",") + name + "=" + value;
      texts.push_back(text);
    }
    return texts;
  }
};

// Three tables go into the single collection "orders". Only item 0 is marked first and only item 2
// last, while the column selection is the same for each item.
TEST_F(ItemMapTest, ManyToOneMarksFirstAndLastItemAndKeepsTheSelection) {
  auto session = factory_->CreateSession(CopyFixture("orders.uls"));
  ASSERT_EQ(session->ItemCount(), 3);
  const char* tables[] = {"orders_2021", "orders_2022", "orders_2023"};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    session->ConfigOne(k);
    const TTestCollectionDestOptions& dest = Collection(*session);
    EXPECT_TRUE(dest.MultiItem);
    EXPECT_EQ(dest.FirstItem, k == 0);
    EXPECT_EQ(dest.LastItem, k == 2);
    EXPECT_EQ(TableSource(*session).Table, tables[k]);
    EXPECT_EQ(TableSource(*session).SelectedColumnNames, (TStringList{"id", "total"}));
    EXPECT_EQ(session->GetCurrentSourceItemText(), tables[k]);
    EXPECT_EQ(session->GetCurrentDestItemText(), "orders");
  }
  // The convert item is filled for the executor.
  const TConvertItemBase& item = session->ConvertItem();
  EXPECT_TRUE(item.MultiItem);
  EXPECT_EQ(item.ConvertTypeOptions, &session->TypeOptions());
  EXPECT_EQ(item.SourceOptions, &session->CurrentSourceOptions());
  EXPECT_EQ(item.DestOptions, &session->CurrentDestOptions());
  EXPECT_EQ(item.RowsSelectOptions, &session->RowsSelectOptions());
  EXPECT_EQ(item.MiscOptions, &session->MiscOptions());
  EXPECT_TRUE(session->CanConvertCurrent());
}

TEST_F(ItemMapTest, ManyToManyConfiguresEachIncludedPair) {
  // The collection exists before the session loads, which is what lets item 0 take its stored
  // field map instead of being created.
  MemCollections()["clients"].Documents = {{{"id", "0"}}};
  auto session = factory_->CreateSession(CopyFixture("shop.ula"));
  auto& map = dynamic_cast<TNToNItemMapOptions&>(session->ItemMapOptions());

  // An existing collection takes the stored field map of its table.
  session->ConfigOne(0);
  EXPECT_EQ(TableSource(*session).Table, "customers");
  EXPECT_EQ(Collection(*session).Collection, "clients");
  EXPECT_EQ(Collection(*session).LoadType, "Replace");
  EXPECT_EQ(Collection(*session).CollectionFields, (TStringList{"id"}));
  EXPECT_EQ(TableSource(*session).SelectedColumnNames, (TStringList{"id", "name"}));
  EXPECT_EQ(Collection(*session).DestFieldNames, (TStringList{"id", "full_name"}));

  // "To Be Created" converts into a collection named like the table, all columns.
  session->ConfigOne(1);
  EXPECT_EQ(Collection(*session).Collection, "order lines");
  EXPECT_EQ(TableSource(*session).SelectedColumnNames, (TStringList{"order_id", "product", "qty"}));
  auto& destColumns = dynamic_cast<TTestCollectionItemMapDestColumnOptions&>(map.DestColumns());
  // Each column entry reads selected;source column;destination field;date format;key, joined by
  // "|". Here all three columns are selected under their own names, with no date format and no
  // key.
  EXPECT_EQ(NameValueOf(destColumns.FieldsMaps, "order lines"),
            "-1;order_id;order_id;;0|-1;product;product;;0|-1;qty;qty;;0");

  // A "/" in the destination name becomes "_".
  session->ConfigOne(2);
  EXPECT_EQ(TableSource(*session).Table, "sales/2023");
  EXPECT_EQ(Collection(*session).Collection, "sales_2023");

  // With the middle pair left out, item 1 is the pair stored at position 2.
  map.Items[1].Included = false;
  EXPECT_EQ(session->ItemCount(), 2);
  EXPECT_EQ(map.GetOriginIndex(1), 2);
  session->ConfigOne(1);
  EXPECT_EQ(TableSource(*session).Table, "sales/2023");
  try {
    session->ConfigOne(2);
    FAIL() << "no third included item";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TNToNItemMapOptions.GetOriginIndex(2)");
  }
}

TEST_F(ItemMapTest, ManyToManyWithoutColumnMapConvertsAllColumnsOfEachTable) {
  // A file without "MapColumns=" leaves the per-table options at their defaults.
  const std::string path = Path("nomap.ula");
  // CollectionMaps lists three entries, and the one with flag 0 is dropped at load.
  // SelectedColumnNames=name is given without MapColumns, yet the selection below stays empty, so
  // each table converts all of its columns.
  WriteFile(path,
            "[Convert]\r\nConvertType=TableSetToMongoCollectionSet\r\nSourceType=TableSet\r\n"
            "DestType=MongoCollectionSet\r\nSourceSchema=public\r\nSelectedItems=customers,"
            "orders_2021\r\nColumns=2\r\nSelectedColumnNames=name\r\nLoadType=Append\r\n"
            "CollectionMaps=-1;customers;customers|0;skipped;x|-1;orders_2021;To Be Created\r\n");
  auto session = factory_->CreateSession(path);
  EXPECT_TRUE(TableSource(*session).SelectedColumnNames.empty());
  auto& map = dynamic_cast<TNToNItemMapOptions&>(session->ItemMapOptions());
  ASSERT_EQ(map.Items.size(), 2u);  // entries with the flag 0 are dropped
  EXPECT_EQ(session->ItemCount(), 2);
  Run(*session);
  EXPECT_EQ(Documents("customers").size(), 3u);
  EXPECT_EQ(Documents("customers")[0], "id=1,name=Ada,email=ada@example.org");
  EXPECT_EQ(Documents("orders_2021"), (TStringList{"id=10,customer=1,total=5.50"}));
  // Converted records each item as it was run, in order, by its source text.
  auto& choice = dynamic_cast<TTestSchemaChoiceOptions&>(
      dynamic_cast<TNItemSourceSetOptions&>(session->SourceSetOptions()).Choice());
  // The executor names the items by their source texts.
  EXPECT_EQ(choice.Converted, (TStringList{"DB: test, Table: public.customers",
                                           "DB: test, Table: public.orders_2021"}));
}

TEST_F(ItemMapTest, SessionsOfAllFourKindsRunThroughTheEngine) {
  // The pre-filled document with id=0 is gone after the run below, since "clients" holds only the
  // three converted rows.
  MemCollections()["clients"].Documents = {{{"id", "0"}}};

  auto table = factory_->CreateSession(CopyFixture("customers.uld"));
  const std::string log = Run(*table);
  EXPECT_EQ(Documents("customers"), (TStringList{"id=1,name=Ada,email=ada@example.org",
                                                 "id=2,name=Brian,email=brian@example.org",
                                                 "id=3,name=Chen,email=chen@example.org"}));
  EXPECT_NE(log.find("Total Convert Records: 3"), std::string::npos);

  // Columns name|id into full_name|customer_id; skip one row, take one.
  auto query = factory_->CreateSession(CopyFixture("names.ulq"));
  Run(*query);
  EXPECT_EQ(Documents("customer_names"), (TStringList{"full_name=Brian,customer_id=2"}));

  // The first table converts its chosen columns; the later ones all their columns.
  auto similar = factory_->CreateSession(CopyFixture("orders.uls"));
  Run(*similar);
  // The first table converts only its chosen columns under their mapped names, so its document has
  // two fields, while the later tables keep all their columns and names.
  EXPECT_EQ(Documents("orders"),
            (TStringList{"order_id=10,amount=5.50", "id=20,customer=2,total=7.25",
                         "id=21,customer=3,total=1.00", "id=30,customer=1,total=9.99"}));

  auto many = factory_->CreateSession(CopyFixture("shop.ula"));
  const std::string manyLog = Run(*many);
  EXPECT_EQ(Documents("clients"),
            (TStringList{"id=1,full_name=Ada", "id=2,full_name=Brian", "id=3,full_name=Chen"}));
  EXPECT_EQ(Documents("order lines"), (TStringList{"order_id=10,product=tea,qty=2"}));
  EXPECT_EQ(Documents("sales_2023"),
            (TStringList{"region=north,amount=100", "region=south,amount=80"}));
  // 6 records is the sum of the three pairs: 3 clients, 1 order line and 2 sales rows.
  EXPECT_NE(manyLog.find("Total Convert Records: 6"), std::string::npos);
  EXPECT_NE(manyLog.find("Succeeded 3 tables"), std::string::npos);
}

}  // namespace
}  // namespace vod::test

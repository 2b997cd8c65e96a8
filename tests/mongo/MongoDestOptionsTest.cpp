// The destination option models: their keys in small session files, comparisons, and what they
// read from the target's catalogue (FerretDB without authentication).
#include <gtest/gtest.h>

#include "MongoWriterTestSupport.h"
#include "app/base/IniFile.h"
#include "mongo/MongoCollectionDestOptions.h"
#include "mongo/MongoCollectionItemMapDestColumnOptions.h"
#include "mongo/MongoCollectionsContainOptions.h"
#include "mongo/MongoWriter.h"
#include "session/ItemMapItem.h"

namespace vod::test {
namespace {

class MongoDestOptionsTest : public MongoTargetTest {
 protected:
  // The keys of section "Convert" in file order.
  TStringList Keys(const std::string& file) { return OpenIniFile(file)->ReadSection("Convert"); }
  std::string Value(const std::string& file, const std::string& key) {
    return OpenIniFile(file)->ReadString("Convert", key, "<missing>");
  }
};

TEST_F(MongoDestOptionsTest, CollectionOptionsWriteTheirKeysInOrderAndReadThemBack) {
  TMongoCollectionDestOptions saved;
  saved.Collection = "customers";
  saved.LoadType = "Replace";
  for (const char* f : {"id", "name", "e/mail"}) saved.AddField({f, "", "", false});
  const std::string file = Path("one.uld");
  WriteFile(file, "[Convert]\r\nConvertType=TableToMongoCollection\r\n");
  saved.SaveToFile(file, "Convert");
  EXPECT_EQ(Keys(file), (TStringList{"ConvertType", "Collection", "LoadType", "DestFields",
                                     "NumericType", "TextContentTyping"}));
  EXPECT_EQ(Value(file, "DestFields"), "id|name|e/mail");
  EXPECT_EQ(Value(file, "NumericType"), "Double");
  EXPECT_EQ(Value(file, "TextContentTyping"), "0");

  TMongoCollectionDestOptions loaded;
  loaded.LoadFromFile(file, "Convert");
  EXPECT_EQ(loaded.Collection, "customers");
  EXPECT_EQ(loaded.LoadType, "Replace");
  EXPECT_EQ(loaded.DestFieldNames, (TStringList{"id", "name", "e/mail"}));
  EXPECT_TRUE(loaded.DateFormats.empty());
  EXPECT_TRUE(loaded.SameAs(saved));

  // Loading a file without the keys empties the options.
  WriteFile(file, "[Convert]\r\n");
  loaded.LoadFromFile(file, "Convert");
  EXPECT_EQ(loaded.Collection, "");
  EXPECT_TRUE(loaded.DestFieldNames.empty());
  EXPECT_EQ(loaded.ValueOptions, TValueOptions{});

  // The value options, written and read back; an unknown numeric type fails the load.
  struct Case {
    const char* lines;
    TNumericType numeric;
    bool byContent;
  };
  for (const Case& c :
       {Case{"NumericType=decimal128\r\nTextContentTyping=1\r\n", TNumericType::Decimal128, true},
        Case{"NumericType=String\r\n", TNumericType::String, false},
        Case{"NumericType=\r\nTextContentTyping=0\r\n", TNumericType::Double, false}}) {
    SCOPED_TRACE(c.lines);
    WriteFile(file, std::string("[Convert]\r\n") + c.lines);
    loaded.LoadFromFile(file, "Convert");
    EXPECT_EQ(loaded.ValueOptions.Numeric, c.numeric);
    EXPECT_EQ(loaded.ValueOptions.TextByContent, c.byContent);
    loaded.SaveToFile(Path("again.uld"), "Convert");
    TMongoCollectionDestOptions again;
    again.LoadFromFile(Path("again.uld"), "Convert");
    EXPECT_TRUE(again.SameAs(loaded));
  }
  WriteFile(file, "[Convert]\r\nNumericType=Decimal\r\n");
  try {
    loaded.LoadFromFile(file, "Convert");
    FAIL() << "an unknown numeric type must fail the load";
  } catch (const EConvertError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Unknown NumericType \"Decimal\" in section Convert: it is Double, Decimal128 or "
              "String");
  }
}

TEST_F(MongoDestOptionsTest, CollectionOptionsCompareNameAndLoadTypeExactlyAndTheirFields) {
  const auto make = [](const std::string& collection, const std::string& loadType,
                       const TStringList& fields) {
    auto options = std::make_unique<TMongoCollectionDestOptions>();
    options->Collection = collection;
    options->LoadType = loadType;
    for (const std::string& f : fields) options->AddField({f, "", "", false});
    return options;
  };
  const auto base = make("c", "Append", {"a", "b"});
  EXPECT_TRUE(base->SameAs(*make("c", "Append", {"a", "b"})));
  EXPECT_FALSE(base->SameAs(*make("C", "Append", {"a", "b"})));
  EXPECT_FALSE(base->SameAs(*make("c", "append", {"a", "b"})));
  EXPECT_FALSE(base->SameAs(*make("c", "Append", {"b", "a"})));
  EXPECT_EQ(base->GetDescription(), "Collection: c");
  EXPECT_EQ(base->GetItemText(), "c");
  EXPECT_TRUE(base->NeedsRefreshAfterFirst());
}

TEST_F(MongoDestOptionsTest, CollectionOptionsReadTheCollectionsFieldsAndPrepareTheirWriter) {
  Command(R"({insert: "people", documents: [{_id: 1, name: "Ann", age: 30}, {_id: 2, x: 1}]})");
  TMongoCollectionDestOptions options;
  options.Collection = "people";
  options.LoadType = "Append";
  for (const char* f : {"name", "home/town"}) options.AddField({f, "", "", false});
  options.PrepareConvert();
  EXPECT_EQ(options.CollectionFields, (TStringList{"_id", "name", "age"}));
  TMongoWriter& writer = options.Writer();
  EXPECT_EQ(writer.Collection, "people");
  EXPECT_EQ(writer.LoadType, "Append");
  EXPECT_EQ(writer.FieldNames(), (TStringList{"name", "home_town"}));
  EXPECT_EQ(writer.Connection, &factory_.GetConnection());

  // Later tables of a many-to-one run take their own columns.
  options.RefreshAfterNTo1First({"id", "title"});
  EXPECT_EQ(options.DestFieldNames, (TStringList{"id", "title"}));
  EXPECT_EQ(writer.FieldNames(), (TStringList{"id", "title"}));

  options.Collection = "nowhere";
  options.AfterLoad();
  EXPECT_TRUE(options.CollectionFields.empty());
}

TEST_F(MongoDestOptionsTest, CollectionSetNamesEachItemsCollectionAndKnowsWhichExist) {
  Command(R"({insert: "Orders", documents: [{_id: 1, total: 2}]})");
  const std::string file = Path("set.ula");
  WriteFile(file, "[Convert]\r\nLoadType=Replace\r\nNumericType=String\r\n");
  TMongoCollectionsContainOptions contain;
  contain.LoadFromFile(file, "Convert");
  contain.AfterLoad();
  EXPECT_EQ(contain.LoadType, "Replace");
  EXPECT_EQ(contain.CollectionNames, TStringList{"Orders"});
  EXPECT_FALSE(contain.IsNewItem("orders")) << "compared without regard to case";
  EXPECT_TRUE(contain.IsNewItem("order"));
  EXPECT_EQ(contain.GetDescription(), database_);

  TMongoCollectionDestOptions dest;
  dest.AddField({"stale", "", "", false});
  contain.ConfigureDestOptions(dest, TReferableItems{"sales/2021\\Orders"});
  EXPECT_EQ(dest.Collection, "sales_2021_Orders");
  EXPECT_EQ(dest.LoadType, "Replace");
  EXPECT_EQ(dest.ValueOptions.Numeric, TNumericType::String) << "every collection stores alike";
  EXPECT_TRUE(dest.DestFieldNames.empty());
  contain.ConfigureDestOptions(dest, TReferableItems{"Orders"});
  EXPECT_EQ(dest.CollectionFields, (TStringList{"_id", "total"}));

  const std::string out = Path("out.ula");
  contain.SaveToFile(out, "Convert");
  EXPECT_EQ(Keys(out), (TStringList{"LoadType", "NumericType", "TextContentTyping"}));
  TMongoCollectionsContainOptions other;
  other.LoadType = "Replace";
  EXPECT_FALSE(contain.SameAs(other));
  other.ValueOptions.Numeric = TNumericType::String;
  EXPECT_TRUE(contain.SameAs(other));
  other.LoadType = "Append";
  EXPECT_FALSE(contain.SameAs(other));
}

TEST_F(MongoDestOptionsTest, CollectionMapsKeepIncludedTablesAndFieldMapsSurviveTheirQuotes) {
  const std::string file = Path("maps.ula");
  WriteFile(file,
            "[Convert]\r\n"
            "CollectionMaps=-1;customers;To Be Created|0;orders;orders|1;items;goods|true;a.b;a\r\n"
            "FieldsMaps=customers=-1;id;id;;0|-1;name;name;;0,\"a b=-1;x y;x y;;0\"\r\n");
  TItemMapItems items;
  TMongoCollectionItemMapDestColumnOptions maps;
  maps.SetItems(&items);
  maps.LoadFromFile(file, "Convert");
  EXPECT_EQ(items, (TItemMapItems{{true, "customers", "To Be Created"},
                                  {true, "items", "goods"},
                                  {true, "a.b", "a"}}));
  EXPECT_EQ(maps.FieldsMaps,
            (TStringList{"customers=-1;id;id;;0|-1;name;name;;0", "a b=-1;x y;x y;;0"}));
  EXPECT_EQ(maps.GetDestName(1), "goods");
  EXPECT_THROW(maps.GetDestName(3), Exception);

  // Entries holding commas and double quotes come back as they were saved.
  maps.FieldsMaps.push_back("odd, \"name\"=-1;c,d;c,d;;0");
  const std::string out = Path("out.ula");
  maps.SaveToFile(out, "Convert");
  EXPECT_EQ(Keys(out), (TStringList{"CollectionMaps", "FieldsMaps"}));
  EXPECT_EQ(Value(out, "CollectionMaps"), "-1;customers;To Be Created|-1;items;goods|-1;a.b;a");
  TItemMapItems again;
  TMongoCollectionItemMapDestColumnOptions reloaded;
  reloaded.SetItems(&again);
  reloaded.LoadFromFile(out, "Convert");
  EXPECT_EQ(reloaded.FieldsMaps, maps.FieldsMaps);
  EXPECT_EQ(again, items);
  EXPECT_TRUE(reloaded.SameAs(maps));
  reloaded.FieldsMaps.pop_back();
  EXPECT_FALSE(reloaded.SameAs(maps));
}

TEST(MatchCollectionTest, StripsThePathAndTheLastDottedPart) {
  const TStringList collections = {"a", "orders", "x.y", "sales"};
  struct Case {
    const char* source;
    const char* collection;
  };
  const Case cases[] = {{"a.b", "a"},
                        {"orders", "orders"},
                        {"x.y.z", "x.y"},
                        {"db\\sales.csv", "sales"},
                        {"c:sales", "sales"},
                        {"Orders", "To Be Created"},
                        {"customers", "To Be Created"}};
  for (const Case& c : cases) EXPECT_EQ(MatchCollection(c.source, collections), c.collection);
}

TEST(SplitFieldsMapsTest, ReadsPlainAndQuotedEntries) {
  struct Case {
    const char* text;
    TStringList entries;
  };
  const Case cases[] = {
      {"", {}},
      {"a=1,b=2", {"a=1", "b=2"}},
      {"\"a b=1\",c", {"a b=1", "c"}},
      {"\"x,y=\"\"q\"\"\",z", {"x,y=\"q\"", "z"}},
      {"a\"b,c,", {"ab", "c", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitFieldsMaps(c.text), c.entries) << c.text;
}

}  // namespace
}  // namespace vod::test

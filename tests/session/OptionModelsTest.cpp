#include <gtest/gtest.h>

#include "SessionTestFixture.h"
#include "app/base/Exception.h"
#include "app/base/IniFile.h"
#include "engine/contract/FilterDataReader.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/DelimitedText.h"
#include "session/FieldsMapStringTranslator.h"
#include "source/types/TableStruct.h"

namespace vod::test {
namespace {

// Reads every row of the reader as one text per row, values joined by ",".
TStringList ReadAll(TDataReader& reader) {
  TStringList rows;
  reader.Open();
  for (; reader.HasNext(); reader.Next()) {
    std::string row;
    for (int i = 0; i < reader.FieldCount(); ++i) {
      if (i > 0) row += ",";
      row += std::string(reader.FilteredValue(i));
    }
    rows.push_back(row);
  }
  reader.Close();
  return rows;
}

class OptionModelsTest : public SessionTest {
 protected:
  // A table source pointed at table, with its keys loaded from the given "Convert" lines.
  // With preview, the structure refresh reads sample rows too, as for the wizard's data view.
  std::unique_ptr<TTestTableSourceOptions> LoadTable(const std::string& table,
                                                     const std::string& lines,
                                                     bool preview = true) {
    const std::string file = Path("source.ini");
    WriteFile(file, "[Convert]\r\nSourceTable=" + table + "\r\n" + lines);
    auto source = std::make_unique<TTestTableSourceOptions>();
    source->WithSampleRows = preview;
    source->LoadFromFile(file, "Convert");
    source->AfterLoad();
    return source;
  }
};

TEST_F(OptionModelsTest, SelectionPositionsAreOneBasedInTheFile) {
  auto source = LoadTable("customers", "Columns=3|1\r\nSelectedColumnNames=email|id\r\n");
  EXPECT_EQ(source->SelectedColumnIndexes, (TStringList{"2", "0"}));
  EXPECT_EQ(source->SelectedColumnNames, (TStringList{"email", "id"}));
  EXPECT_FALSE(source->MapColumns);
  EXPECT_EQ(source->SourceColumnNames, (TStringList{"id", "name", "email"}));

  const std::string out = Path("out.ini");
  source->MapColumns = true;
  source->SaveToFile(out, "Convert");
  auto ini = OpenIniFile(out);
  EXPECT_EQ(ini->ReadString("Convert", "Columns", "?"), "3|1");
  EXPECT_EQ(ini->ReadString("Convert", "SelectedColumnNames", "?"), "email|id");
  EXPECT_EQ(ini->ReadString("Convert", "MapColumns", "?"), "1");

  TTestTableSourceOptions reloaded;
  reloaded.LoadFromFile(out, "Convert");
  EXPECT_TRUE(reloaded.SameAs(*source));
  reloaded.SelectedColumnNames[0] = "EMAIL";
  EXPECT_FALSE(reloaded.SameAs(*source));

  // An empty selection is written as empty values and read back as an empty selection.
  source->ClearSelection();
  source->SaveToFile(out, "Convert");
  EXPECT_EQ(OpenIniFile(out)->ReadString("Convert", "Columns", "?"), "");
  reloaded.LoadFromFile(out, "Convert");
  EXPECT_TRUE(reloaded.SelectedColumnIndexes.empty());
  EXPECT_TRUE(reloaded.SelectedColumnNames.empty());
}

TEST_F(OptionModelsTest, MissingKeysKeepTheSelectionAndMalformedPositionsFail) {
  auto source = std::make_unique<TTestTableSourceOptions>();
  source->AddSelectedColumn(1, "name");
  const std::string file = Path("keys.ini");
  WriteFile(file, "[Convert]\r\nMapColumns=-1\r\n");
  source->LoadFromFile(file, "Convert");
  EXPECT_EQ(source->SelectedColumnIndexes, (TStringList{"1"}));
  EXPECT_EQ(source->SelectedColumnNames, (TStringList{"name"}));
  EXPECT_TRUE(source->MapColumns);  // any non-zero integer is true

  WriteFile(file, "[Convert]\r\nColumns=1|x\r\n");
  try {
    source->LoadFromFile(file, "Convert");
    FAIL() << "a malformed position must fail the load";
  } catch (const EConvertError& e) {
    EXPECT_EQ(std::string(e.what()), "'x' is not a valid integer value");
  }
}

TEST_F(OptionModelsTest, StructureRefreshReadsNamesAndAtMostTenSampleRows) {
  TMemTable big{{"n", "square"}, {}};
  for (int i = 1; i <= 25; ++i) big.Rows.push_back({std::to_string(i), std::to_string(i * i)});
  MemTables()["big"] = big;
  auto source = LoadTable("big", "");
  EXPECT_EQ(source->SourceColumnNames, (TStringList{"n", "square"}));
  ASSERT_EQ(source->SampleRows.size(), 10u);
  EXPECT_EQ(source->SampleRows[9], (TStringList{"10", "100"}));
  EXPECT_EQ(ReaderStats().Opens, ReaderStats().Closes);  // the reader is closed again

  auto small = LoadTable("orders_2022", "");
  EXPECT_EQ(small->SampleRows.size(), 2u);
  // Without a preview the names are all a refresh reads.
  auto names = LoadTable("big", "", false);
  EXPECT_EQ(names->SourceColumnNames, (TStringList{"n", "square"}));
  EXPECT_TRUE(names->SampleRows.empty());
  // A source that fails to open leaves no stale column list behind.
  EXPECT_THROW(LoadTable("missing", ""), Exception);
}

TEST_F(OptionModelsTest, PositionsWithoutNamesSelectColumnsInThatOrder) {
  auto source = LoadTable("customers", "Columns=2|1\r\n");
  source->PrepareConvert();
  EXPECT_FALSE(source->AllColumnsSelected());
  TDataReader& reader = source->DataReader();
  EXPECT_EQ(reader.FieldCount(), 2);
  EXPECT_EQ(ReadAll(reader), (TStringList{"Ada,1", "Brian,2", "Chen,3"}));
  EXPECT_NE(dynamic_cast<TPartColumnDataReader*>(&reader), nullptr);
}

TEST_F(OptionModelsTest, NamesWinOverStoredPositionsWhenColumnsMoved) {
  // Saved when the table was (id, name, email); since then a column was added in front.
  auto source = LoadTable("customers", "Columns=1|3\r\nSelectedColumnNames=id|email\r\n");
  MemTables()["customers"].Columns = {"created", "id", "name", "email"};
  for (auto& row : MemTables()["customers"].Rows) row.insert(row.begin(), "2024");
  source->PrepareConvert();
  EXPECT_EQ(ReadAll(source->DataReader()),
            (TStringList{"1,ada@example.org", "2,brian@example.org", "3,chen@example.org"}));
  EXPECT_EQ(source->SelectedColumnIndexes, (TStringList{"1", "3"}));
  EXPECT_EQ(source->GetSelectedColumnNames(), (TStringList{"id", "email"}));
  EXPECT_EQ(source->TableStruct().Fields, (TStringList{"id", "email"}));
}

TEST_F(OptionModelsTest, VanishedColumnsAndPositionsBeyondTheEnd) {
  // A chosen name that no longer exists is read as an empty text.
  auto source = LoadTable("customers", "Columns=1|2\r\nSelectedColumnNames=id|phone\r\n");
  source->PrepareConvert();
  EXPECT_EQ(ReadAll(source->DataReader()), (TStringList{"1,", "2,", "3,"}));
  EXPECT_EQ(source->IndexOfColumn("PHONE"), -1);
  EXPECT_EQ(source->IndexOfColumn("EMAIL"), 2);

  // A stored position past the last column makes the whole selection fall back to all columns.
  auto wide = LoadTable("customers", "Columns=1|7\r\n");
  wide->PrepareConvert();
  EXPECT_EQ(wide->SelectedColumnIndexes, (TStringList{"0", "1", "2"}));
  EXPECT_EQ(wide->SelectedColumnNames, (TStringList{"id", "name", "email"}));
  EXPECT_TRUE(wide->AllColumnsSelected());
  EXPECT_EQ(&wide->DataReader(), &wide->Reader());

  // The same names in the same order mean all columns, whatever the stored positions say.
  auto same = LoadTable("customers", "Columns=3|2|1\r\nSelectedColumnNames=id|name|email\r\n");
  same->PrepareConvert();
  EXPECT_TRUE(same->AllColumnsSelected());
  auto reordered = LoadTable("customers", "SelectedColumnNames=email|name|id\r\n");
  reordered->SelectedColumnIndexes = {"2", "1", "0"};
  EXPECT_FALSE(reordered->AllColumnsSelected());
}

TEST_F(OptionModelsTest, DestinationFieldsByRank) {
  TTestCollectionDestOptions dest;
  dest.AddField({"id", "", "", true});
  dest.AddField({"born", "yyyy-mm-dd", "n/a", false});
  dest.AddMatchedField({"seen", "dd.mm.yyyy", "", false});  // the plain matcher accepts none
  EXPECT_EQ(dest.FieldCount(), 3);
  EXPECT_EQ(dest.GetFieldName(1), "born");
  EXPECT_EQ(dest.GetDateFormat(1), "yyyy-mm-dd");
  EXPECT_EQ(dest.GetNullIf(1), "n/a");
  EXPECT_EQ(dest.GetDateFormat(2), "");
  EXPECT_EQ(dest.GetDateFormat(0), "");
  EXPECT_TRUE(dest.IsKeyField(0));
  EXPECT_FALSE(dest.IsKeyField(1));
  EXPECT_EQ(dest.GetFieldName(3), "");
  EXPECT_FALSE(dest.IsKeyField(-1));
  EXPECT_EQ(dest.DateFormats, (TStringList{"born=yyyy-mm-dd"}));

  // A matcher that accepts the field keeps its date format.
  class TAcceptAll : public TDateFormatMatcher {
   public:
    bool Matches(const std::string&) const override { return true; }
  } acceptAll;
  dest.SetDateFormatMatcher(&acceptAll);
  dest.AddMatchedField({"seen2", "dd.mm.yyyy", "", false});
  dest.AddMatchedField({"", "dd.mm.yyyy", "", false});  // no name, no format
  EXPECT_EQ(dest.GetDateFormat(3), "dd.mm.yyyy");
  EXPECT_EQ(dest.DateFormats.size(), 2u);

  // The key list is not compared; names, date formats and null markers are.
  TTestCollectionDestOptions other;
  other.DestFieldNames = dest.DestFieldNames;
  other.DateFormats = dest.DateFormats;
  other.NullIfValues = dest.NullIfValues;
  EXPECT_TRUE(other.TDestOptions::SameAs(dest));
  other.NullIfValues.clear();
  EXPECT_FALSE(other.TDestOptions::SameAs(dest));

  dest.ClearFields();
  EXPECT_EQ(dest.FieldCount(), 0);
  EXPECT_TRUE(dest.KeyFields.empty() && dest.DateFormats.empty() && dest.NullIfValues.empty());
}

TEST_F(OptionModelsTest, FieldMapStringEncodesAndDecodes) {
  auto source = LoadTable("customers", "");
  TTestCollectionDestOptions dest;
  source->SelectAllColumns();
  dest.DestFieldNames = source->SourceColumnNames;
  dest.KeyFields = {"id"};
  TFieldsMapStringTranslator translator(*source, dest);
  EXPECT_EQ(translator.EncodeFieldMap(), "-1;id;id;;-1|-1;name;name;;0|-1;email;email;;0");

  // Unselected columns are written with empty parts.
  source->SelectedColumnIndexes = {"0", "2"};
  EXPECT_EQ(translator.EncodeFieldMap(), "-1;id;id;;-1|0;name;;;0|-1;email;email;;0");

  struct Case {
    const char* text;
    TStringList indexes;
    TStringList names;
    TStringList fields;
    bool firstKey;
  } cases[] = {
      {"-1;id;key;;-1|0;name;;;0|1;email;mail", {"0", "2"}, {"id", "email"}, {"key", "mail"}, true},
      // three parts per entry: empty date format, no key flag
      {"true;id;a|-1;name;b", {"0", "1"}, {"id", "name"}, {"a", "b"}, false},
      // nothing selected leaves an empty selection, which later means all columns
      {"0;id;;;0|0;name;;;0", {}, {}, {}, false},
      {"", {}, {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    translator.DecodeFieldMap(c.text);
    EXPECT_EQ(source->SelectedColumnIndexes, c.indexes);
    EXPECT_EQ(source->SelectedColumnNames, c.names);
    EXPECT_EQ(dest.DestFieldNames, c.fields);
    EXPECT_EQ(dest.IsKeyField(0), c.firstKey);
    EXPECT_TRUE(dest.DateFormats.empty());
  }
}

TEST_F(OptionModelsTest, RowsAndMiscDefaults) {
  const std::string file = Path("defaults.ini");
  WriteFile(file, "[Convert]\r\nLogFile=\"/tmp/with space.log\"\r\n");
  TConvertRowsSelectOptions rows;
  rows.LoadRows = 7;
  rows.LoadFromFile(file, "Convert");
  EXPECT_EQ(rows.LoadRowsType, "");
  EXPECT_EQ(rows.LoadRows, 0);
  EXPECT_EQ(rows.SkipRows, 0);
  TConvertMiscOptions misc;
  EXPECT_EQ(misc.ErrorsToAllow, 0);  // a new session starts at 0
  misc.LoadFromFile(file, "Convert");
  EXPECT_EQ(misc.ErrorsToAllow, 50);  // a file without the key tolerates 50
  EXPECT_EQ(misc.LogFile, "/tmp/with space.log");

  rows.LoadRowsType = "Part";
  rows.LoadRows = 100;
  rows.SkipRows = 10;
  misc.ErrorsToAllow = 3;
  const std::string out = Path("rows.ini");
  rows.SaveToFile(out, "Convert");
  misc.SaveToFile(out, "Convert");
  EXPECT_EQ(ReadFile(out),
            "[Convert]\r\nLoadRowsType=Part\r\nLoadRows=100\r\nSkipRows=10\r\nErrorsToAllow=3\r\n"
            "LogFile=/tmp/with space.log\r\n");
  TConvertRowsSelectOptions rowsBack;
  TConvertMiscOptions miscBack;
  rowsBack.LoadFromFile(out, "Convert");
  miscBack.LoadFromFile(out, "Convert");
  EXPECT_TRUE(rowsBack.SameAs(rows));
  EXPECT_TRUE(miscBack.SameAs(misc));
  rowsBack.SkipRows = 11;
  miscBack.LogFile.clear();
  EXPECT_FALSE(rowsBack.SameAs(rows));
  EXPECT_FALSE(miscBack.SameAs(misc));
  EXPECT_FALSE(rows.SameAs(misc));
}

TEST(DelimitedTextTest, SplitAndJoin) {
  struct Case {
    const char* text;
    TStringList items;
  } cases[] = {{"", {}},
               {"a,b,c", {"a", "b", "c"}},
               {"a b,c", {"a", "b", "c"}},  // a blank outside quotes separates
               {"\"order lines\",x", {"order lines", "x"}},
               {"\"say \"\"hi\"\"\",y", {"say \"hi\"", "y"}},
               {"a,,b", {"a", "", "b"}},
               {"a,", {"a", ""}},
               {"  a , b  ", {"a", "b"}}};
  for (const Case& c : cases) EXPECT_EQ(SplitDelimitedText(c.text), c.items) << c.text;

  const TStringList items = {"plain", "with blank", "comma,inside", "quote\"inside", "tab\tx"};
  const std::string joined = JoinDelimitedText(items);
  EXPECT_EQ(joined, "plain,\"with blank\",\"comma,inside\",\"quote\"\"inside\",\"tab\tx\"");
  EXPECT_EQ(SplitDelimitedText(joined), items);
}

}  // namespace
}  // namespace vod::test

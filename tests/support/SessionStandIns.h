#pragma once

// In-memory tables and collections, and stand-ins for the table, query, schema-choice and
// collection options that the PostgreSQL and MongoDB libraries provide, for the session and
// engine tests. The stand-ins write the same keys in the same order as the real classes, so
// session files of all four kinds can be saved, loaded and run without a database. They are
// registered under the real qualified names, inside the test binary that registers them only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/base/TextUtils.h"
#include "engine/contract/DataReader.h"
#include "engine/contract/DataWriter.h"
#include "session/DestOptions.h"
#include "session/DestSetContainOptions.h"
#include "session/ItemMapDestColumnOptions.h"
#include "session/SourceOptions.h"
#include "session/SourceSetChoiceOptions.h"

namespace vod::test {

struct TMemTable {
  TStringList Columns;
  std::vector<TStringList> Rows;
  // Opening the table fails with this message when it is set.
  std::string OpenError = "";
  // When set, the rows break off after this row: moving on raises, and no row is left.
  std::int64_t BreaksAfter = -1;
};

// A stored document: field name and value, in field order.
using TMemDocument = std::vector<std::pair<std::string, std::string>>;

struct TMemCollection {
  std::vector<TMemDocument> Documents;
  TStringList Fields;  // the field names the writer had at its last row
  int BeforeWork = 0;
  int AfterWork = 0;
  // Finishing the collection fails with this message when it is set.
  std::string AfterWorkError;
};

// The source tables (by table name) and the destination collections (by collection name).
std::map<std::string, TMemTable>& MemTables();
std::map<std::string, TMemCollection>& MemCollections();
// The values of the collection's documents, each in field order.
std::vector<TStringList> ValuesOf(const TMemCollection& collection);
void ResetMemStore();

// Counts of reader operations, to show what a model did with its reader.
struct TReaderStats {
  int Opens = 0;
  int Closes = 0;
};
TReaderStats& ReaderStats();

// Reads the rows of one table of MemTables, all columns. A missing table fails to open with
// "No such table: " + name. Its rejected rows go to $HOME/bad/<table>_bad.csv.
class TMemTableReader : public TDataReader {
 public:
  void SetTable(const std::string& table, const std::string& schema = "") {
    table_ = table;
    schema_ = schema;
  }
  const std::string& Table() const { return table_; }

  void Open() override;
  void Close() override;
  void GotoIndex(std::int64_t index) override;
  bool HasNext() override;
  void Next() override;
  std::string FieldName(int index) const override;
  std::string_view Value(int index) override;
  std::int64_t RecordCount() const override;
  int FieldCount() const override;
  // "From Table: " + schema-qualified table name.
  std::string SourceDescription() const override;
  std::string BadFileName() const override;

 private:
  const TMemTable* data_ = nullptr;
  bool broken_ = false;
  std::string table_;
  std::string schema_;
};

// Appends documents to one collection of MemCollections ("Replace" empties it first). A row
// holding the value "write!" is refused with "document refused".
class TMemCollectionWriter : public TDataWriter {
 public:
  void SetTarget(std::string collection, std::string loadType, TStringList fieldNames) {
    collection_ = std::move(collection);
    loadType_ = std::move(loadType);
    fieldNames_ = std::move(fieldNames);
  }
  void SetFieldNames(TStringList names) { fieldNames_ = std::move(names); }
  TStringList FieldNames() override { return fieldNames_; }
  void BeforeWork() override;
  void AfterWork() override;
  void NewRecord() override { document_.clear(); }
  void SetValue(int index, std::string_view text) override;
  void Write() override;
  std::string DestDescription() const override { return "To Collection: " + collection_; }
  bool NeedsSourceStruct() const override { return false; }

 private:
  std::string collection_;
  std::string loadType_;
  TStringList fieldNames_;
  TMemDocument document_;
};

// Keys after the generic ones: SourceSchema, ShowViews, SourceTable. OpenReader opens the reader,
// so its rows are counted before the converter opens it.
class TTestTableSourceOptions : public TSourceOptions {
 public:
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  std::unique_ptr<TDataReader> CreateReader() override;
  void OpenReader() override;
  // Points the reader at the table (for the structure refresh).
  void Open() override;
  // "DB: " + Database + ", Table: " + schema-qualified table name.
  std::string GetSourceText() const override;
  std::string GetItemText() const override { return Table; }
  void SetItemName(const std::string& name) override;

  // Only named in the source text; not stored.
  std::string Database = "test";
  std::string Schema;
  bool ShowViews = false;
  std::string Table;
};

// Key Sql (line breaks as "{<br>}"); the query reads the table named after "from".
class TTestQuerySourceOptions : public TSourceOptions {
 public:
  TTestQuerySourceOptions();
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  std::unique_ptr<TDataReader> CreateReader() override;
  void OpenReader() override;
  std::string GetSourceText() const override { return Sql; }
  std::string GetItemText() const override { return ItemName; }
  void SetItemName(const std::string& /*name*/) override {}

  std::string Sql;
};

// Keys SourceSchema, ShowViews, SelectedItems.
class TTestSchemaChoiceOptions : public TSourceSetChoiceOptions {
 public:
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  std::string FirstItemName() const override { return Items.empty() ? "" : Items.front(); }
  int ChosenCount() const override { return static_cast<int>(Items.size()); }
  void PointAt(TSourceOptions& sourceOptions, int index) override;
  int IndexOfItem(const std::string& name) const override;
  TStringList ChosenItems() const override { return Items; }
  std::string GetDescription() const override { return Schema; }
  void MarkConverted(const TStringList& names) override { Converted = names; }

  std::string Schema;
  bool ShowViews = false;
  TStringList Items;
  TStringList Converted;
};

// Keys Collection, LoadType, DestFields; the writer is a TMemCollectionWriter.
class TTestCollectionDestOptions : public TDestOptions {
 public:
  TTestCollectionDestOptions();
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  // CollectionFields := the fields of the collection's first document.
  void AfterLoad() override;
  void CreateWriter() override;
  void PrepareWriter() override;
  bool NeedsRefreshAfterFirst() const override { return true; }
  void RefreshAfterNTo1First(const TStringList& names) override;
  std::string GetDescription() const override { return "Collection: " + Collection; }
  std::string GetItemText() const override { return Collection; }

  std::string Collection;
  std::string LoadType;
  TStringList CollectionFields;
  // Makes SaveToFile fail after writing its first key (to show that a failed save leaves the
  // file untouched).
  static bool FailOnSave;
};

// Key LoadType; names the per-item destination after the (sanitised) item name.
class TTestCollectionsContainOptions : public TDestSetContainOptions {
 public:
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  void ConfigureDestOptions(TDestOptions& destOptions, const TReferableItems& item) override;
  bool IsNewItem(const std::string& name) const override;
  std::string GetDescription() const override { return "testdb"; }

  std::string LoadType;
};

// Keys CollectionMaps and FieldsMaps; records or applies the field map of each source table.
class TTestCollectionItemMapDestColumnOptions : public TItemMapDestColumnOptions {
 public:
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  std::string ResolveDestName(const std::string& name) override;
  void ItemConfigured(const std::string& sourceName) override;
  std::string GetDestName(int index) const override;

  TStringList FieldsMaps;  // source table = field-map string
  bool NewCollection = false;
};

// Registers the stand-ins under the qualified names of the real classes.
void RegisterTestSessionClasses();

}  // namespace vod::test

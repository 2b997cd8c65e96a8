#pragma once

// Stand-ins for the table source, schema choice and collection destination options that the
// PostgreSQL and MongoDB libraries provide, so that the executor runs real conversion sessions
// over in-memory tables and collections. They are registered under the qualified names of the
// real classes, inside this test binary only.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/base/TextUtils.h"
#include "engine/contract/DataReader.h"
#include "engine/contract/DataWriter.h"
#include "session/DestOptions.h"
#include "session/SourceOptions.h"
#include "session/SourceSetChoiceOptions.h"

namespace vod::test {

struct TStoreTable {
  TStringList Columns;
  std::vector<TStringList> Rows;
  // Opening the table fails with this message when it is set.
  std::string OpenError;
};

struct TStoreCollection {
  std::vector<TStringList> Documents;  // the values of each stored row, in field order
  TStringList Fields;                  // the field names the writer had at its last row
  int BeforeWork = 0;
  int AfterWork = 0;
  // Finishing the collection fails with this message when it is set.
  std::string AfterWorkError;
};

// The source tables (by name) and destination collections (by name) of the stand-ins.
std::map<std::string, TStoreTable>& StoreTables();
std::map<std::string, TStoreCollection>& StoreCollections();
// Called after every row a stand-in reader steps past (with the table name); may be empty.
std::function<void(const std::string&)>& OnStoreRowRead();
void ResetStore();

// Reads one table of StoreTables. Rows are counted before the reader is opened only when the
// options opened it; a missing table fails to open with "No such table: " + name.
class TStoreReader : public TDataReader {
 public:
  explicit TStoreReader(std::string badFolder) : badFolder_(std::move(badFolder)) {}
  void SetTable(const std::string& table) { table_ = table; }
  void Open() override;
  void Close() override;
  void GotoIndex(int index) override;
  bool HasNext() override;
  void Next() override;
  std::string FieldName(int index) const override;
  std::string_view Value(int index) override;
  int RecordCount() const override;
  int FieldCount() const override;
  std::string SourceDescription() const override { return "From Table: public." + table_; }
  std::string BadFileName() const override;

 private:
  std::string badFolder_;
  std::string table_;
  const TStoreTable* data_ = nullptr;
};

// Appends the rows to one collection of StoreCollections; a row holding the value "write!" is
// refused.
class TStoreWriter : public TDataWriter {
 public:
  void SetTarget(std::string collection, TStringList fields) {
    collection_ = std::move(collection);
    fields_ = std::move(fields);
  }
  TStringList FieldNames() override { return fields_; }
  void BeforeWork() override;
  void AfterWork() override;
  void NewRecord() override { row_.clear(); }
  void SetValue(int index, std::string_view text) override;
  void Write() override;
  std::string DestDescription() const override { return "To Collection: " + collection_; }
  bool NeedsSourceStruct() const override { return false; }

 private:
  std::string collection_;
  TStringList fields_;
  TStringList row_;
};

// Key SourceTable after the generic keys.
class TStoreTableSourceOptions : public TSourceOptions {
 public:
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  std::unique_ptr<TDataReader> CreateReader() override;
  // Points the reader at the table and opens it.
  void OpenReader() override;
  // Points the reader at the table (for the structure refresh).
  void Open() override;
  std::string GetSourceText() const override { return "DB: memory, Table: public." + Table; }
  std::string GetItemText() const override { return Table; }
  void SetItemName(const std::string& name) override;

  std::string Table;
};

// Key SelectedItems (names joined by ",").
class TStoreSchemaChoiceOptions : public TSourceSetChoiceOptions {
 public:
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  std::string FirstItemName() const override { return Items.empty() ? "" : Items.front(); }
  int ChosenCount() const override { return static_cast<int>(Items.size()); }
  void PointAt(TSourceOptions& sourceOptions, int index) override;
  int IndexOfItem(const std::string& name) const override;
  TStringList ChosenItems() const override { return Items; }
  std::string GetDescription() const override { return "Schema: public"; }
  void MarkConverted(const TStringList& names) override { Converted = names; }

  TStringList Items;
  TStringList Converted;
};

// Keys Collection and DestFields.
class TStoreCollectionDestOptions : public TDestOptions {
 public:
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  void CreateWriter() override;
  void PrepareWriter() override;
  bool NeedsRefreshAfterFirst() const override { return true; }
  void RefreshAfterNTo1First(const TStringList& names) override;
  std::string GetDescription() const override { return "Collection: " + Collection; }
  std::string GetItemText() const override { return Collection; }

  std::string Collection;
};

// Registers the stand-ins under the qualified names of the real classes (idempotent).
void RegisterStoreSessionClasses();

}  // namespace vod::test

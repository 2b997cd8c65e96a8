/*
 * Implements in-memory table sources, a schema choice and a collection destination for conversion
 * sessions, registered under the names the sessions look up. Tables and collections live in
 * function-local static maps shared by every reader and writer, and ResetStore empties them
 * between tests. Table source options create a TStoreReader, point it at their table and open it;
 * the reader walks rows by a 1-based record index. Collection options create a TStoreWriter on
 * first need and aim it at a collection and field names; the writer appends each completed row.
 * All options save to and load from INI sections.
 */
#include "EngineSessionSupport.h"

#include <cstdlib>

#include "app/base/Exception.h"
#include "app/base/Folders.h"
#include "app/base/IniFile.h"
#include "app/base/RttiUtil.h"

namespace vod::test {

// Function-local statics are built on first use, so these maps exist before any registration or
// test code touches them.
std::map<std::string, TStoreTable>& StoreTables() {
  static std::map<std::string, TStoreTable> tables;
  return tables;
}

std::map<std::string, TStoreCollection>& StoreCollections() {
  static std::map<std::string, TStoreCollection> collections;
  return collections;
}

// Empty by default; Next calls it only when it is set.
std::function<void(const std::string&)>& OnStoreRowRead() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

void ResetStore() {
  StoreTables().clear();
  StoreCollections().clear();
  // Clearing the hook stops a callback that captured a finished test's locals from running later.
  OnStoreRowRead() = nullptr;
}

// --- reader ----------------------------------------------------------------------------------

void TStoreReader::Open() {
  // A missing table and a set OpenError both throw before data_ is bound; a successful open starts
  // at record index 1.
  const auto found = StoreTables().find(table_);
  if (found == StoreTables().end()) throw Exception("No such table: " + table_);
  if (!found->second.OpenError.empty()) throw Exception(found->second.OpenError);
  data_ = &found->second;
  SetRecordIndex(1);
}

void TStoreReader::Close() {
  data_ = nullptr;
}

void TStoreReader::GotoIndex(int index) {
  SetRecordIndex(index);
}

bool TStoreReader::HasNext() {
  // With a 1-based index, a table of 2 rows yields rows at indexes 1 and 2 and stops at 3; an
  // empty table yields none.
  return data_ != nullptr && RecordIndex() <= static_cast<int>(data_->Rows.size());
}

void TStoreReader::Next() {
  SetRecordIndex(RecordIndex() + 1);
  if (OnStoreRowRead()) OnStoreRowRead()(table_);
}

std::string TStoreReader::FieldName(int index) const {
  return data_->Columns.at(static_cast<std::size_t>(index));
}

std::string_view TStoreReader::Value(int index) {
  // Reads row RecordIndex() - 1; at() throws std::out_of_range for an index past the row or the
  // table.
  return data_->Rows.at(static_cast<std::size_t>(RecordIndex() - 1))
      .at(static_cast<std::size_t>(index));
}

int TStoreReader::RecordCount() const {
  return data_ != nullptr ? static_cast<int>(data_->Rows.size()) : 0;
}

int TStoreReader::FieldCount() const {
  return data_ != nullptr ? static_cast<int>(data_->Columns.size()) : 0;
}

std::string TStoreReader::BadFileName() const {
  // Creates the folder on every call, so the caller can write the file at once; e.g. table "T2"
  // gives "<folder>/t2_bad.csv".
  ForceDirectories(badFolder_);
  return badFolder_ + "/" + LowerCase(table_) + "_bad.csv";
}

// --- writer ----------------------------------------------------------------------------------

void TStoreWriter::BeforeWork() {
  // operator[] creates the collection entry on first use, so counts for a new name start from
  // zero.
  ++StoreCollections()[collection_].BeforeWork;
}

void TStoreWriter::AfterWork() {
  TStoreCollection& collection = StoreCollections()[collection_];
  ++collection.AfterWork;
  // The counter is raised before the throw, so a failing finish still counts as one AfterWork.
  if (!collection.AfterWorkError.empty()) throw Exception(collection.AfterWorkError);
}

void TStoreWriter::SetValue(int /*index*/, std::string_view text) {
  // The index is ignored: values are kept in the order SetValue is called, and NewRecord clears
  // them.
  row_.emplace_back(text);
}

void TStoreWriter::Write() {
  // Any refused value rejects the whole row before anything is stored.
  for (const std::string& value : row_)
    if (value == "write!") throw Exception("document refused");
  TStoreCollection& collection = StoreCollections()[collection_];
  collection.Documents.push_back(row_);
  // Fields is overwritten on every stored row, so it holds the names current at the last row.
  collection.Fields = fields_;
}

// --- table source ----------------------------------------------------------------------------

void TStoreTableSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  // The base class writes the generic keys first, then SourceTable is added to the same section.
  TSourceOptions::SaveToFile(fileName, section);
  auto ini = OpenIniFile(fileName);
  ini->WriteString(section, "SourceTable", Table);
  ini->UpdateFile();
}

void TStoreTableSourceOptions::LoadFromFile(const std::string& fileName,
                                            const std::string& section) {
  TSourceOptions::LoadFromFile(fileName, section);
  // SetItemName keeps Table, ItemName and ItemCaption equal; a missing key yields an empty name.
  SetItemName(OpenIniFile(fileName)->ReadString(section, "SourceTable", ""));
}

bool TStoreTableSourceOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TStoreTableSourceOptions*>(&other);
  // The type check comes first, so options of another class compare unequal without reaching the
  // base comparison.
  return o != nullptr && TSourceOptions::SameAs(other) && Table == o->Table;
}

std::unique_ptr<TDataReader> TStoreTableSourceOptions::CreateReader() {
  // The bad-row folder is "bad" under HOME, or under /tmp when HOME is unset.
  const char* home = std::getenv("HOME");
  return std::make_unique<TStoreReader>(std::string(home != nullptr ? home : "/tmp") + "/bad");
}

void TStoreTableSourceOptions::Open() {
  // Only names the table; the reader is not opened here.
  dynamic_cast<TStoreReader&>(Reader()).SetTable(Table);
}

void TStoreTableSourceOptions::OpenReader() {
  // The table must be set before Reader().Open() looks it up, so this order matters.
  Open();
  Reader().Open();
}

void TStoreTableSourceOptions::SetItemName(const std::string& name) {
  Table = name;
  ItemName = name;
  ItemCaption = name;
}

// --- schema choice ---------------------------------------------------------------------------

void TStoreSchemaChoiceOptions::SaveToFile(const std::string& fileName,
                                           const std::string& section) {
  auto ini = OpenIniFile(fileName);
  ini->WriteString(section, "SelectedItems", JoinText(Items, ","));
  ini->UpdateFile();
}

void TStoreSchemaChoiceOptions::LoadFromFile(const std::string& fileName,
                                             const std::string& section) {
  const std::string text = OpenIniFile(fileName)->ReadString(section, "SelectedItems", "");
  // An empty value gives no items rather than one empty name.
  Items = text.empty() ? TStringList() : SplitText(text, ",");
}

bool TStoreSchemaChoiceOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TStoreSchemaChoiceOptions*>(&other);
  return o != nullptr && Items == o->Items;
}

void TStoreSchemaChoiceOptions::PointAt(TSourceOptions& sourceOptions, int index) {
  // at() throws for an index outside Items.
  sourceOptions.SetItemName(Items.at(static_cast<std::size_t>(index)));
}

int TStoreSchemaChoiceOptions::IndexOfItem(const std::string& name) const {
  // Names are matched with SameText; the first match wins, and -1 means none.
  for (std::size_t i = 0; i < Items.size(); ++i)
    if (SameText(Items[i], name)) return static_cast<int>(i);
  return -1;
}

// --- collection destination ------------------------------------------------------------------

void TStoreCollectionDestOptions::SaveToFile(const std::string& fileName,
                                             const std::string& section) {
  auto ini = OpenIniFile(fileName);
  ini->WriteString(section, "Collection", Collection);
  // Field names are joined with "|", which LoadFromFile splits again.
  ini->WriteString(section, "DestFields", JoinText(DestFieldNames, "|"));
  ini->UpdateFile();
}

void TStoreCollectionDestOptions::LoadFromFile(const std::string& fileName,
                                               const std::string& section) {
  auto ini = OpenIniFile(fileName);
  Collection = ini->ReadString(section, "Collection", "");
  const std::string fields = ini->ReadString(section, "DestFields", "");
  DestFieldNames = fields.empty() ? TStringList() : SplitText(fields, "|");
}

bool TStoreCollectionDestOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TStoreCollectionDestOptions*>(&other);
  return o != nullptr && TDestOptions::SameAs(other) && Collection == o->Collection;
}

void TStoreCollectionDestOptions::CreateWriter() {
  SetDataWriter(std::make_unique<TStoreWriter>());
}

void TStoreCollectionDestOptions::PrepareWriter() {
  // The writer is created only when none exists, and it is re-aimed at the current collection and
  // fields on every call.
  if (DataWriter() == nullptr) CreateWriter();
  dynamic_cast<TStoreWriter&>(*DataWriter()).SetTarget(Collection, DestFieldNames);
}

void TStoreCollectionDestOptions::RefreshAfterNTo1First(const TStringList& names) {
  // Takes the given names as the destination fields and re-aims the writer at them.
  DestFieldNames = names;
  PrepareWriter();
}

void RegisterStoreSessionClasses() {
  // Registered under the class names the sessions ask for, so building or loading a session
  // creates these classes.
  TRttiUtil::Register<TStoreTableSourceOptions>("TableSourceOptions");
  TRttiUtil::Register<TStoreSchemaChoiceOptions>("SchemaChoiceOptions");
  TRttiUtil::Register<TStoreCollectionDestOptions>("MongoCollectionDestOptions");
}

}  // namespace vod::test

#include "support/SessionStandIns.h"

#include <cstdlib>

#include "app/base/Exception.h"
#include "app/base/Folders.h"
#include "app/base/IniFile.h"
#include "app/base/RttiUtil.h"
#include "session/DelimitedText.h"
#include "session/DestSetOptions.h"
#include "session/FieldsMapStringTranslator.h"
#include "session/SourceSetOptions.h"

namespace vod::test {

std::map<std::string, TMemTable>& MemTables() {
  // Function-local statics create each store on first use and share it across every test in the
  // process until ResetMemStore.
  static std::map<std::string, TMemTable> tables;
  return tables;
}

std::map<std::string, TMemCollection>& MemCollections() {
  static std::map<std::string, TMemCollection> collections;
  return collections;
}

std::vector<TStringList> ValuesOf(const TMemCollection& collection) {
  std::vector<TStringList> rows;
  for (const TMemDocument& document : collection.Documents) {
    TStringList values;
    // Only values are kept and names are dropped, so tests compare rows by position.
    for (const auto& field : document) values.push_back(field.second);
    rows.push_back(std::move(values));
  }
  return rows;
}

TReaderStats& ReaderStats() {
  static TReaderStats stats;
  return stats;
}

void ResetMemStore() {
  MemTables().clear();
  MemCollections().clear();
  ReaderStats() = {};
  // Clearing FailOnSave here keeps a failing-save test from affecting the next one.
  TTestCollectionDestOptions::FailOnSave = false;
}

// Reader.

void TMemTableReader::Open() {
  const auto found = MemTables().find(table_);
  // Both failures throw before data_ is assigned, so a failed open leaves the reader's earlier
  // state as it was.
  if (found == MemTables().end()) throw Exception("No such table: " + table_);
  if (!found->second.OpenError.empty()) throw Exception(found->second.OpenError);
  data_ = &found->second;
  broken_ = false;
  // Record indices are 1-based: with two rows, indices 1 and 2 read Rows[0] and Rows[1], and at
  // index 3 HasNext turns false.
  SetRecordIndex(1);
  ++ReaderStats().Opens;
}

void TMemTableReader::Close() {
  // Only the table pointer is dropped, so HasNext is false afterwards; broken_ is reset by the
  // next Open.
  data_ = nullptr;
  ++ReaderStats().Closes;
}

void TMemTableReader::GotoIndex(std::int64_t index) {
  SetRecordIndex(index);
}

bool TMemTableReader::HasNext() {
  return data_ && !broken_ && RecordIndex() <= RecordCount();
}

void TMemTableReader::Next() {
  if (broken_) throw Exception("no row left");
  // The index advances before the check, so with BreaksAfter = 2 the move from row 2 to row 3
  // throws and marks the reader broken; after that Next and Value throw "no row left" and HasNext
  // is false.
  SetRecordIndex(RecordIndex() + 1);
  if (data_ && data_->BreaksAfter == RecordIndex() - 1) {
    broken_ = true;
    throw Exception("the rows broke off");
  }
}

std::string TMemTableReader::FieldName(int index) const {
  // The table pointer is dereferenced unchecked, so this needs an open table; at() throws
  // std::out_of_range for a bad column.
  return data_->Columns.at(static_cast<std::size_t>(index));
}

std::string_view TMemTableReader::Value(int index) {
  if (broken_) throw Exception("no row left");
  // The 1-based record index is turned into a row position; the returned view points into the
  // stored row.
  return data_->Rows.at(static_cast<std::size_t>(RecordIndex() - 1))
      .at(static_cast<std::size_t>(index));
}

std::int64_t TMemTableReader::RecordCount() const {
  return data_ ? static_cast<std::int64_t>(data_->Rows.size()) : 0;
}

int TMemTableReader::FieldCount() const {
  return data_ ? static_cast<int>(data_->Columns.size()) : 0;
}

std::string TMemTableReader::SourceDescription() const {
  // Schema public and table album give "From Table: public.album"; an empty schema drops the dot.
  return "From Table: " + (schema_.empty() ? "" : schema_ + ".") + table_;
}

std::string TMemTableReader::BadFileName() const {
  const char* home = std::getenv("HOME");
  // Falls back to /tmp when HOME is unset and creates the folder; table Album gives
  // <home>/bad/album_bad.csv.
  const std::string folder = std::string(home != nullptr ? home : "/tmp") + "/bad";
  ForceDirectories(folder);
  return folder + "/" + LowerCase(table_) + "_bad.csv";
}

// Writer.

void TMemCollectionWriter::BeforeWork() {
  // operator[] creates the collection when it is missing, so BeforeWork alone makes it exist, and
  // IsNewItem then no longer reports it as new.
  TMemCollection& collection = MemCollections()[collection_];
  ++collection.BeforeWork;
  if (SameText(loadType_, "Replace")) collection.Documents.clear();
}

void TMemCollectionWriter::AfterWork() {
  TMemCollection& collection = MemCollections()[collection_];
  ++collection.AfterWork;
  // The counter rises before the scripted error is thrown, so a test can see that finishing was
  // attempted.
  if (!collection.AfterWorkError.empty()) throw Exception(collection.AfterWorkError);
}

void TMemCollectionWriter::SetValue(int index, std::string_view text) {
  // Pairs the value with the field name at the same index from SetTarget or SetFieldNames; at()
  // throws past the end. Fields keep the order of the SetValue calls.
  document_.emplace_back(fieldNames_.at(static_cast<std::size_t>(index)), std::string(text));
}

void TMemCollectionWriter::Write() {
  // One field that is exactly "write!" refuses the whole document before anything is stored.
  for (const auto& field : document_)
    if (field.second == "write!") throw Exception("document refused");
  TMemCollection& collection = MemCollections()[collection_];
  collection.Documents.push_back(document_);
  // Fields is overwritten on every write, so it holds the names from the last written row.
  collection.Fields = fieldNames_;
}

// Table source.

void TTestTableSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::SaveToFile(fileName, section);
  auto ini = OpenIniFile(fileName);
  ini->WriteString(section, "SourceSchema", Schema);
  ini->WriteBool(section, "ShowViews", ShowViews);
  ini->WriteString(section, "SourceTable", Table);
  ini->UpdateFile();
}

void TTestTableSourceOptions::LoadFromFile(const std::string& fileName,
                                           const std::string& section) {
  TSourceOptions::LoadFromFile(fileName, section);
  auto ini = OpenIniFile(fileName);
  Schema = ini->ReadString(section, "SourceSchema", "");
  ShowViews = ini->ReadBool(section, "ShowViews", false);
  // Going through SetItemName also sets ItemName and ItemCaption to the loaded table.
  SetItemName(ini->ReadString(section, "SourceTable", ""));
}

bool TTestTableSourceOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TTestTableSourceOptions*>(&other);
  // Database is not compared, since it is never stored.
  return o && TSourceOptions::SameAs(other) && Schema == o->Schema && ShowViews == o->ShowViews &&
         Table == o->Table;
}

std::unique_ptr<TDataReader> TTestTableSourceOptions::CreateReader() {
  return std::make_unique<TMemTableReader>();
}

void TTestTableSourceOptions::Open() {
  // Only names the table; rows stay unreadable until Reader().Open(). A reader of another type
  // makes the reference cast throw std::bad_cast.
  dynamic_cast<TMemTableReader&>(Reader()).SetTable(Table, Schema);
}

void TTestTableSourceOptions::OpenReader() {
  Open();
  // Opening here counts in ReaderStats().Opens.
  Reader().Open();
}

std::string TTestTableSourceOptions::GetSourceText() const {
  return "DB: " + Database + ", Table: " + (Schema.empty() ? "" : Schema + ".") + Table;
}

void TTestTableSourceOptions::SetItemName(const std::string& name) {
  Table = name;
  ItemName = name;
  ItemCaption = name;
}

// Query source.

TTestQuerySourceOptions::TTestQuerySourceOptions() {
  // Query sources always name their item "Data"; SetItemName ignores its argument.
  ItemName = "Data";
  ItemCaption = "Data";
}

void TTestQuerySourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::SaveToFile(fileName, section);
  auto ini = OpenIniFile(fileName);
  // CRLF breaks are stored as {<br>} so the SQL stays on one INI line; LoadFromFile reverses this,
  // and a lone \n is left as it is.
  ini->WriteString(section, "Sql", ReplaceAll(Sql, "\r\n", "{<br>}"));
  ini->UpdateFile();
}

void TTestQuerySourceOptions::LoadFromFile(const std::string& fileName,
                                           const std::string& section) {
  TSourceOptions::LoadFromFile(fileName, section);
  Sql = ReplaceAll(OpenIniFile(fileName)->ReadString(section, "Sql", ""), "{<br>}", "\r\n");
}

bool TTestQuerySourceOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TTestQuerySourceOptions*>(&other);
  // Sql is compared after trimming, so surrounding whitespace does not make two sources differ.
  return o && TSourceOptions::SameAs(other) && Trim(Sql) == Trim(o->Sql);
}

std::unique_ptr<TDataReader> TTestQuerySourceOptions::CreateReader() {
  return std::make_unique<TMemTableReader>();
}

void TTestQuerySourceOptions::OpenReader() {
  // The trimmed text that TextAfter yields after "from " is taken as the table name; unlike the
  // table source, this does not open the reader.
  dynamic_cast<TMemTableReader&>(Reader()).SetTable(Trim(TextAfter(Sql, "from ")));
}

// Schema choice.

void TTestSchemaChoiceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  // The base class is not called, so only these three keys are written.
  auto ini = OpenIniFile(fileName);
  ini->WriteString(section, "SourceSchema", Schema);
  ini->WriteBool(section, "ShowViews", ShowViews);
  ini->WriteString(section, "SelectedItems", JoinDelimitedText(Items));
  ini->UpdateFile();
}

void TTestSchemaChoiceOptions::LoadFromFile(const std::string& fileName,
                                            const std::string& section) {
  auto ini = OpenIniFile(fileName);
  Schema = ini->ReadString(section, "SourceSchema", "");
  ShowViews = ini->ReadBool(section, "ShowViews", false);
  Items = SplitDelimitedText(ini->ReadString(section, "SelectedItems", ""));
}

bool TTestSchemaChoiceOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TTestSchemaChoiceOptions*>(&other);
  return o && Schema == o->Schema && ShowViews == o->ShowViews && Items == o->Items;
}

void TTestSchemaChoiceOptions::PointAt(TSourceOptions& sourceOptions, int index) {
  // Retargets a table source at the chosen item and copies the schema; a bad index throws from
  // at(), and a source of another type throws std::bad_cast.
  auto& table = dynamic_cast<TTestTableSourceOptions&>(sourceOptions);
  table.Schema = Schema;
  table.SetItemName(Items.at(static_cast<std::size_t>(index)));
}

int TTestSchemaChoiceOptions::IndexOfItem(const std::string& name) const {
  // Returns the first match, or -1 when none matches.
  for (std::size_t i = 0; i < Items.size(); ++i)
    if (SameText(Items[i], name)) return static_cast<int>(i);
  return -1;
}

// Collection destination.

bool TTestCollectionDestOptions::FailOnSave = false;

TTestCollectionDestOptions::TTestCollectionDestOptions() {
  // The writer exists from construction, so DataWriter() is usable before any load.
  CreateWriter();
}

void TTestCollectionDestOptions::SaveToFile(const std::string& fileName,
                                            const std::string& section) {
  auto ini = OpenIniFile(fileName);
  ini->WriteString(section, "Collection", Collection);
  // The throw comes after the Collection key and before UpdateFile is reached.
  if (FailOnSave) throw Exception("Disk full while saving " + fileName);
  ini->WriteString(section, "LoadType", LoadType);
  ini->WriteString(section, "DestFields", JoinText(DestFieldNames, "|"));
  ini->UpdateFile();
}

void TTestCollectionDestOptions::LoadFromFile(const std::string& fileName,
                                              const std::string& section) {
  auto ini = OpenIniFile(fileName);
  Collection = ini->ReadString(section, "Collection", "");
  LoadType = ini->ReadString(section, "LoadType", "");
  ClearFields();
  const std::string fields = ini->ReadString(section, "DestFields", "");
  // An empty or missing key is not split, so it leaves no destination fields.
  if (!fields.empty())
    for (const std::string& name : SplitText(fields, "|"))
      AddField(TDestItemInfo{name, "", "", false});
}

bool TTestCollectionDestOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TTestCollectionDestOptions*>(&other);
  return o && Collection == o->Collection && LoadType == o->LoadType && TDestOptions::SameAs(other);
}

void TTestCollectionDestOptions::AfterLoad() {
  CollectionFields.clear();
  const auto found = MemCollections().find(Collection);
  // A missing or empty collection leaves CollectionFields empty; otherwise the names come from the
  // first document alone, in its order.
  if (found == MemCollections().end() || found->second.Documents.empty()) return;
  for (const auto& [name, value] : found->second.Documents.front())
    CollectionFields.push_back(name);
}

void TTestCollectionDestOptions::CreateWriter() {
  SetDataWriter(std::make_unique<TMemCollectionWriter>());
}

void TTestCollectionDestOptions::PrepareWriter() {
  // The writer keeps its own copies of the target, so this must run after Collection, LoadType or
  // DestFieldNames change.
  if (DataWriter() == nullptr) CreateWriter();
  dynamic_cast<TMemCollectionWriter&>(*DataWriter())
      .SetTarget(Collection, LoadType, DestFieldNames);
}

void TTestCollectionDestOptions::RefreshAfterNTo1First(const TStringList& names) {
  // In an N-to-1 run, the field names given after the first item become the destination fields,
  // and the writer is retargeted to them.
  DestFieldNames = names;
  PrepareWriter();
}

// Collection set.

void TTestCollectionsContainOptions::SaveToFile(const std::string& fileName,
                                                const std::string& section) {
  auto ini = OpenIniFile(fileName);
  ini->WriteString(section, "LoadType", LoadType);
  ini->UpdateFile();
}

void TTestCollectionsContainOptions::LoadFromFile(const std::string& fileName,
                                                  const std::string& section) {
  LoadType = OpenIniFile(fileName)->ReadString(section, "LoadType", "");
}

bool TTestCollectionsContainOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TTestCollectionsContainOptions*>(&other);
  return o && LoadType == o->LoadType;
}

void TTestCollectionsContainOptions::ConfigureDestOptions(TDestOptions& destOptions,
                                                          const TReferableItems& item) {
  auto& dest = dynamic_cast<TTestCollectionDestOptions&>(destOptions);
  // Per item, the collection is named after the sanitised item name and shares this LoadType;
  // fields are cleared, then AfterLoad reads those of an existing collection.
  dest.Collection = SanitizeItemName(item.Name);
  dest.LoadType = LoadType;
  dest.ClearFields();
  dest.AfterLoad();
}

bool TTestCollectionsContainOptions::IsNewItem(const std::string& name) const {
  // A name counts as new only while no collection of that exact name is in the store; one created
  // by an earlier BeforeWork counts as existing.
  return MemCollections().count(name) == 0;
}

// Collection map.

void TTestCollectionItemMapDestColumnOptions::SaveToFile(const std::string& fileName,
                                                         const std::string& section) {
  TStringList entries;
  for (const TItemMapItem& item : Items())
    entries.push_back(std::string(item.Included ? "-1" : "0") + ";" + item.SourceName + ";" +
                      item.DestName);
  auto ini = OpenIniFile(fileName);
  ini->WriteString(section, "CollectionMaps", JoinText(entries, "|"));
  ini->WriteString(section, "FieldsMaps", JoinDelimitedText(FieldsMaps));
  ini->UpdateFile();
}

void TTestCollectionItemMapDestColumnOptions::LoadFromFile(const std::string& fileName,
                                                           const std::string& section) {
  auto ini = OpenIniFile(fileName);
  Items().clear();
  const std::string maps = ini->ReadString(section, "CollectionMaps", "");
  if (!maps.empty()) {
    for (const std::string& entry : SplitText(maps, "|")) {
      const TStringList parts = SplitText(entry, ";");
      // Entries with fewer than three parts or a false flag are dropped, so a save and load keeps
      // only the included maps.
      if (parts.size() < 3 || !StrToBoolDef(parts[0], false)) continue;
      Items().push_back(TItemMapItem{true, parts[1], parts[2]});
    }
  }
  FieldsMaps.clear();
  // Double quotes are removed, then the value is split on commas.
  const std::string fields = ReplaceAll(ini->ReadString(section, "FieldsMaps", ""), "\"", "");
  if (!fields.empty()) FieldsMaps = SplitText(fields, ",");
}

bool TTestCollectionItemMapDestColumnOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TTestCollectionItemMapDestColumnOptions*>(&other);
  // Only FieldsMaps is compared, not the item entries.
  return o && FieldsMaps == o->FieldsMaps;
}

std::string TTestCollectionItemMapDestColumnOptions::ResolveDestName(const std::string& name) {
  auto& destSet = dynamic_cast<TNItemDestSetOptions&>(*DestSet());
  // The name is returned unchanged, but whether it is new is stored for the ItemConfigured call
  // that follows, so the two must be called in that order for each item.
  NewCollection = destSet.Contain().IsNewItem(name);
  return name;
}

void TTestCollectionItemMapDestColumnOptions::ItemConfigured(const std::string& sourceName) {
  TSourceOptions& source = SourceSet()->SourceOptions();
  TDestOptions& dest = DestSet()->DestOptions();
  if (NewCollection) {
    // A new collection takes every source column as its fields, and the encoded map is stored
    // under the source name; an existing one replays the stored map instead.
    source.SelectAllColumns();
    dest.DestFieldNames = source.SourceColumnNames;
    SetNameValue(FieldsMaps, sourceName, EncodeFieldMap(source, dest));
  } else {
    DecodeFieldMap(source, dest, NameValueOf(FieldsMaps, sourceName));
  }
}

std::string TTestCollectionItemMapDestColumnOptions::GetDestName(int index) const {
  // at() throws for an index outside the item entries.
  return Items().at(static_cast<std::size_t>(index)).DestName;
}

void RegisterTestSessionClasses() {
  TRttiUtil::Register<TTestTableSourceOptions>("TableSourceOptions");
  TRttiUtil::Register<TTestQuerySourceOptions>("QuerySourceOptions");
  TRttiUtil::Register<TTestSchemaChoiceOptions>("SchemaChoiceOptions");
  TRttiUtil::Register<TTestCollectionDestOptions>("MongoCollectionDestOptions");
  TRttiUtil::Register<TTestCollectionsContainOptions>("MongoCollectionsContainOptions");
  TRttiUtil::Register<TTestCollectionItemMapDestColumnOptions>(
      "MongoCollectionItemMapDestColumnOptions");
}

}  // namespace vod::test

/*
 * Maps source items to MongoDB collections and keeps, per source name, an encoded field map in
 * FieldsMaps. The sequence of calls matters: ResolveDestName sets NewCollection from the
 * collection set, and the later ItemConfigured reads that flag to decide whether to build a map
 * from all source columns or apply the one already stored. The item list is saved as
 * "included;source;dest" entries joined by "|", and the field maps as delimited text read back by
 * SplitFieldsMaps.
 */
#include "mongo/MongoCollectionItemMapDestColumnOptions.h"

#include "app/base/Exception.h"
#include "app/base/IniFile.h"
#include "mongo/MongoCollectionsContainOptions.h"
#include "session/DelimitedText.h"
#include "session/DestOptions.h"
#include "session/DestSetOptions.h"
#include "session/FieldsMapStringTranslator.h"
#include "session/SourceOptions.h"
#include "session/SourceSetOptions.h"

namespace vod {

// Splits comma-separated entries, where a quoted entry may hold commas and uses "" for a quote.
// Any quote outside quoted text is dropped. For example, "a,b",c gives [a,b] and [c]; "x""y" gives
// [x"y]; a,b with a trailing comma gives a, b and an empty last entry; empty text gives no
// entries.
TStringList SplitFieldsMaps(std::string_view text) {
  TStringList entries;
  if (text.empty()) return entries;
  std::size_t p = 0;
  for (;;) {
    std::string entry;
    if (p < text.size() && text[p] == '"') {
      ++p;
      while (p < text.size()) {
        if (text[p] == '"') {
          if (p + 1 < text.size() && text[p + 1] == '"') {
            entry += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        entry += text[p++];
      }
    }
    while (p < text.size() && text[p] != ',') {
      if (text[p] != '"') entry += text[p];
      ++p;
    }
    entries.push_back(std::move(entry));
    if (p >= text.size()) break;
    ++p;  // the comma
  }
  return entries;
}

std::string MatchCollection(const std::string& sourceName, const TStringList& collections) {
  std::string name = sourceName;
  // Strips a path up to the last '\' or ':', then the last extension. For example,
  // C:\data\orders.csv gives "orders", and archive.tar.gz gives "archive.tar".
  const std::size_t cut = name.find_last_of("\\:");
  if (cut != std::string::npos) name = name.substr(cut + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  for (const std::string& collection : collections)
    if (collection == name) return collection;
  return ToBeCreatedMarker;
}

void TMongoCollectionItemMapDestColumnOptions::SaveToFile(const std::string& fileName,
                                                          const std::string& section) {
  TStringList entries;
  for (const TItemMapItem& item : Items())
    entries.push_back(std::string(item.Included ? "-1" : "0") + ";" + item.SourceName + ";" +
                      item.DestName);
  auto ini = OpenIniFile(fileName);
  ini->WriteString(section, "CollectionMaps", JoinText(entries, "|"));
  ini->WriteString(section, "FieldsMaps", JoinDelimitedText(FieldsMaps, ','));
  ini->UpdateFile();
}

void TMongoCollectionItemMapDestColumnOptions::LoadFromFile(const std::string& fileName,
                                                            const std::string& section) {
  auto ini = OpenIniFile(fileName);
  TItemMapItems& items = Items();
  items.clear();
  const std::string maps = ini->ReadString(section, "CollectionMaps", "");
  if (!maps.empty()) {
    for (const std::string& entry : SplitText(maps, "|")) {
      const TStringList parts = SplitText(entry, ";");
      // Excluded entries, and entries whose flag cannot be read, are skipped, so only included
      // items survive a save and load.
      if (parts.empty() || !StrToBoolDef(parts[0], false)) continue;
      TItemMapItem item;
      item.Included = true;
      item.SourceName = parts.size() > 1 ? parts[1] : "";
      item.DestName = parts.size() > 2 ? parts[2] : "";
      items.push_back(std::move(item));
    }
  }
  FieldsMaps = SplitFieldsMaps(ini->ReadString(section, "FieldsMaps", ""));
}

bool TMongoCollectionItemMapDestColumnOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TMongoCollectionItemMapDestColumnOptions*>(&other);
  return o && FieldsMaps == o->FieldsMaps && TItemMapDestColumnOptions::SameAs(other);
}

std::string TMongoCollectionItemMapDestColumnOptions::ResolveDestName(const std::string& name) {
  auto* destSet = dynamic_cast<TNItemDestSetOptions*>(DestSet());
  if (!destSet)
    throw Exception("TMongoCollectionItemMapDestColumnOptions.ResolveDestName: no collection set");
  TDestSetContainOptions& contain = destSet->Contain();
  if (auto* collections = dynamic_cast<TMongoCollectionsContainOptions*>(&contain))
    collections->RefreshCollectionNames();
  // The collection actually used is named after the sanitised name.
  NewCollection = contain.IsNewItem(contain.SanitizeItemName(name));
  return name;
}

void TMongoCollectionItemMapDestColumnOptions::ItemConfigured(const std::string& sourceName) {
  if (!SourceSet() || !DestSet())
    throw Exception("TMongoCollectionItemMapDestColumnOptions.ItemConfigured: sets not given");
  TSourceOptions& source = SourceSet()->SourceOptions();
  TDestOptions& dest = DestSet()->DestOptions();
  // For a new collection, every source column goes through under its own name, and the resulting
  // map is stored under the source name. For an existing collection, the stored map is decoded
  // back into the source and destination.
  if (NewCollection) {
    source.SelectAllColumns();
    dest.DestFieldNames = source.SourceColumnNames;
    SetNameValue(FieldsMaps, sourceName, EncodeFieldMap(source, dest));
  } else {
    DecodeFieldMap(source, dest, NameValueOf(FieldsMaps, sourceName));
  }
}

std::string TMongoCollectionItemMapDestColumnOptions::GetDestName(int index) const {
  const TItemMapItems& items = Items();
  // Indexes outside 0 to size minus 1 raise Exception.
  if (index < 0 || static_cast<std::size_t>(index) >= items.size())
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  return items[static_cast<std::size_t>(index)].DestName;
}

}  // namespace vod

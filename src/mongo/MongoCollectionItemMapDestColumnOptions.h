#pragma once

#include <memory>
#include <string>

#include "app/base/TextUtils.h"
#include "session/ItemMapDestColumnOptions.h"

namespace vod {

// The destination side of a many-to-many session: which source table goes to which collection
// (the shared item list), and the field map of every source table.
//
// Keys, in this order: "CollectionMaps" (one entry per item, entries joined by "|": the included
// flag "-1" or "0", the source table and the collection, joined by ";") and "FieldsMaps" (source
// table = field-map string, as a comma-separated list whose entries are quoted when they hold a
// blank, a comma, a double quote or a control character).
class TMongoCollectionItemMapDestColumnOptions : public TItemMapDestColumnOptions {
 public:
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // "CollectionMaps" replaces the items (entries whose flag is false are left out);
  // "FieldsMaps" replaces the field maps.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // FieldsMaps equal entry by entry and the base's comparison.
  bool SameAs(const TDataConvertModel& other) const override;
  // Returns name unchanged; reads the existing collections again and notes whether the
  // collection that name stands for (backslash and "/" as "_") is still to be created.
  std::string ResolveDestName(const std::string& name) override;
  // A new collection takes all columns of the source table under their own names, and that map
  // is recorded for the table; an existing one gets the table's recorded map.
  void ItemConfigured(const std::string& sourceName) override;
  std::string GetDestName(int index) const override;

  TStringList FieldsMaps;  // source table = field-map string
  bool NewCollection = false;
};

// The collection a source table is matched to automatically on the collection-map page: the
// entry of collections equal to the source name cut after its last backslash or ":" and without
// its last "." and what follows; ToBeCreatedMarker ("To Be Created") when there is none.
std::string MatchCollection(const std::string& sourceName, const TStringList& collections);

// The entries of a "FieldsMaps" value: split at commas; an entry enclosed in double quotes keeps
// its commas and blanks, and a doubled quote inside stands for one; other double quotes are
// dropped.
TStringList SplitFieldsMaps(std::string_view text);

}  // namespace vod

/*
 * Stores the source side's single INI key and builds the shared item list from source names. The
 * table variant reads those names from the first non-empty one of three keys and replaces the
 * whole list with them.
 */
#include "session/ItemMapSourceColumnOptions.h"

#include "app/base/Exception.h"
#include "app/base/IniFile.h"
#include "session/DelimitedText.h"
#include "session/TableItemMapSourceColumnOptions.h"

namespace vod {

void TItemMapSourceColumnOptions::SaveToFile(const std::string& fileName,
                                             const std::string& section) {
  auto ini = OpenIniFile(fileName);
  // UpdateFile writes the change to disk; without it the value would stay in the INI object only.
  ini->WriteBool(section, "IncludeAllSourceItems", IncludeAllSourceItems);
  ini->UpdateFile();
}

void TItemMapSourceColumnOptions::LoadFromFile(const std::string& fileName,
                                               const std::string& section) {
  // A missing key reads as true, which matches the member's default.
  IncludeAllSourceItems = OpenIniFile(fileName)->ReadBool(section, "IncludeAllSourceItems", true);
}

bool TItemMapSourceColumnOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TItemMapSourceColumnOptions*>(&other);
  return o && IncludeAllSourceItems == o->IncludeAllSourceItems;
}

void TItemMapSourceColumnOptions::SetItemsFromNames(const TStringList& names) {
  TItemMapItems& items = Items();
  // Clearing also drops the destination names and Included flags already set on the shared list,
  // which the destination side reads as well.
  items.clear();
  for (const std::string& name : names) items.push_back(TItemMapItem{true, name, ""});
}

TStringList TItemMapSourceColumnOptions::SourceNames() const {
  TStringList names;
  for (const TItemMapItem& item : Items()) names.push_back(item.SourceName);
  return names;
}

TItemMapItems& TItemMapSourceColumnOptions::Items() const {
  // Throws until SetItems has supplied the shared list.
  if (!items_) throw Exception("TItemMapSourceColumnOptions.Items: no item list");
  return *items_;
}

void TTableItemMapSourceColumnOptions::LoadFromFile(const std::string& fileName,
                                                    const std::string& section) {
  auto ini = OpenIniFile(fileName);
  // The keys are tried in the order SelectedItems, SelectedTables, Tables. When all three are
  // empty, the item list is emptied.
  TStringList names = SplitDelimitedText(ini->ReadString(section, "SelectedItems", ""));
  if (names.empty()) names = SplitDelimitedText(ini->ReadString(section, "SelectedTables", ""));
  if (names.empty()) names = SplitDelimitedText(ini->ReadString(section, "Tables", ""));
  SetItemsFromNames(names);
}

}  // namespace vod

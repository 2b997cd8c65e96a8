/*
 * Saves, loads and compares only the table name. The Schema and ShowViews copies are never
 * written, read or compared here.
 */
#include "source/SourceTableOptions.h"

#include "app/base/IniFile.h"

namespace vod {

void TSourceTableOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  auto ini = OpenIniFile(fileName);
  ini->WriteString(section, "SourceTable", Table);
  ini->UpdateFile();
}

void TSourceTableOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  auto ini = OpenIniFile(fileName);
  Table = ini->ReadString(section, "SourceTable", "");
  // An empty "SourceTable" falls back to the older key "Table".
  if (Table.empty()) Table = ini->ReadString(section, "Table", "");
}

bool TSourceTableOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TSourceTableOptions*>(&other);
  return o && Table == o->Table;
}

}  // namespace vod

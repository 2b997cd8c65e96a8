/*
 * Reads and writes LoadRowsType, LoadRows and SkipRows in one ini section, compares two such
 * models field by field, and adds the three values to the log text.
 */
#include "session/ConvertRowsSelectOptions.h"

#include "app/base/IniFile.h"
#include "app/base/TextUtils.h"

namespace vod {

void TConvertRowsSelectOptions::SaveToFile(const std::string& fileName,
                                           const std::string& section) {
  auto ini = OpenIniFile(fileName);
  ini->WriteString(section, "LoadRowsType", LoadRowsType);
  ini->WriteInteger(section, "LoadRows", LoadRows);
  ini->WriteInteger(section, "SkipRows", SkipRows);
  ini->UpdateFile();
}

void TConvertRowsSelectOptions::LoadFromFile(const std::string& fileName,
                                             const std::string& section) {
  auto ini = OpenIniFile(fileName);
  // A missing LoadRowsType reads as empty text.
  LoadRowsType = ini->ReadString(section, "LoadRowsType", "");
  // Row positions may pass 2^31.
  LoadRows = StrToInt64Def(Trim(ini->ReadString(section, "LoadRows", "")), 0);
  // Blanks are trimmed first, and missing or unparsable text falls back to 0, so "abc" loads as 0.
  SkipRows = StrToInt64Def(Trim(ini->ReadString(section, "SkipRows", "")), 0);
}

bool TConvertRowsSelectOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TConvertRowsSelectOptions*>(&other);
  // The other model must be of this class and match in all three fields.
  return o && LoadRowsType == o->LoadRowsType && LoadRows == o->LoadRows && SkipRows == o->SkipRows;
}

std::string TConvertRowsSelectOptions::GetLogText() const {
  // std::to_string prints the 64-bit row numbers in full.
  return TDataConvertModel::GetLogText() + "\r\nLoadRowsType: " + LoadRowsType +
         ", LoadRows: " + std::to_string(LoadRows) + ", SkipRows: " + std::to_string(SkipRows);
}

}  // namespace vod

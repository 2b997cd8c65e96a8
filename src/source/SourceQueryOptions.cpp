/*
 * Stores the SQL of a query source under the key "Sql". Line breaks are folded into "{<br>}"
 * markers on write and expanded to CR LF on read.
 */
#include "source/SourceQueryOptions.h"

#include "app/base/IniFile.h"
#include "app/base/TextUtils.h"

namespace vod {

std::string EncodeSqlLineBreaks(const std::string& sql) {
  // A bare LF or CR would end the INI line and cut the statement short.
  std::string text = ReplaceAll(sql, "\r\n", "{<br>}");
  text = ReplaceAll(text, "\n", "{<br>}");
  return ReplaceAll(text, "\r", "{<br>}");
}

std::string DecodeSqlLineBreaks(const std::string& text) {
  return ReplaceAll(text, "{<br>}", "\r\n");
}

void TSourceQueryOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  auto ini = OpenIniFile(fileName);
  ini->WriteString(section, "Sql", EncodeSqlLineBreaks(Sql));
  ini->UpdateFile();
}

void TSourceQueryOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  auto ini = OpenIniFile(fileName);
  Sql = DecodeSqlLineBreaks(ini->ReadString(section, "Sql", ""));
}

bool TSourceQueryOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TSourceQueryOptions*>(&other);
  // The texts are trimmed after encoding, so leading or trailing line breaks are already markers
  // and still count in the comparison.
  return o && Trim(EncodeSqlLineBreaks(Sql)) == Trim(EncodeSqlLineBreaks(o->Sql));
}

}  // namespace vod

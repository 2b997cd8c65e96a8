/*
 * Stores a run's failed-row limit and log file name in an ini section, and compares and logs them.
 */
#include "session/ConvertMiscOptions.h"

#include "app/base/IniFile.h"

namespace vod {

void TConvertMiscOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  auto ini = OpenIniFile(fileName);
  ini->WriteInteger(section, "ErrorsToAllow", ErrorsToAllow);
  ini->WriteString(section, "LogFile", LogFile);
  ini->UpdateFile();
}

void TConvertMiscOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  auto ini = OpenIniFile(fileName);
  // A missing key gives DefaultErrorsToAllow rather than the field's initial 0, so a new object
  // and one loaded from an empty section differ.
  ErrorsToAllow = ini->ReadInteger(section, "ErrorsToAllow", DefaultErrorsToAllow);
  LogFile = ini->ReadString(section, "LogFile", "");
}

bool TConvertMiscOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TConvertMiscOptions*>(&other);
  // A model of any other class never counts as the same.
  return o && ErrorsToAllow == o->ErrorsToAllow && LogFile == o->LogFile;
}

std::string TConvertMiscOptions::GetLogText() const {
  return TDataConvertModel::GetLogText() + "\r\nErrorsToAllow: " + std::to_string(ErrorsToAllow) +
         ", LogFile: " + LogFile;
}

}  // namespace vod

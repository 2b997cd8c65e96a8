/*
 * Holds the process-wide settings object, fills it from config.ini in the application data folder,
 * and reads and writes the launch-screen flag in the registry store. AppGlobals is a
 * function-local static, so it is created on first use and every caller shares the same instance.
 */
#include "app/base/AppSettings.h"

#include "app/base/Folders.h"
#include "app/base/IniFile.h"
#include "app/base/Registry.h"
#include "app/base/TextUtils.h"

namespace vod {

TAppGlobals& AppGlobals() {
  static TAppGlobals globals;
  return globals;
}

std::string ConfigIniFileName() {
  return ApplicationDataFolder(kProductName) + "config.ini";
}

void LoadConfigIni() {
  const std::string file = ConfigIniFileName();
  if (!FileExists(file)) return;
  TMyIniFile ini(file);
  TAppGlobals& globals = AppGlobals();
  globals.DefaultFieldType = ini.ReadString("DBImport", "DefaultFieldType", "");
  globals.ReadBuffer = ini.ReadInteger("DBRead", "ReadBuffer", 50);
  // 50 is also the default, so [Unload] ReadBuffer is read both when [DBRead] lacks the value and
  // when it is exactly 50; e.g. [DBRead] 50 with [Unload] 200 gives 200.
  if (globals.ReadBuffer == 50) globals.ReadBuffer = ini.ReadInteger("Unload", "ReadBuffer", 50);
  globals.NotCreateEmptyExportFile = ini.ReadBool("DBExport", "NotCreateEmptyExportFile", false);
}

std::string ConfigIniValue(const std::string& section, const std::string& key) {
  const std::string file = ConfigIniFileName();
  if (!FileExists(file)) return "";
  return TMyIniFile(file).ReadString(section, key, "");
}

bool TAppSettings::ReadShowLaunch() {
  const std::string text = ReadRegistryText(kRegistryKey, "NotShowLaunch");
  const bool notShow = StrToBoolDef(text, false);
  // The stored flag is negated: WriteShowLaunch(true) stores "0", which reads back as not-show
  // false, so it returns true.
  return !notShow;
}

void TAppSettings::WriteShowLaunch(bool showLaunch) {
  WriteRegistryText(kRegistryKey, "NotShowLaunch", showLaunch ? "0" : "-1");
}

}  // namespace vod

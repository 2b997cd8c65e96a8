#pragma once

#include <string>

namespace vod {

constexpr const char* kProductName = "Vodrelle";
constexpr const char* kRegistryKey = "Software\\Quendrix\\Vodrelle";

// Application-wide settings: set once at start-up, read everywhere afterwards.
struct TAppGlobals {
  int MaxProgressStep = 1000;
  bool UseStandardDateTimeText = false;
  bool ShowLaunch = true;
  // From config.ini.
  std::string DefaultFieldType;
  int ReadBuffer = 50;
  bool NotCreateEmptyExportFile = false;
};

TAppGlobals& AppGlobals();

// Reads config.ini of the application data folder (only when it exists) into AppGlobals:
// [DBImport] DefaultFieldType, [DBRead] ReadBuffer (when exactly 50, [Unload] ReadBuffer instead),
// [DBExport] NotCreateEmptyExportFile.
void LoadConfigIni();
std::string ConfigIniFileName();
// Reads a value of config.ini (empty when the file or the value is missing).
std::string ConfigIniValue(const std::string& section, const std::string& key);

// "NotShowLaunch" of the product key: "-1", any non-zero number or "True" is true; anything else
// (also empty) false. Reading a missing value creates it empty.
class TAppSettings {
 public:
  static bool ReadShowLaunch();
  static void WriteShowLaunch(bool showLaunch);
};

}  // namespace vod

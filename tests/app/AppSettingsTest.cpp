/*
 * Checks how config ini values and the registry's launch flag are read and written. The global
 * settings are reset before each test and restored after it.
 */
#include <gtest/gtest.h>

#include "app/base/AppSettings.h"
#include "app/base/Folders.h"
#include "app/base/Registry.h"
#include "support/TestEnv.h"

namespace vod {
namespace {

class AppSettingsTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    saved_ = AppGlobals();
    // Each test starts from default globals, and TearDown puts the saved globals back so no test's
    // values reach another test.
    AppGlobals() = TAppGlobals{};
  }
  void TearDown() override {
    AppGlobals() = saved_;
    TempDirTest::TearDown();
  }
  TAppGlobals saved_;
};

TEST_F(AppSettingsTest, ReadBufferFallsBackToUnloadOnlyWhenItIsFifty) {
  struct Case {
    std::string ini;
    int expected;
  };
  // DBRead's ReadBuffer is used unless it is 50, the value an empty file yields; in that case
  // Unload's value is taken, as in 50 → 200, and a missing DBRead key gives 50 → 300.
  const Case cases[] = {
      {"[DBRead]\nReadBuffer=50\n[Unload]\nReadBuffer=200\n", 200},
      {"[DBRead]\nReadBuffer=80\n[Unload]\nReadBuffer=200\n", 80},
      {"[Unload]\nReadBuffer=300\n", 300},
      {"", 50},
  };
  for (const Case& c : cases) {
    WriteFile(ConfigIniFileName(), c.ini);
    // The globals are reset before each load, so a value from the previous case cannot survive a
    // key that the next file lacks.
    AppGlobals() = TAppGlobals{};
    LoadConfigIni();
    EXPECT_EQ(AppGlobals().ReadBuffer, c.expected) << c.ini;
  }
}

TEST_F(AppSettingsTest, MissingConfigKeepsDefaultsAndOtherKeysAreRead) {
  LoadConfigIni();
  EXPECT_EQ(AppGlobals().ReadBuffer, 50);
  EXPECT_FALSE(AppGlobals().NotCreateEmptyExportFile);
  WriteFile(ConfigIniFileName(),
            "[DBImport]\nDefaultFieldType=text\n[DBExport]\nNotCreateEmptyExportFile=1\n");
  LoadConfigIni();
  EXPECT_EQ(AppGlobals().DefaultFieldType, "text");
  EXPECT_TRUE(AppGlobals().NotCreateEmptyExportFile);
  EXPECT_EQ(ConfigIniValue("DBImport", "DefaultFieldType"), "text");
}

TEST_F(AppSettingsTest, NotShowLaunch) {
  EXPECT_TRUE(TAppSettings::ReadShowLaunch());  // missing: created empty, shows the dialog
  struct Case {
    std::string stored;
    bool showLaunch;
  };
  // "-1", "5" and "True" hide the launch dialog, while "0", "False" and unreadable text show it.
  for (const Case& c : {Case{"-1", false}, Case{"5", false}, Case{"True", false}, Case{"0", true},
                        Case{"False", true}, Case{"junk", true}}) {
    WriteRegistryText(kRegistryKey, "NotShowLaunch", c.stored);
    EXPECT_EQ(TAppSettings::ReadShowLaunch(), c.showLaunch) << c.stored;
  }
  TAppSettings::WriteShowLaunch(false);
  EXPECT_EQ(ReadRegistryText(kRegistryKey, "NotShowLaunch"), "-1");
}

}  // namespace
}  // namespace vod

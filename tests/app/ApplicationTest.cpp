/*
 * Checks the application singleton. Accessors raise before an application exists, and creation
 * builds its factories and logon options. A second creation aborts, and destruction clears both
 * the instance and the global session object factory.
 */
#include <gtest/gtest.h>

#include "app/Brannoc.h"
#include "app/base/AppInstance.h"
#include "app/base/Exception.h"
#include "session/SessionObjectFactory.h"
#include "support/TestEnv.h"

namespace vod {
namespace {

class ApplicationTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Classes are registered before any application is created in these tests.
    RegisterAllClasses();
  }
};

TEST_F(ApplicationTest, AccessorsFailBeforeTheApplicationExists) {
  ASSERT_FALSE(TApp::Exists());
  struct Case {
    std::function<void()> call;
    std::string message;
  };
  // Each accessor raises an Exception whose message names its own class.
  const Case cases[] = {
      {[] { TApp::Instance(); }, "TApp not create."},
      {[] { TConvertApp::Instance(); }, "TConvertApp not create."},
      {[] { TBrannoc::Instance(); }, "TBrannoc not create."},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.message;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  EXPECT_FALSE(IsGuiMode());
}

TEST_F(ApplicationTest, OneInstanceWithEverythingBuilt) {
  // A "name=value" parameter makes this a command-line run; the test below, with no parameters,
  // sees IsCommandLine false.
  auto app = TVodrelle::Create("/opt/bin/Vodrelle.exe", {"logfile=x.log"});
  EXPECT_EQ(&TApp::Instance(), app.get());
  EXPECT_EQ(&TBrannoc::Instance(), app.get());
  EXPECT_EQ(app->AppName, "Vodrelle");
  EXPECT_TRUE(app->IsCommandLine());
  EXPECT_NE(app->DBObjectFactory, nullptr);
  EXPECT_NE(app->MongoObjectFactory, nullptr);
  EXPECT_NE(app->DBConvertObjectFactory, nullptr);
  EXPECT_NE(app->MongoConvertObjectFactory, nullptr);
  EXPECT_EQ(&GlobalSessionObjectFactory(), app->SessionObjectFactory.get());
  EXPECT_NE(app->SourceLogonOption(), nullptr);
  EXPECT_NE(app->TargetLogonOption(), nullptr);
  EXPECT_NE(app->GetSystemInfo().find("System Decimal Separator: "), std::string::npos);
  // A second application object is refused silently.
  EXPECT_THROW(TVodrelle::Create("vodrelle", {}), EAbort);
  // Resetting the pointer destroys the only instance, after which Exists and the global factory
  // check both report none.
  app.reset();
  EXPECT_FALSE(TApp::Exists());
  EXPECT_FALSE(HasGlobalSessionObjectFactory());
}

TEST_F(ApplicationTest, AppNameDropsOnlyALowerCaseExe) {
  struct Case {
    std::string path, name;
  };
  // Only a lower-case ".exe" suffix is dropped, so "VODRELLE.EXE" stays whole, while a directory
  // prefix is always removed.
  for (const Case& c : {Case{"Vodrelle.exe", "Vodrelle"}, Case{"VODRELLE.EXE", "VODRELLE.EXE"},
                        Case{"/usr/bin/vodrelle", "vodrelle"}}) {
    auto app = TVodrelle::Create(c.path, {});
    EXPECT_EQ(app->AppName, c.name);
    EXPECT_FALSE(app->IsCommandLine());
  }
}

}  // namespace
}  // namespace vod

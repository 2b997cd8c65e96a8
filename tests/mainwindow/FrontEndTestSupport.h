#pragma once

// What the main window's controller tests share: the application object with its factories,
// runners that run jobs at once (or when told), scripted dialogs, and logon fields for the test
// servers.

#include <deque>
#include <memory>
#include <string>

#include "app/Brannoc.h"
#include "gui/control/JobRunner.h"
#include "mainwindow/control/MainFormController.h"
#include "mainwindow/control/MongoLogonController.h"
#include "mainwindow/control/PostgresLogonController.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"

namespace vod::test {

// Holds posted jobs until Flush runs them: shows what the window does while a connection is
// busy.
class TManualJobRunner : public TJobRunner {
 public:
  void Post(TWork work, TDone done) override;
  void PostQuiet(TWork work) override { jobs_.emplace_back(std::move(work), nullptr); }
  bool Busy() const override;
  bool AskOwner(const std::function<bool()>& question) override { return question(); }
  // Runs every held job (and those they post) in order.
  void Flush();

 private:
  // A job without `done` is quiet: it does not count as busy.
  std::deque<std::pair<TWork, TDone>> jobs_;
};

TPostgresLogonFields PgFields(const std::string& database);
// auth: the authenticating FerretDB with the admin user, else the one without authentication.
TMongoLogonFields MongoFields(const std::string& database, bool auth);

class FrontEndTest : public TempDirTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Connects both logons with these databases and closes the logon dialog.
  void LogOn(const std::string& pgDatabase, const std::string& mongoDatabase);

  std::unique_ptr<TVodrelle> app;
  TInlineJobRunner sourceRunner;
  TInlineJobRunner targetRunner;
  TScriptedDialogs dialogs;
  std::unique_ptr<TMainFormController> controller;
};

}  // namespace vod::test

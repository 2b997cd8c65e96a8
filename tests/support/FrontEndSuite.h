#pragma once

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

namespace vod {
class TVodrelle;
}

namespace vod::test {

class TScriptedDialogs;

// What the Qt suites of the main window and the windows it opens share: the application in
// windowed mode with its errors shown through the scripted dialogs, a PostgreSQL database loaded
// with Chinook and a MongoDB database of the suite's own, and a fresh home folder per test.
struct TFrontEndSuite {
  std::unique_ptr<TVodrelle> App;
  std::string PgDatabase;
  std::string MongoDatabase;
  std::unique_ptr<QTemporaryDir> Home;

  // For initTestCase: logging, the class registry and the application; errors reach
  // dialogs.ShowError (on the window's thread also when a worker reports them); the two databases
  // are named after prefix.
  void Start(TScriptedDialogs& dialogs, const std::string& prefix);
  // For cleanupTestCase: the application goes, the two databases are dropped.
  void Finish();
  // For init: HOME and the XDG folders point into a new temporary folder, the start dialog is
  // shown or not, the log files are opened there and the dialogs forget earlier calls.
  bool EnterFreshHome(TScriptedDialogs& dialogs, bool showLaunch);
};

}  // namespace vod::test

/*
 * Sets up what the Qt front-end suites share. Start builds the application in GUI mode, sends its
 * errors to the scripted dialogs and creates two uniquely named databases, loading Chinook into
 * the PostgreSQL one. Finish clears those hooks before it drops the application and both
 * databases. EnterFreshHome gives each test its own temporary home and log files.
 */
#include "support/FrontEndSuite.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "app/Brannoc.h"
#include "app/base/AppSettings.h"
#include "app/base/Log.h"
#include "gui/GuiApplication.h"
#include "support/IndependentClients.h"
#include "support/ScriptedDialogs.h"

namespace vod::test {

void TFrontEndSuite::Start(TScriptedDialogs& dialogs, const std::string& prefix) {
  InitLogging();
  RegisterAllClasses();
  App = TVodrelle::Create("vodrelle", {});
  App->GuiMode = true;
  TVodrelle* app = App.get();
  static_cast<TGuiApplication*>(qApp)->OnUnexpectedError = [app](const std::exception& error) {
    app->HandleException(error);
  };
  SetErrorDisplay([&dialogs](const std::string& message) {
    // The error display can be called from a worker thread; with AutoConnection on qApp, ShowError
    // runs on the application's thread, queued when called from another thread.
    QMetaObject::invokeMethod(
        qApp, [&dialogs, message] { dialogs.ShowError(message); }, Qt::AutoConnection);
  });
  PgDatabase = UniqueName(prefix);
  MongoDatabase = UniqueName(prefix);
  CreatePgDatabase(PgDatabase);
  LoadChinook(PgDatabase);
}

void TFrontEndSuite::Finish() {
  SetErrorDisplay(nullptr);
  // The handler holds a raw pointer to the application, so it is cleared before App is reset.
  static_cast<TGuiApplication*>(qApp)->OnUnexpectedError = nullptr;
  App.reset();
  DropPgDatabase(PgDatabase);
  DropMongoDatabase(MongoDatabase);
}

bool TFrontEndSuite::EnterFreshHome(TScriptedDialogs& dialogs, bool showLaunch) {
  Home = std::make_unique<QTemporaryDir>();
  if (!Home->isValid()) return false;
  const QByteArray dir = Home->path().toUtf8();
  qputenv("HOME", dir);
  qputenv("XDG_CONFIG_HOME", dir + "/config");
  qputenv("XDG_DOCUMENTS_DIR", dir + "/Documents");
  AppGlobals().ShowLaunch = showLaunch;
  App->OpenLogs();
  dialogs.Clear();
  return true;
}

}  // namespace vod::test

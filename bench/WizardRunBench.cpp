// A saved session run from the conversion wizard, as a user runs it: the main window logs on,
// the session opens in its wizard at the summary page, "Next" starts the run on the wizard's
// run thread while the window's event loop shows the progress, and the program ends when the
// run has ended. Offscreen Qt platform; the servers come from VOD_PG_HOST, VOD_PG_PORT,
// VOD_PG_USER, VOD_PG_PASSWORD, VOD_PG_DATABASE, VOD_MONGO_HOST, VOD_MONGO_PORT,
// VOD_MONGO_DATABASE and (optional) VOD_MONGO_USER, VOD_MONGO_PASSWORD, VOD_MONGO_AUTHDB.
//
//   vod_bench_wizard <session file>
//
// Prints {"run_seconds": s} (from "Next" on the summary page to the end of the run) on stdout.
#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchDialogs.h"
#include "app/Brannoc.h"
#include "app/base/Log.h"
#include "gui/GuiApplication.h"
#include "gui/control/DialogFactory.h"
#include "gui/control/JobRunner.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/WizardInstall.h"
#include "mainwindow/control/MainFormController.h"
#include "mainwindow/control/MongoLogonController.h"
#include "mainwindow/control/PostgresLogonController.h"
#include "wizard/WizardHost.h"
#include "wizard/control/ConvertWizard.h"

namespace {

std::string Env(const char* name, const char* fallback = nullptr) {
  return vod::bench::Env("vod_bench_wizard", name, fallback);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vod;
  if (argc != 2) {
    std::fprintf(stderr, "usage: vod_bench_wizard <session file>\n");
    return 2;
  }
  const std::string session = argv[1];
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TGuiApplication application(argc, argv);
  InitLogging();
  RegisterAllClasses();

  auto app = TVodrelle::Create("vodrelle", {});
  app->GuiMode = true;
  bench::TNoDialogs dialogs;
  TMainForm form(*app, dialogs);
  form.resize(1280, 800);
  TWizardInstall install(form, dialogs);
  TMainFormController& controller = form.Controller();
  TPostgresLogonController& source = controller.SourceLogon();
  source.Fields.Server = Env("VOD_PG_HOST");
  source.Fields.Port = std::atoi(Env("VOD_PG_PORT").c_str());
  source.Fields.Username = Env("VOD_PG_USER");
  source.Fields.Password = Env("VOD_PG_PASSWORD");
  source.Fields.Database = Env("VOD_PG_DATABASE");
  TMongoLogonController& target = controller.TargetLogon();
  target.Fields.Server = Env("VOD_MONGO_HOST");
  target.Fields.Port = std::atoi(Env("VOD_MONGO_PORT").c_str());
  target.Fields.Username = Env("VOD_MONGO_USER", "");
  target.Fields.Password = Env("VOD_MONGO_PASSWORD", "");
  if (!target.Fields.Username.empty())
    target.Fields.AuthDatabase = Env("VOD_MONGO_AUTHDB", "admin");
  target.Fields.Database = Env("VOD_MONGO_DATABASE");
  source.Connect();
  target.Connect();
  const auto waitWhile = [&application](const auto& condition) {
    while (condition()) application.processEvents(QEventLoop::WaitForMoreEvents);
  };
  waitWhile([&] { return !source.Connected() || !target.Connected(); });
  waitWhile([&] { return controller.SourceBusy() || controller.TargetBusy(); });

  TWizardHost& host = install.Host();
  host.OpenSession("", session);
  waitWhile([&] { return host.Wizard() == nullptr; });
  TConvertWizard& wizard = *host.Wizard();
  if (wizard.Frame().CurrentPage() != wizard.SummaryPage) {
    std::fprintf(stderr, "vod_bench_wizard: the session did not open at its summary\n");
    return 1;
  }
  QElapsedTimer timer;
  timer.start();
  wizard.Next(*wizard.SummaryPage);
  if (!wizard.Running()) {
    std::fprintf(stderr, "vod_bench_wizard: the run did not start\n");
    return 1;
  }
  waitWhile([&] { return wizard.Running(); });
  const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  std::printf("{\"run_seconds\": %.3f}\n", seconds);
  return 0;
}

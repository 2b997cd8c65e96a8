// How long the main window takes to show the source tree of a schema with many tables: the
// catalogue read on the source connection's thread, then the tree model and the view, measured
// from choosing the schema until the view has painted the filled tree. Offscreen Qt platform;
// the servers come from VOD_PG_HOST, VOD_PG_PORT, VOD_PG_USER, VOD_PG_PASSWORD.
//
//   vod_bench_tree [tables] [rounds]          (default 5000 tables, 7 rounds)
#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchDialogs.h"
#include "app/Brannoc.h"
#include "app/base/Log.h"
#include "gui/GuiApplication.h"
#include "gui/ObjectTreeModel.h"
#include "gui/control/DialogFactory.h"
#include "gui/control/JobRunner.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/ObjectViews.h"
#include "mainwindow/control/DBObjectTreeController.h"
#include "mainwindow/control/MainFormController.h"
#include "mainwindow/control/PostgresLogonController.h"
#include "source/UniConnection.h"

namespace {

std::string Env(const char* name, const char* fallback = nullptr) {
  return vod::bench::Env("vod_bench_tree", name, fallback);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vod;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const int tables = argc > 1 ? std::atoi(argv[1]) : 5000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  TGuiApplication application(argc, argv);
  InitLogging();
  RegisterAllClasses();

  // The database: one schema with the tables, one with a single table to switch away to.
  const std::string database = "vod_bench_tree";
  {
    TUniConnection admin;
    admin.Server = Env("VOD_PG_HOST");
    admin.Port = std::atoi(Env("VOD_PG_PORT").c_str());
    admin.Username = Env("VOD_PG_USER");
    admin.Password = Env("VOD_PG_PASSWORD");
    admin.Database = "postgres";
    admin.Open();
    admin.Execute("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)");
    admin.Execute("CREATE DATABASE " + database);
    admin.Close();
    admin.Database = database;
    admin.Open();
    admin.Execute("CREATE SCHEMA wide");
    admin.Execute("CREATE SCHEMA narrow");
    admin.Execute("CREATE TABLE narrow.one (id int)");
    // A few hundred tables per transaction: each holds a lock until its transaction ends.
    for (int first = 1; first <= tables; first += 250)
      admin.Execute("DO $$ BEGIN FOR i IN " + std::to_string(first) + ".." +
                    std::to_string(std::min(tables, first + 249)) +
                    " LOOP EXECUTE format('CREATE TABLE wide.t%s (id int, name text)', i); "
                    "END LOOP; END $$");
  }

  auto app = TVodrelle::Create("vodrelle", {});
  bench::TNoDialogs dialogs;
  TMainForm form(*app, dialogs);
  form.resize(1280, 800);
  TMainFormController& controller = form.Controller();
  TPostgresLogonController& logon = controller.SourceLogon();
  logon.Fields.Server = Env("VOD_PG_HOST");
  logon.Fields.Port = std::atoi(Env("VOD_PG_PORT").c_str());
  logon.Fields.Username = Env("VOD_PG_USER");
  logon.Fields.Password = Env("VOD_PG_PASSWORD");
  logon.Fields.Database = database;
  logon.Connect();
  while (logon.State() == TLogonState::Connecting)
    application.processEvents(QEventLoop::WaitForMoreEvents);
  if (!logon.Connected()) return 1;

  TDBObjectView& view = form.SourceView();
  TObjectTreeModel& model = view.Model();
  const auto waitFor = [&](const std::string& schema, int count) {
    while (model.Content().RootText != schema ||
           static_cast<int>(model.Content().Groups.at(0).Items.size()) != count)
      application.processEvents(QEventLoop::WaitForMoreEvents);
  };
  controller.SourceTree().Fill();
  while (!controller.SourceTree().Filled())
    application.processEvents(QEventLoop::WaitForMoreEvents);

  std::vector<double> catalogue;
  std::vector<double> total;
  for (int round = 0; round < rounds; ++round) {
    controller.SourceTree().SelectSchema("narrow");
    waitFor("narrow", 1);
    QElapsedTimer timer;
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    timer.start();
    controller.SourceTree().SelectSchema("wide");
    while (reset.isEmpty()) application.processEvents(QEventLoop::WaitForMoreEvents);
    catalogue.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    waitFor("wide", tables);
    // The view lays out and paints the expanded tree.
    form.grab();
    total.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  std::sort(catalogue.begin(), catalogue.end());
  std::sort(total.begin(), total.end());
  const auto median = [](const std::vector<double>& v) { return v[v.size() / 2]; };
  std::printf(
      "tree fill of %d tables, %d rounds: median %.0f ms (until the model holds the names %.0f "
      "ms), "
      "best %.0f ms, worst %.0f ms\n",
      tables, rounds, median(total), median(catalogue), total.front(), total.back());
  logon.Disconnect();
  while (form.SourceRunner().Busy()) application.processEvents(QEventLoop::WaitForMoreEvents);
  return 0;
}

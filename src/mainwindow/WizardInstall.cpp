/*
 * Creates a wizard host over the main window's source and target runners. It registers closures
 * with the controller and two free setters that start wizards, open sessions, create batch files,
 * schedule tasks and view MongoDB queries. The closures hold a raw host pointer or references to
 * the form and the dialog factory. The destructor therefore clears each hook before it destroys
 * the host.
 */
#include "mainwindow/WizardInstall.h"

#include <QApplication>

#include "app/Brannoc.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/control/MainFormController.h"
#include "mainwindow/tools/DatabaseTools.h"
#include "tasks/gui/TaskListForm.h"
#include "wizard/WizardHost.h"

namespace vod {

TWizardInstall::TWizardInstall(TMainForm& form, TDialogFactory& dialogs)
    : form_(form),
      host_(
          std::make_unique<TWizardHost>(form.SourceRunner(), form.TargetRunner(), dialogs, &form)) {
  TWizardHost* host = host_.get();
  TMainFormController& controller = form.Controller();
  controller.SetWizardStarter([host](const std::string& type) { host->StartWizard(type); });
  controller.SetSessionOpener(
      [host](const std::string& type, const std::string& file) { host->OpenSession(type, file); });
  controller.SetActionHandler("actCreateBatchFile", [host] { host->CreateBatchFile(); });
  // "Create && Schedule Task" of the batch-file dialog: the new-task wizard on the script.
  SetTaskScheduleStarter([&dialogs](QWidget* parent, const std::string& script) {
    ShowTaskSchedulerForNewTask(parent, dialogs, script);
  });
  // "View" of a destination: the query window, modal over the wizard, on the target connection.
  SetMongoQueryViewer([&form, &dialogs](const std::string& shellText) {
    // Prefers the active window, so the query window is modal over the wizard when one is open;
    // without an active window it opens over the main form.
    QWidget* over = QApplication::activeWindow();
    ShowMongoQueryModal(over ? over : &form, dialogs, *form.App().MongoObjectFactory,
                        form.TargetRunner(), shellText);
  });
  // When a wizard closes, the main window is raised and given focus again.
  host_->OnWizardClosed = [&form] {
    form.raise();
    form.activateWindow();
  };
}

TWizardInstall::~TWizardInstall() {
  TMainFormController& controller = form_.Controller();
  controller.SetWizardStarter(nullptr);
  controller.SetSessionOpener(nullptr);
  controller.SetActionHandler("actCreateBatchFile", nullptr);
  SetTaskScheduleStarter(nullptr);
  SetMongoQueryViewer(nullptr);
  // Reset last, after every hook that calls the host has been cleared.
  host_.reset();
}

}  // namespace vod

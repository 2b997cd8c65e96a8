#include "mainwindow/WizardInstall.h"

#include "mainwindow/MainForm.h"
#include "mainwindow/control/MainFormController.h"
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
  host_.reset();
}

}  // namespace vod

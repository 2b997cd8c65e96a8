#include "mainwindow/WizardInstall.h"

#include "mainwindow/MainForm.h"
#include "mainwindow/control/MainFormController.h"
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
  host_.reset();
}

}  // namespace vod

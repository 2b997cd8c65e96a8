#pragma once

#include <memory>

namespace vod {

class TDialogFactory;
class TMainForm;
class TWizardHost;

// Gives a main window its conversion wizards: the four wizard actions and the start dialog's
// wizard links start them, the open-session actions, saved sessions and recent files open a
// session in them, "Create Batch File" shows the batch-file dialog, whose "Create && Schedule
// Task" opens the task windows' new-task wizard on the script; "View" of a destination opens the
// MongoDB query window. Takes the hooks off
// again when it goes, which must be before the main window does.
class TWizardInstall {
 public:
  TWizardInstall(TMainForm& form, TDialogFactory& dialogs);
  ~TWizardInstall();
  TWizardInstall(const TWizardInstall&) = delete;
  TWizardInstall& operator=(const TWizardInstall&) = delete;

  TWizardHost& Host() const { return *host_; }

 private:
  TMainForm& form_;
  std::unique_ptr<TWizardHost> host_;
};

}  // namespace vod

#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tasks/TaskScheduler.h"
#include "tasks/ui/TriggerPanel.h"

namespace vod {

// The new-task wizard ("Scheduled task wizard") without its widgets: the values of its controls,
// which page shows, what "&Next >", "< &Back", "&Finish" and "Cancel" do. The window shows the
// page Page(), binds its controls to the fields and forwards its buttons.
class TNewTaskWizardController {
 public:
  enum class TPage { CustomData, TaskName, TriggerDetails, AccountInfo, Finish };

  static constexpr const char* Caption = "Scheduled task wizard";
  // The scripts of the batch-file dialog are ".sh" files; programs have no extension of their
  // own (the file dialogs always offer "All Files" too).
  static constexpr const char* BrowseFilter = "Shell scripts (*.sh)|*.sh";
  static constexpr const char* CommentsPrompt = "Type your comments here...";
  // The entries of "Perform this task:" (cbTriggerType), in order.
  static const std::vector<std::string>& TriggerTypeEntries();
  // The trigger kind of an entry (monthly: by date; "T&he" makes it by weekday).
  static TTriggerType TriggerTypeOf(int entry);
  static std::string PageTitle(TPage page);

  // application: the program the task starts (empty: this program).
  TNewTaskWizardController(TTaskScheduler& scheduler, const std::string& application);

  TPage Page() const { return page_; }
  bool IsLastPage() const { return page_ == TPage::Finish; }
  // "&Next >" reads "&Finish" on the last page.
  std::string NextCaption() const { return IsLastPage() ? "&Finish" : "&Next >"; }
  bool BackEnabled() const { return page_ != TPage::CustomData; }
  bool NextEnabled() const;

  // Page "Custom Data".
  std::string ApplicationName, Parameters, WorkDir, Creator, Comments;
  bool RunWithHighestPrivileges = false;
  bool HighestPrivilegesEnabled() const;
  // "&Browse...": the chosen file becomes the application, its folder the working directory.
  void ChooseApplication(const std::string& file);

  // Page "Task Name".
  std::string TaskName;
  int TriggerTypeIndex = -1;
  bool SpecificUser = false;  // "Any User" / "Specific User"
  std::string User;           // edUser
  bool RemoteConnection = false;
  bool UserGroupVisible() const;
  bool UserEditEnabled() const { return UserGroupVisible() && SpecificUser; }
  bool ConnectionGroupVisible() const;

  // Page "Trigger Details".
  TTriggerPanel Trigger;

  // Page "Account Info".
  std::string Account, Password;

  // Page "Finish".
  std::string FinishTaskName() const;
  std::string FinishScheduleText() const;

  // The buttons; each returns whether the page changed (Finish and Cancel: whether the wizard
  // closes).
  bool Next();
  bool Back();
  bool Finish();
  bool Cancel();

  // The result: whether it ended with Finish, and the task.
  bool Accepted() const { return accepted_; }
  TTaskItem* Item() const { return item_; }

  // Slots the window binds: a Yes/No question and a message.
  std::function<bool(const std::string&)> Confirm;
  std::function<void(const std::string&)> ShowError;

 private:
  bool LeaveTaskName();
  bool LeaveTriggerDetails();
  bool LeaveAccountInfo();
  void DropItem();
  void Error(const std::string& message);

  TTaskScheduler& scheduler_;
  TPage page_ = TPage::CustomData;
  TTaskItem* item_ = nullptr;
  bool eventType_ = false;
  bool accepted_ = false;
};

}  // namespace vod

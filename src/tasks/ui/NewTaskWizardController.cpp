/*
 * Runs the new-task wizard as a page state machine over a TTaskScheduler. Next checks NextEnabled,
 * then runs the leave step of the current page. Leaving Task Name makes or replaces the task item
 * with one Execute action and a trigger of the chosen kind. Leaving Trigger Details swaps in the
 * trigger built from the panel, and leaving Account Info sets the account and cycles the item.
 * Back and Cancel call DropItem, which forgets the item and refreshes the scheduler, when the page
 * that made the item is left backwards; errors and questions go through the ShowError and Confirm
 * callbacks.
 */
#include "tasks/ui/NewTaskWizardController.h"

#include "app/base/Folders.h"
#include "tasks/Accounts.h"
#include "tasks/BatchOptions.h"
#include "tasks/Process.h"
#include "tasks/TriggerSchedule.h"

namespace vod {

// The order must match the types table of TriggerTypeOf, since an entry's index is its key there.
const std::vector<std::string>& TNewTaskWizardController::TriggerTypeEntries() {
  static const std::vector<std::string> entries{"One time only",
                                                "Daily",
                                                "Weekly",
                                                "Monthly",
                                                "Wen my computer starts",
                                                "When I log on",
                                                "Wnen Idle",
                                                "On connection to user session",
                                                "On disconnect from user session",
                                                "On workstation lock",
                                                "On workstation unlock"};
  return entries;
}

TTriggerType TNewTaskWizardController::TriggerTypeOf(int entry) {
  static const TTriggerType types[] = {
      TTriggerType::ttOnce,        TTriggerType::ttDaily,     TTriggerType::ttWeekly,
      TTriggerType::ttMonthlyDate, TTriggerType::ttAtStartup, TTriggerType::ttAtLogon,
      TTriggerType::ttOnIdle,      TTriggerType::ttOnConnect, TTriggerType::ttOnDisconnect,
      TTriggerType::ttOnLock,      TTriggerType::ttOnUnlock};
  // Any index outside the 11 entries, such as the initial TriggerTypeIndex of -1, yields
  // ttUnknown.
  return entry >= 0 && entry < 11 ? types[entry] : TTriggerType::ttUnknown;
}

std::string TNewTaskWizardController::PageTitle(TPage page) {
  static const char* const titles[] = {"Custom Data", "Task Name", "Trigger Details",
                                       "Account Info", "Finish"};
  // Indexed by the enum's order, which the titles follow.
  return titles[static_cast<int>(page)];
}

TNewTaskWizardController::TNewTaskWizardController(TTaskScheduler& scheduler,
                                                   const std::string& application)
    : scheduler_(scheduler) {
  // With no application given, the task starts this program and the working directory stays empty.
  ApplicationName = application.empty() ? TBatchOptions::ProgramPath() : application;
  if (!application.empty()) WorkDir = ExtractFilePath(application);
  Creator = CurrentUserName();
  // The prompt text doubles as the unchanged value: LeaveTaskName stores an empty comment while
  // the prompt remains.
  Comments = CommentsPrompt;
  Account = scheduler.AccountName();
  const TTaskDate today = Today();
  Trigger.StartDate = today;
}

bool TNewTaskWizardController::HighestPrivilegesEnabled() const {
  return IsUserAdmin();
}

void TNewTaskWizardController::ChooseApplication(const std::string& file) {
  ApplicationName = file;
  WorkDir = ExtractFilePath(file);
}

bool TNewTaskWizardController::UserGroupVisible() const {
  const TTriggerType type = TriggerTypeOf(TriggerTypeIndex);
  return type == TTriggerType::ttAtLogon || type == TTriggerType::ttOnConnect ||
         type == TTriggerType::ttOnDisconnect || type == TTriggerType::ttOnLock ||
         type == TTriggerType::ttOnUnlock;
}

bool TNewTaskWizardController::ConnectionGroupVisible() const {
  const TTriggerType type = TriggerTypeOf(TriggerTypeIndex);
  return type == TTriggerType::ttOnConnect || type == TTriggerType::ttOnDisconnect;
}

bool TNewTaskWizardController::NextEnabled() const {
  switch (page_) {
    case TPage::TaskName:
      // Task Name needs a chosen trigger entry and a name that is not blank.
      return TriggerTypeIndex >= 0 && !Trim(TaskName).empty();
    case TPage::TriggerDetails:
      return Trigger.Complete(false);
    case TPage::AccountInfo:
      return !Trim(Account).empty();
    default:
      return true;
  }
}

std::string TNewTaskWizardController::FinishTaskName() const {
  // Once the task exists its own name is shown, otherwise the trimmed input.
  return item_ ? item_->Name() : Trim(TaskName);
}

std::string TNewTaskWizardController::FinishScheduleText() const {
  // Empty unless the item exists and is active.
  return item_ && item_->Active() ? TaskScheduleText(item_->Triggers()) : std::string();
}

void TNewTaskWizardController::Error(const std::string& message) {
  // With no ShowError bound, the message is dropped.
  if (ShowError) ShowError(message);
}

bool TNewTaskWizardController::LeaveTaskName() {
  const std::string name = Trim(TaskName);
  const TTriggerType type = TriggerTypeOf(TriggerTypeIndex);
  // Kinds without an equivalent here are refused before anything is made.
  const std::string unsupported = UnsupportedTriggerMessage(type);
  if (!unsupported.empty()) {
    Error(unsupported);
    return false;
  }
  const std::string problem = TaskNameProblem(name);
  if (!problem.empty()) {
    Error(problem);
    return false;
  }
  try {
    // Cleared first so that a failed or declined step leaves no item behind.
    item_ = nullptr;
    scheduler_.Refresh();
    if (TTaskItem* existing = scheduler_.ActivateTask(name)) {
      // An unbound Confirm counts as No: the existing task gets Deactivate(false) and the page
      // stays.
      if (!Confirm || !Confirm("A task with the name " + name +
                               " already exists.  Do you want to replace it?")) {
        existing->Deactivate(false);
        return false;
      }
      item_ = existing;
      // Replacing keeps the task but clears its triggers before the new one is added.
      item_->Triggers().Clear();
      // A task here starts exactly one program: the replaced task's actions go.
      while (item_->ActionCount() > 0) item_->RemoveAction(0);
    } else {
      item_ = &scheduler_.CreateNewItem(name);
    }
    item_->Triggers().Add(type);
    item_->SetCurrentAction(1);
    item_->InsertAction(0, TTaskActionKind::Execute);
    item_->SetApplicationName(Trim(ApplicationName));
    // The program itself gets the task's name as its last parameter; other programs (a batch
    // file) get the parameters as typed.
    // The name is quoted when it would not stay one word.
    const bool oneWord = [&] {
      try {
        // A name stays one word when splitting it yields only itself: "Backup" does, while
        // "Nightly backup" splits in two and goes through ShellWord; a split that throws also
        // counts as not one word.
        return SplitParameters(name) == std::vector<std::string>{name};
      } catch (const ETaskError&) {
        return false;
      }
    }();
    const std::string parameters = Trim(ApplicationName) == TBatchOptions::ProgramPath()
                                       ? Parameters + " " + (oneWord ? name : ShellWord(name))
                                       : Parameters;
    item_->SetParameters(parameters);
    item_->SetWorkingDirectory(Trim(WorkDir));
    item_->SetComment(Comments == CommentsPrompt ? std::string() : Comments);
    item_->SetCreator(Creator);
    // Run level 1 is set only when the box is checked and the user is an admin.
    if (RunWithHighestPrivileges && IsUserAdmin()) item_->SetRunLevel(1);
    TTrigger& trigger = item_->Triggers().GetItem(0);
    const TTaskDate today = Today();
    trigger.BeginDate = today;
    // Event kinds skip Trigger Details, so their trigger is completed here: the start is the
    // current local minute, the user is set only for "Specific User", and ConnectionType is 2 for
    // a remote connection, else 1.
    eventType_ = !HasStartTime(type);
    if (eventType_) {
      const TLocalMinute now = LocalMinuteOf(std::time(nullptr));
      trigger.StartHour = now.Hour;
      trigger.StartMinute = now.Minute;
      trigger.UserName = SpecificUser ? Trim(User) : std::string();
      trigger.ConnectionType = RemoteConnection ? 2 : 1;
    }
    Trigger.Kind = type;
  } catch (const std::exception& error) {
    Error(error.what());
    // Any failure forgets the half-made item and refreshes the scheduler; the page stays.
    DropItem();
    return false;
  }
  page_ = eventType_ ? TPage::AccountInfo : TPage::TriggerDetails;
  return true;
}

bool TNewTaskWizardController::LeaveTriggerDetails() {
  // The trigger is built and checked apart from the item, so a refused schedule leaves the item's
  // trigger as it was.
  const TTriggerType kind = Trigger.FinalKind();
  TTrigger trigger(kind);
  Trigger.ApplyTo(trigger, false, Today());
  const std::string problem = ScheduleProblem(trigger);
  if (!problem.empty()) {
    Error(problem);
    return false;
  }
  item_->Triggers().Clear();
  // The item ends with exactly this one trigger: Add makes a slot of the final kind, and the built
  // trigger is assigned into it.
  item_->Triggers().Add(kind) = trigger;
  item_->Triggers().UpdateTriggers();
  page_ = TPage::AccountInfo;
  return true;
}

bool TNewTaskWizardController::LeaveAccountInfo() {
  try {
    item_->SetAccountInformation(Trim(Account), Trim(Password));
    // Clears the tfvNeedLogon bit from the item's flags and keeps the others.
    item_->SetVistaFlags(item_->VistaFlags() & ~FlagBit(tfvNeedLogon));
    // Deactivate(true) and Activate run under the same try, so any failure keeps the wizard on
    // this page.
    item_->Deactivate(true);
    item_->Activate();
  } catch (const std::exception& error) {
    // The wizard stays on the page, and says why.
    Error(error.what());
    return false;
  }
  page_ = TPage::Finish;
  return true;
}

bool TNewTaskWizardController::Next() {
  // Does nothing, and reports no page change, while the current page is incomplete.
  if (!NextEnabled()) return false;
  switch (page_) {
    case TPage::CustomData:
      page_ = TPage::TaskName;
      return true;
    case TPage::TaskName:
      return LeaveTaskName();
    case TPage::TriggerDetails:
      return LeaveTriggerDetails();
    case TPage::AccountInfo:
      return LeaveAccountInfo();
    case TPage::Finish:
      return Finish();
  }
  return false;
}

void TNewTaskWizardController::DropItem() {
  if (!item_) return;
  item_ = nullptr;
  // Reading the crontab again discards what was not saved.
  scheduler_.Refresh();
}

bool TNewTaskWizardController::Back() {
  switch (page_) {
    case TPage::CustomData:
      return false;
    case TPage::TaskName:
      page_ = TPage::CustomData;
      return true;
    case TPage::TriggerDetails:
      // Leaving Task Name made the item, so going back to it drops the item; LeaveTaskName makes
      // it again.
      DropItem();
      page_ = TPage::TaskName;
      return true;
    case TPage::AccountInfo:
      // Event kinds skipped Trigger Details, so they return to Task Name and drop the item; timed
      // kinds keep it.
      page_ = eventType_ ? TPage::TaskName : TPage::TriggerDetails;
      if (eventType_) DropItem();
      return true;
    case TPage::Finish:
      // The item stays, so Account Info can be left again.
      page_ = TPage::AccountInfo;
      return true;
  }
  return false;
}

bool TNewTaskWizardController::Finish() {
  // Only the Finish page with an item can finish.
  if (page_ != TPage::Finish || !item_) return false;
  try {
    item_->Deactivate(true);
  } catch (const std::exception& error) {
    // The name is read before the item is given up, and the task is deleted by it; a failed delete
    // is ignored. The wizard then closes with Accepted() false and no item.
    const std::string name = item_->Name();
    Error(error.what());
    try {
      scheduler_.DeleteTask(name);
    } catch (const std::exception&) {
    }
    item_ = nullptr;
    return true;
  }
  accepted_ = true;
  return true;
}

bool TNewTaskWizardController::Cancel() {
  // Cancel always closes, forgetting any item made so far.
  DropItem();
  return true;
}

}  // namespace vod

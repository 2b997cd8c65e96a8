/*
 * Edits copies of a task item's settings and writes them back only when Ok succeeds. The
 * constructor activates the item and loads the public fields, triggers_ and the Trigger panel from
 * it. The window edits those fields directly and calls SelectLine when the user picks another
 * schedule line, which folds the panel's edits into triggers_ before the panel reloads. Ok checks
 * everything before it writes, then saves with Deactivate(true) and sets saved_; without a
 * successful Ok, the destructor deactivates the item with false.
 */
#include "tasks/ui/TaskPropertiesController.h"

#include <algorithm>

#include "tasks/Accounts.h"
#include "tasks/TaskDuration.h"
#include "tasks/TaskTexts.h"
#include "tasks/TriggerSchedule.h"

namespace vod {
namespace {

// The index of the choice whose duration text is stored; -1 when none is.
int ChoiceOf(const std::vector<std::string>& choices, const std::string& stored) {
  // An empty stored text matches no choice, so an unset duration loads as -1. Otherwise the first
  // choice whose converted text equals the stored text wins.
  for (std::size_t i = 0; i < choices.size(); ++i)
    if (!stored.empty() && DurationChoiceToText(choices[i]) == stored) return static_cast<int>(i);
  return -1;
}

std::string TextOf(const std::vector<std::string>& choices, int index, bool use = true) {
  // Returns an empty text for an unchecked box or for an index outside the list, such as -1, so
  // those durations are written as unset.
  if (!use || index < 0 || index >= static_cast<int>(choices.size())) return std::string();
  return DurationChoiceToText(choices[static_cast<std::size_t>(index)]);
}

TDurationChoice Checked(const std::vector<std::string>& choices, const std::string& stored) {
  // The box is checked exactly when the stored text matches an entry. A stored duration outside
  // the list loads as unchecked with index -1.
  const int index = ChoiceOf(choices, stored);
  return {index >= 0, index};
}

}  // namespace

const std::vector<std::string>& TTaskPropertiesController::FlagTexts() {
  static const std::vector<std::string> texts{"Allow task to be run on demand",
                                              "Force stop runing task",
                                              "Start if the computer is on AC power",
                                              "Stop if switches to battery power",
                                              "Enabled",
                                              "Hiden",
                                              "Start if the computer is idle",
                                              "Stop on idle end",
                                              "Restart if the idle resume",
                                              "Start if the connection Avaible",
                                              "Start as soon as possible",
                                              "Wake the computer to run task",
                                              "Start Only when user logged on"};
  return texts;
}

const std::vector<std::string>& TTaskPropertiesController::IdleForChoices() {
  static const std::vector<std::string> c{"1 minute",   "5 minutes",  "10 minutes",
                                          "15 minutes", "30 minutes", "1 hour"};
  return c;
}

const std::vector<std::string>& TTaskPropertiesController::IdleWaitChoices() {
  static const std::vector<std::string> c{"0 minutes",  "1 minute",   "5 minutes", "10 minutes",
                                          "15 minutes", "30 minutes", "1 hour",    "2 hours"};
  return c;
}

const std::vector<std::string>& TTaskPropertiesController::RestartChoices() {
  // Restart intervals use the idle-for list, so both offer the same six durations.
  return IdleForChoices();
}

const std::vector<std::string>& TTaskPropertiesController::StopAfterChoices() {
  static const std::vector<std::string> c{"1 hour",   "2 hours", "4 hours", "8 hours",
                                          "12 hours", "1 day",   "3 days"};
  return c;
}

const std::vector<std::string>& TTaskPropertiesController::DeleteAfterChoices() {
  static const std::vector<std::string> c{"Immediately", "30 days", "90 days", "180 days",
                                          "365 days"};
  return c;
}

TTaskPropertiesController::TTaskPropertiesController(TTaskItem& item) : item_(item) {
  // The item stays active for the dialog's whole life, until Ok saves it or the destructor
  // deactivates it.
  item_.Activate();
  for (int i = 0; i < item_.ActionCount(); ++i) Actions.push_back(item_.Action(i));
  RunWithHighestPrivileges = item_.RunLevel() == 1;
  triggers_ = item_.Triggers().Items();
  // The panel starts on the first trigger, which matches selectedLine_'s initial value of 0; with
  // no triggers the panel keeps its defaults.
  if (!triggers_.empty()) Trigger.LoadFrom(triggers_.front());
  VistaFlags = item_.VistaFlags();
  // Expects at least six entries, in this order: stop-after, restart interval, restart count,
  // delete-after, idle-for and idle-wait. Ok writes them back in the same order.
  const std::vector<std::string> times = item_.GetTimeProperties();
  StopAfter = Checked(StopAfterChoices(), times[0]);
  Restart = Checked(RestartChoices(), times[1]);
  RestartCount = StrToIntDef(times[2], 0);
  DeleteAfterIndex = ChoiceOf(DeleteAfterChoices(), times[3]);
  IdleFor = Checked(IdleForChoices(), times[4]);
  IdleWaitIndex = ChoiceOf(IdleWaitChoices(), times[5]);
  Comments = item_.Comment();
}

TTaskPropertiesController::~TTaskPropertiesController() {
  if (!saved_) item_.Deactivate(false);
}

std::vector<std::pair<std::string, std::string>> TTaskPropertiesController::ActionRows() const {
  TStringList kinds, details;
  item_.GetTasksLists(kinds, details);
  std::vector<std::pair<std::string, std::string>> rows;
  // Pairs the item's action kinds with the edited copies and stops at the shorter list. Execute
  // actions show the edited path plus any arguments; for example, path /x.sh with arguments -v
  // gives "/x.sh -v". Other kinds show the item's detail text.
  for (std::size_t i = 0; i < kinds.size() && i < Actions.size(); ++i) {
    const TTaskAction& a = Actions[i];
    rows.push_back({kinds[i], a.Kind == TTaskActionKind::Execute
                                  ? (a.Arguments.empty() ? a.Path : a.Path + " " + a.Arguments)
                                  : details[i]});
  }
  return rows;
}

bool TTaskPropertiesController::HighestPrivilegesEnabled() const {
  return IsUserAdmin();
}

std::string TTaskPropertiesController::NextRunTimeText() const {
  return FormatLongRunTime(item_.NextRunTime());
}

std::string TTaskPropertiesController::LastRunTimeText() const {
  return FormatLongRunTime(item_.MostRecentRunTime());
}

std::string TTaskPropertiesController::LastResultText() const {
  return item_.LastResult();
}

std::vector<std::string> TTaskPropertiesController::ScheduleLines() const {
  TTriggers triggers;
  // Builds a temporary trigger list, so the selected line previews the panel's unsaved values
  // while triggers_ itself stays unchanged.
  for (std::size_t i = 0; i < triggers_.size(); ++i)
    triggers.Add(triggers_[i].TriggerType) =
        static_cast<int>(i) == selectedLine_ ? WithPanel(triggers_[i]) : triggers_[i];
  TStringList lines;
  TaskScheduleLines(triggers, lines);
  return lines;
}

TTrigger TTaskPropertiesController::WithPanel(const TTrigger& trigger) const {
  TTrigger result = trigger;
  // Only kinds with a start time take the panel's values. The trigger's own begin date is passed
  // as today, so a weekly or monthly trigger, whose begin date ApplyTo sets from today, keeps the
  // date it had. Today() is used only when the trigger had no begin date.
  if (HasStartTime(trigger.TriggerType))
    Trigger.ApplyTo(result, true, trigger.BeginDate.Empty() ? Today() : trigger.BeginDate);
  return result;
}

void TTaskPropertiesController::KeepPanel() {
  // Does nothing when the selected line is not valid, for example when the task has no triggers.
  if (selectedLine_ < 0 || selectedLine_ >= static_cast<int>(triggers_.size())) return;
  TTrigger& trigger = triggers_[static_cast<std::size_t>(selectedLine_)];
  trigger = WithPanel(trigger);
}

void TTaskPropertiesController::SelectLine(int line) {
  if (line < 0 || line >= static_cast<int>(triggers_.size())) return;
  // The panel's values are stored into the old line before selectedLine_ changes. In the other
  // order they would be written into the newly selected trigger.
  KeepPanel();
  selectedLine_ = line;
  Trigger.LoadFrom(triggers_[static_cast<std::size_t>(line)]);
}

void TTaskPropertiesController::SetChecked(TDurationChoice& choice, bool checked) {
  choice.Checked = checked;
  // Checking a box picks index 3, the fourth entry: "8 hours" for StopAfter and "15 minutes" for
  // IdleFor and Restart. Unchecking resets the index to -1.
  choice.Index = checked ? 3 : -1;
}

bool TTaskPropertiesController::Ok() {
  try {
    // All the checks run before anything is written to the item, so a rejected action, an
    // incomplete panel or a schedule problem leaves the task unchanged.
    for (const TTaskAction& action : Actions)
      if (action.Kind != TTaskActionKind::Execute)
        throw ETaskError(
            "Only actions that start a program can be scheduled on this system; e-mail, message "
            "and COM actions cannot.");
    if (!Trigger.Complete(true))
      throw ETaskError(Trigger.FinalKind() == TTriggerType::ttWeekly
                           ? "Please choose at least one day of the week."
                           : "Please choose at least one month and day.");
    // The panel is folded into triggers_ before the schedule check, so the selected line is
    // checked with its current values.
    KeepPanel();
    for (const TTrigger& trigger : triggers_) {
      const std::string problem = ScheduleProblem(trigger);
      if (!problem.empty()) throw ETaskError(problem);
    }
    item_.SetComment(Comments);
    // The run level is written only when the user is an administrator; otherwise the item keeps
    // its stored level.
    if (HighestPrivilegesEnabled()) item_.SetRunLevel(RunWithHighestPrivileges ? 1 : 0);
    item_.SetTimeProperties({TextOf(StopAfterChoices(), StopAfter.Index, StopAfter.Checked),
                             TextOf(RestartChoices(), Restart.Index, Restart.Checked),
                             std::to_string(RestartCount),
                             TextOf(DeleteAfterChoices(), DeleteAfterIndex),
                             TextOf(IdleForChoices(), IdleFor.Index, IdleFor.Checked),
                             TextOf(IdleWaitChoices(), IdleWaitIndex)});
    for (std::size_t i = 0; i < Actions.size(); ++i) item_.Action(static_cast<int>(i)) = Actions[i];
    // The account is asked for only when the need-logon flag is clear and a dialog is bound. If
    // the dialog is declined, the item keeps its account.
    if (!(VistaFlags & FlagBit(tfvNeedLogon)) && ShowAccountDialog) {
      std::string account = item_.AccountName(), password;
      if (AskTaskAccount(account, password, ShowAccountDialog))
        item_.SetAccountInformation(account, password);
    }
    item_.SetVistaFlags(VistaFlags);
    // The item's triggers are cleared and rebuilt from triggers_ in order, so the saved schedule
    // is exactly the dialog's list.
    item_.Triggers().Clear();
    for (const TTrigger& trigger : triggers_) item_.Triggers().Add(trigger.TriggerType) = trigger;
    item_.Deactivate(true);
  } catch (const std::exception& error) {
    if (ShowError) ShowError(error.what());
    // Deactivate may already have run before the failure. The item is reactivated so that the
    // dialog, which stays open, can keep reading it; saved_ stays false.
    if (!item_.Active()) item_.Activate();
    return false;
  }
  saved_ = true;
  return true;
}

bool ShowTaskProperties(TTaskItem& item,
                        const std::function<void(TTaskPropertiesController&)>& show) {
  // The controller lives only for the modal run inside show. Its destructor, which deactivates an
  // unsaved item, runs after Saved has been read.
  TTaskPropertiesController dialog(item);
  if (show) show(dialog);
  return dialog.Saved();
}

}  // namespace vod

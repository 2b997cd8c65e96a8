#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tasks/TaskScheduler.h"
#include "tasks/ui/TaskAccountController.h"
#include "tasks/ui/TriggerPanel.h"

namespace vod {

// One of the three settings of the "Settings" page that are a check box with a list of
// durations ("Start if the computer is idle for", "If task fails, restart every", "Stop the
// task, if it runs longer than"), or a list alone.
struct TDurationChoice {
  bool Checked = false;
  int Index = -1;  // into the list; -1 none
};

// The task properties dialog ("%s Properties") without its widgets.
class TTaskPropertiesController {
 public:
  // The lists of the dialog, in order.
  static const std::vector<std::string>& FlagTexts();        // "Flags" check list
  static const std::vector<std::string>& IdleForChoices();   // "Start if the computer is idle for"
  static const std::vector<std::string>& IdleWaitChoices();  // "Wait idle for"
  static const std::vector<std::string>& RestartChoices();   // "If task fails, restart every"
  static const std::vector<std::string>&
  StopAfterChoices();  // "Stop the task, if it runs longer than"
  static const std::vector<std::string>& DeleteAfterChoices();  // "...delete after"
  static constexpr const char* BrowseFilter = "Shell scripts (*.sh)|*.sh";

  // Activates the item; the dialog's fields are filled from it.
  explicit TTaskPropertiesController(TTaskItem& item);
  ~TTaskPropertiesController();

  std::string Caption() const { return item_.Name() + " Properties"; }

  // Page "Task": the grid of actions ("Action", "Details") and the selected action's panel.
  std::vector<std::pair<std::string, std::string>> ActionRows() const;
  int SelectedAction = 0;
  std::vector<TTaskAction> Actions;  // edited copies of the rows
  bool RunWithHighestPrivileges = false;
  bool HighestPrivilegesEnabled() const;

  // Page "Schedule".
  std::string NextRunTimeText() const;
  std::string LastRunTimeText() const;
  std::string LastResultText() const;
  // The numbered schedule lines; the selected line as the panel now reads.
  std::vector<std::string> ScheduleLines() const;
  bool HasSchedule() const { return !triggers_.empty(); }
  int SelectedLine() const { return selectedLine_; }
  // Selecting another line first keeps the panel's values for the line that was selected.
  void SelectLine(int line);
  TTriggerPanel Trigger;

  // Page "Settings".
  unsigned VistaFlags = 0;
  TDurationChoice IdleFor, Restart, StopAfter;
  int IdleWaitIndex = -1, DeleteAfterIndex = -1;
  int RestartCount = 0;
  // Checking one of the three check boxes selects the fourth entry of its list; clearing it
  // clears the choice.
  static void SetChecked(TDurationChoice& choice, bool checked);

  // Page "Custom".
  std::string Comments;

  // OK: writes everything into the task and saves it; false (with the message shown) when it
  // cannot be saved, and the dialog stays open.
  bool Ok();
  bool Saved() const { return saved_; }

  std::function<void(const std::string&)> ShowError;
  // The account dialog, shown when "Start Only when user logged on" is not checked.
  std::function<bool(TTaskAccountController&)> ShowAccountDialog;

 private:
  void KeepPanel();
  // The selected line's trigger with the panel's values.
  TTrigger WithPanel(const TTrigger& trigger) const;
  TTaskItem& item_;
  std::vector<TTrigger> triggers_;
  int selectedLine_ = 0;
  bool saved_ = false;
};

// Opens the properties of an item through show (the window's modal run); true when saved.
bool ShowTaskProperties(TTaskItem& item,
                        const std::function<void(TTaskPropertiesController&)>& show);

}  // namespace vod

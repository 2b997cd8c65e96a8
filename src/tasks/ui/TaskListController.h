#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tasks/TaskScheduler.h"

namespace vod {

// One row of the task list.
struct TTaskListRow {
  std::string Name, Schedule, NextRunTime, LastRunTime, Status, Creator, LastResult;
  std::string Application;  // for the row's icon
};

// The task list ("Task Scheduler") without its widgets: the rows, the banner, which actions are
// enabled for a selection, and what the actions do. The window shows the rows, binds the
// slots and forwards its actions with the selected row numbers.
class TTaskListController {
 public:
  static constexpr const char* Caption = "Task Scheduler";
  static constexpr const char* DeleteQuestion =
      "Are you sure you want to delete the selected task(s)?";
  // "Name", "Schedule", "Next Run Time", "Last Run Time", "Status", "Creator", "Last Result".
  static const std::vector<std::string>& Columns();
  // The actions of the tool bar and the pop-up menus, in order.
  static const std::vector<std::string>& Actions();

  explicit TTaskListController(TTaskScheduler& scheduler);

  // Sets the scheduler up as the list uses it and fills the rows ("Refresh").
  void Open();
  std::string Banner() const;
  // A warning for the window when no cron daemon runs (tasks would not start); else empty.
  std::string Warning() const;
  const std::vector<TTaskListRow>& Rows() const { return rows_; }
  int RowOf(const std::string& name) const;

  // Enabled states for the selected rows.
  static bool ActionEnabled(const std::string& action, const std::vector<int>& selection);

  // "Refresh": reads the crontab again and rebuilds every row.
  void Refresh();
  // "Properties" (and double-click) for one row: true when the task was saved (only that row is
  // filled again; otherwise all rows are rebuilt).
  bool Properties(int row);
  // "New Task": the wizard (with a preset program when given), then "Refresh".
  void NewTask(const std::string& application = std::string());
  // "Run": starts every selected task now.
  void Run(const std::vector<int>& selection);
  // "Delete": asks, then deletes the selected tasks from the last row up; a task that cannot be
  // deleted keeps its row.
  void Delete(const std::vector<int>& selection);

  // Slots the window binds.
  std::function<bool(const std::string&)> Confirm;
  std::function<void(const std::string&)> ShowError;
  // Runs the properties dialog of an item; true when it was saved.
  std::function<bool(TTaskItem&)> ShowProperties;
  // Runs the new-task wizard for the scheduler, with a preset program or none.
  std::function<void(TTaskScheduler&, const std::string&)> ShowNewTaskWizard;

 private:
  TTaskListRow MakeRow(TTaskItem& item) const;
  TTaskScheduler& scheduler_;
  std::vector<TTaskListRow> rows_;
};

}  // namespace vod

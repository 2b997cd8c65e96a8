/*
 * Keeps one row per scheduler task and carries out the list window's actions on those rows.
 * Refresh rereads the scheduler and rebuilds every row through MakeRow. Properties, Run and Delete
 * take row numbers into rows_ and map each row back to its task by the row's Name. Dialogs and
 * messages go through the std::function slots that the window binds: an unbound slot skips its
 * step, and an unbound Confirm cancels a deletion.
 */
#include "tasks/ui/TaskListController.h"

#include <algorithm>

#include "tasks/TaskTexts.h"

namespace vod {

const std::vector<std::string>& TTaskListController::Columns() {
  static const std::vector<std::string> columns{
      "Name", "Schedule", "Next Run Time", "Last Run Time", "Status", "Creator", "Last Result"};
  return columns;
}

const std::vector<std::string>& TTaskListController::Actions() {
  static const std::vector<std::string> actions{"Refresh", "Properties", "New Task",
                                                "Run",     "Delete",     "Close"};
  return actions;
}

TTaskListController::TTaskListController(TTaskScheduler& scheduler) : scheduler_(scheduler) {}

// AutoRefresh is switched off so that the rows change only when Refresh is called, and the
// scheduler is made active before the first Refresh reads it.
void TTaskListController::Open() {
  scheduler_.AutoRefresh = false;
  scheduler_.Duplicate = TTaskDuplicate::tdError;
  scheduler_.Active = true;
  Refresh();
}

std::string TTaskListController::Banner() const {
  return " Scheduled tasks on " + scheduler_.GetTargetComputer();
}

std::string TTaskListController::Warning() const {
  if (scheduler_.StartScheduler()) return std::string();
  return "The cron daemon is not running: scheduled tasks will not start until it runs.";
}

int TTaskListController::RowOf(const std::string& name) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].Name == name) return static_cast<int>(i);
  return -1;
}

bool TTaskListController::ActionEnabled(const std::string& action,
                                        const std::vector<int>& selection) {
  // Properties needs exactly one selected row and Run and Delete need at least one; every other
  // action, such as Refresh, New Task or Close, is always enabled.
  if (action == "Properties") return selection.size() == 1;
  if (action == "Run" || action == "Delete") return !selection.empty();
  return true;
}

TTaskListRow TTaskListController::MakeRow(TTaskItem& item) const {
  TTaskListRow row;
  row.Name = item.Name();
  // The item is read only while it is active. Both ways out, normal return and a throwing getter,
  // deactivate it with false, so a failed read is rethrown without leaving the item active.
  item.Activate();
  try {
    row.Schedule = TaskScheduleText(item.Triggers());
    row.NextRunTime = FormatRunTime(item.NextRunTime());
    row.LastRunTime = FormatRunTime(item.MostRecentRunTime());
    row.Status = TaskStatusText(item.Status());
    row.Creator = item.Creator();
    row.LastResult = item.LastResult();
    row.Application = item.ApplicationName();
  } catch (...) {
    item.Deactivate(false);
    throw;
  }
  item.Deactivate(false);
  return row;
}

void TTaskListController::Refresh() {
  scheduler_.Refresh();
  rows_.clear();
  for (int i = 0; i < scheduler_.GetCount(); ++i) rows_.push_back(MakeRow(scheduler_.GetItem(i)));
}

bool TTaskListController::Properties(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size()) || !ShowProperties) return false;
  // The task is looked up by name rather than by position. A missing task means the rows no longer
  // match the scheduler, so they are rebuilt and the dialog is not shown.
  TTaskItem* item = scheduler_.Find(rows_[static_cast<std::size_t>(row)].Name);
  if (!item) {
    Refresh();
    return false;
  }
  const bool saved = ShowProperties(*item);
  if (saved)
    rows_[static_cast<std::size_t>(row)] = MakeRow(*item);
  else
    Refresh();
  return saved;
}

void TTaskListController::NewTask(const std::string& application) {
  if (ShowNewTaskWizard) ShowNewTaskWizard(scheduler_, application);
  Refresh();
}

void TTaskListController::Run(const std::vector<int>& selection) {
  for (int row : selection) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) continue;
    TTaskItem* item = scheduler_.Find(rows_[static_cast<std::size_t>(row)].Name);
    if (!item) continue;
    try {
      item->Deactivate(false);
      item->Activate();
      item->Run();
      item->Deactivate(false);
    } catch (const std::exception& error) {
      if (ShowError) ShowError(error.what());
    }
  }
}

void TTaskListController::Delete(const std::vector<int>& selection) {
  if (selection.empty() || !Confirm || !Confirm(DeleteQuestion)) return;
  std::vector<int> rows = selection;
  // Deleting from the highest row down keeps the row numbers still to be used valid. For a
  // selection of {1, 3}, row 3 is erased first and row 1 is still the same task. In ascending
  // order, erasing row 1 would move the task at row 3 to row 2.
  std::sort(rows.rbegin(), rows.rend());
  for (int row : rows) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) continue;
    try {
      scheduler_.DeleteTask(rows_[static_cast<std::size_t>(row)].Name);
      rows_.erase(rows_.begin() + row);
    } catch (const std::exception&) {
      // A task that cannot be deleted keeps its row.
    }
  }
}

}  // namespace vod

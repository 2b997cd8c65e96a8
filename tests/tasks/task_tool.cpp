// Drives the task windows' controllers from the command line for the test with the real cron
// daemon:
//   task_tool PROGRAM schedule ACCOUNT NAME APPLICATION PARAMETERS YYYY-MM-DDTHH:MM
//       the new-task wizard: a "One time only" task at that minute, for ACCOUNT's crontab
//   task_tool PROGRAM list ACCOUNT
//       the task list's rows, one per line, the columns separated by tabs
//   task_tool PROGRAM delete ACCOUNT NAME
#include <cstdio>
#include <iostream>
#include <string>

#include "tasks/BatchOptions.h"
#include "tasks/ui/NewTaskWizardController.h"
#include "tasks/ui/TaskListController.h"

using namespace vod;

namespace {

int Schedule(TTaskScheduler& scheduler, char** argv) {
  TNewTaskWizardController wizard(scheduler, argv[3]);
  std::string error;
  wizard.ShowError = [&](const std::string& m) { error = m; };
  wizard.Confirm = [](const std::string&) { return true; };
  wizard.Parameters = argv[4];
  wizard.Next();
  wizard.TaskName = argv[2];
  wizard.TriggerTypeIndex = 0;  // "One time only"
  TTaskDate date;
  int hour = 0, minute = 0;
  if (std::sscanf(argv[5], "%d-%d-%dT%d:%d", &date.Year, &date.Month, &date.Day, &hour, &minute) !=
      5) {
    std::cerr << "task_tool: bad time " << argv[5] << "\n";
    return 2;
  }
  if (wizard.Next()) {
    wizard.Trigger.StartDate = date;
    wizard.Trigger.StartHour = hour;
    wizard.Trigger.StartMinute = minute;
    if (wizard.Next()) {
      wizard.Account = scheduler.AccountName();
      if (wizard.Next() && wizard.Finish() && wizard.Accepted()) return 0;
    }
  }
  std::cerr << "task_tool: the wizard stopped on \""
            << TNewTaskWizardController::PageTitle(wizard.Page()) << "\": " << error << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: task_tool PROGRAM schedule|list|delete ACCOUNT ...\n";
    return 2;
  }
  TBatchOptions::SetProgramPathForTesting(argv[1]);
  const std::string command = argv[2];
  try {
    TTaskScheduler scheduler(argv[3]);
    if (command == "schedule" && argc == 8) return Schedule(scheduler, argv + 2);
    if (command == "list") {
      TTaskListController list(scheduler);
      list.Open();
      for (const TTaskListRow& row : list.Rows())
        std::cout << row.Name << "\t" << row.Schedule << "\t" << row.NextRunTime << "\t"
                  << row.LastRunTime << "\t" << row.Status << "\t" << row.Creator << "\t"
                  << row.LastResult << "\n";
      return 0;
    }
    if (command == "delete" && argc == 5) {
      scheduler.Refresh();
      scheduler.DeleteTask(argv[4]);
      return 0;
    }
  } catch (const std::exception& error) {
    std::cerr << "task_tool: " << error.what() << "\n";
    return 1;
  }
  std::cerr << "task_tool: bad arguments\n";
  return 2;
}

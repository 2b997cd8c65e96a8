#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/base/TextUtils.h"
#include "tasks/TaskDefinition.h"
#include "tasks/TaskState.h"
#include "tasks/TaskTypes.h"
#include "tasks/Trigger.h"

namespace vod {

class TTaskScheduler;

// One scheduled task: a marked block in its account's crontab. An item is activated (its block
// read) before it is read or changed and deactivated afterwards, with or without saving; a new
// item exists only in memory until its first save.
class TTaskItem {
 public:
  TTaskItem(TTaskScheduler& scheduler, std::string name, bool stored);

  const std::string& Name() const { return name_; }
  bool Active() const { return active_; }
  // Whether the task is in the crontab (saved at least once).
  bool Stored() const { return stored_; }

  // Reads the task's block; raises "Could not activate "%s" task." when it is gone.
  void Activate();
  // With saveChanges, writes the task into its account's crontab (one call that replaces the
  // whole crontab) and its autostart entry; raises ETaskError when the task cannot be scheduled.
  void Deactivate(bool saveChanges);
  // Starts the task now, detached, through the task-run entry; the task must be stored.
  void Run();

  // The current action's program, parameters and working directory. ApplicationName reads
  // "Empty", "Multiple actions", "COM Object", "Send e-mail" or "Display message" when the task
  // does not have exactly one action that starts a program.
  std::string ApplicationName() const;
  void SetApplicationName(const std::string& value);
  std::string Parameters() const;
  void SetParameters(const std::string& value);
  std::string WorkingDirectory() const;
  void SetWorkingDirectory(const std::string& value);
  std::string Comment() const;
  void SetComment(const std::string& value);
  std::string Creator() const;
  void SetCreator(const std::string& value);
  unsigned Flags() const;
  void SetFlags(const unsigned& value);
  unsigned VistaFlags() const;
  void SetVistaFlags(const unsigned& value);
  bool Enabled() const { return (VistaFlags() & FlagBit(tfvEnabled)) != 0; }
  void SetEnabled(bool enabled);
  int Priority() const;
  void SetPriority(const int& value);
  TIdleTime IdleTime() const;
  void SetIdleTime(const TIdleTime& value);
  std::string BinaryData() const;
  void SetBinaryData(const std::string& value);
  int RunLevel() const;
  void SetRunLevel(const int& value);
  std::vector<std::string> GetTimeProperties() const;
  void SetTimeProperties(const std::vector<std::string>& values);

  // Actions: index from 0; CurrentAction counts from 1.
  int ActionCount() const;
  TTaskAction& Action(int index);
  void InsertAction(int index, TTaskActionKind kind);
  void RemoveAction(int index);
  int CurrentAction() const { return currentAction_; }
  void SetCurrentAction(int index) { currentAction_ = index; }
  // The kind ("Start a programm", "Send e-mail", "Display message") and a detail text of each
  // action.
  void GetTasksLists(TStringList& kinds, TStringList& details) const;

  TTriggers& Triggers();
  const TTriggers& Triggers() const;
  std::string TriggerString() const;

  // The account whose crontab holds the task, and the one it moves to at the next save.
  std::string AccountName() const;
  // Empty account (or "system") means root's crontab; any other account needs root. The
  // password is kept for the session and never stored: cron runs a crontab as its owner.
  void SetAccountInformation(const std::string& account, const std::string& password);

  // From the task-run records and the triggers.
  TTaskStatus Status() const;
  std::time_t NextRunTime() const;        // 0: none
  std::time_t MostRecentRunTime() const;  // 0: never
  TTaskRunState LastRun() const;
  std::string LastResult() const { return LastResultText(LastRun()); }

  // The account whose crontab holds the stored task (empty: the user running the program).
  const std::string& StoredAccount() const { return account_; }

  // Everything saving writes, for the task-run entry.
  const TTaskDefinition& Definition() const;

 private:
  void CheckActive() const;
  TTaskAction& ExecuteAction();
  const TTaskAction* CurrentExecuteAction() const;
  void Validate() const;
  void WriteBlock(const std::string& account, bool mustBeNew) const;

  TTaskScheduler& scheduler_;
  std::string name_;
  bool active_ = false;
  bool stored_ = false;
  TTaskDefinition definition_;
  std::string account_;     // crontab owner of the stored task (empty: the scheduler's)
  std::string newAccount_;  // where the next save puts it
  std::string password_;
  int currentAction_ = 1;
};

// The scheduled tasks of one account's crontab.
class TTaskScheduler {
 public:
  // account empty: the user running the program.
  explicit TTaskScheduler(std::string account = std::string());
  ~TTaskScheduler();

  // Checks that the crontab can be read; raises "Task Scheduler service is not running." with the
  // reason when not.
  void Open();
  // Whether a cron daemon is running (tasks do not run without one).
  bool StartScheduler() const;
  // Reads the crontab again: one item per task block, sorted by name.
  void Refresh();
  int GetCount() const { return static_cast<int>(items_.size()); }
  // Raises "Task index out of bounds (%d)".
  TTaskItem& GetItem(int index);
  TTaskItem* Find(const std::string& name);
  // The item of that name, activated; none when there is no such task.
  TTaskItem* ActivateTask(const std::string& name);
  // A new item in memory (see Duplicate for an existing name).
  TTaskItem& CreateNewItem(const std::string& name);
  // Removes the task from the list, the crontab and the autostart folder, with its run records.
  void DeleteTask(const std::string& name);
  // This computer's name, for the task list's banner.
  std::string GetTargetComputer() const;
  bool RunningVistaOrLater() const { return true; }

  // The account whose crontab this is (empty: the user running the program) and its name.
  const std::string& Account() const { return account_; }
  std::string AccountName() const;

  bool AutoRefresh = true;
  TTaskDuplicate Duplicate = TTaskDuplicate::tdError;
  bool Active = false;
  std::string Version = "2.0.9";
  std::string CurrentFolderPath = "\\";

 private:
  friend class TTaskItem;
  void Sort();
  std::string account_;
  std::vector<std::unique_ptr<TTaskItem>> items_;
};

// Why a task name cannot be used; empty when it can.
std::string TaskNameProblem(const std::string& name);
// The command that runs a task through the program's task-run entry (with the trigger number
// from 1 when a trigger starts it).
std::vector<std::string> TaskRunCommand(const std::string& task, int trigger);
// A command as the command of a cron line: each word quoted for the shell, with cron's special
// characters (% and \) escaped.
std::string CronCommand(const std::vector<std::string>& command);

}  // namespace vod

#pragma once

#include <ctime>
#include <string>

namespace vod {

// What the task-run entry records about a task's runs, in the application data folder of the
// account that runs it.
struct TTaskRunState {
  bool Running = false;
  long Pid = 0;                 // the task-run process while it runs
  std::time_t LastRunTime = 0;  // when the most recent run started; 0 never
  std::time_t EndTime = 0;      // when it ended
  bool HasResult = false;       // the most recent run ended
  int ExitCode = 0;
  int Signal = 0;          // the program ended by this signal
  std::string StartError;  // the program could not be started
};

// The folder of the task records of an account ("Vodrelle/tasks/" in its configuration folder),
// with a trailing "/".
std::string TaskStateFolder(const std::string& account);
// The files of one task in that folder: its record, the lock held while it runs, and the output
// of its last run.
std::string TaskStateFile(const std::string& folder, const std::string& task);
std::string TaskLockFile(const std::string& folder, const std::string& task);
std::string TaskOutputFile(const std::string& folder, const std::string& task);

// A missing or unreadable record is a task that never ran.
TTaskRunState ReadTaskState(const std::string& folder, const std::string& task);
// Replaces the record atomically; creates the folder.
void WriteTaskState(const std::string& folder, const std::string& task, const TTaskRunState& state);
// Whether a recorded run is still going: its process exists and is a task-run entry.
bool RunIsAlive(const TTaskRunState& state);
// The result of the most recent run for the task list: empty when it never ended, else
// "Completed (exit code 0)", "Failed (exit code 5)", "Failed (signal 9)" or
// "Failed to start: <reason>".
std::string LastResultText(const TTaskRunState& state);

}  // namespace vod

/*
 * Keeps the run record of each task in a per-account folder, in files named from the
 * percent-encoded task name. The record is plain "Key=value" lines: WriteTaskState writes all
 * eight fields, and ReadTaskState reads them back, keeping the struct's defaults for anything
 * missing. RunIsAlive and LastResultText turn a record into the running state and result text the
 * task list shows.
 */
#include "tasks/TaskState.h"

#include <signal.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "app/base/Folders.h"
#include "tasks/Accounts.h"
#include "tasks/TaskDefinition.h"

namespace vod {

std::string TaskStateFolder(const std::string& account) {
  return AccountConfigFolder(account) + "Vodrelle/tasks/";
}

// The record, lock and output files share the stem PercentEncode(task), so one task's files sit
// side by side.
std::string TaskStateFile(const std::string& folder, const std::string& task) {
  return folder + PercentEncode(task) + ".state";
}

std::string TaskLockFile(const std::string& folder, const std::string& task) {
  return folder + PercentEncode(task) + ".lock";
}

std::string TaskOutputFile(const std::string& folder, const std::string& task) {
  return folder + PercentEncode(task) + ".out";
}

TTaskRunState ReadTaskState(const std::string& folder, const std::string& task) {
  TTaskRunState state;
  std::ifstream in(TaskStateFile(folder, task));
  std::string line;
  // Lines without "=" and unknown keys are skipped, and a repeated key takes its last value. A
  // missing file fails the stream at once, so the defaults, a task that never ran, come back.
  while (std::getline(in, line)) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    // atoll reads 0 from text that is not a number, so a damaged numeric value becomes 0 or false.
    const long long number = std::atoll(value.c_str());
    if (key == "Running")
      state.Running = number != 0;
    else if (key == "Pid")
      state.Pid = static_cast<long>(number);
    else if (key == "LastRunTime")
      state.LastRunTime = static_cast<std::time_t>(number);
    else if (key == "EndTime")
      state.EndTime = static_cast<std::time_t>(number);
    else if (key == "HasResult")
      state.HasResult = number != 0;
    else if (key == "ExitCode")
      state.ExitCode = static_cast<int>(number);
    else if (key == "Signal")
      state.Signal = static_cast<int>(number);
    else if (key == "StartError")
      state.StartError = PercentDecode(value);
  }
  return state;
}

void WriteTaskState(const std::string& folder, const std::string& task,
                    const TTaskRunState& state) {
  ForceDirectories(folder);
  std::ostringstream out;
  // StartError is the one text value; it is percent-encoded here and decoded again by
  // ReadTaskState.
  out << "Running=" << (state.Running ? 1 : 0) << "\n"
      << "Pid=" << state.Pid << "\n"
      << "LastRunTime=" << static_cast<long long>(state.LastRunTime) << "\n"
      << "EndTime=" << static_cast<long long>(state.EndTime) << "\n"
      << "HasResult=" << (state.HasResult ? 1 : 0) << "\n"
      << "ExitCode=" << state.ExitCode << "\n"
      << "Signal=" << state.Signal << "\n"
      << "StartError=" << PercentEncode(state.StartError) << "\n";
  WriteFileAtomically(TaskStateFile(folder, task), out.str(), false);
}

bool RunIsAlive(const TTaskRunState& state) {
  if (!state.Running || state.Pid <= 0) return false;
  // Signal 0 only probes whether the process exists; EPERM means it exists under another user, so
  // it still counts.
  if (::kill(static_cast<pid_t>(state.Pid), 0) != 0 && errno != EPERM) return false;
  // A process number may have been reused: the process must still be a task-run entry.
  std::ifstream in("/proc/" + std::to_string(state.Pid) + "/cmdline", std::ios::binary);
  const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // cmdline holds the arguments separated by NUL bytes, and "task-run=" is searched across them.
  // If /proc cannot be opened the run is taken as alive; an opened but empty cmdline, as for an
  // exited process not yet reaped, means not alive.
  return cmdline.empty() ? !in.is_open() : cmdline.find("task-run=") != std::string::npos;
}

std::string LastResultText(const TTaskRunState& state) {
  if (!state.HasResult) return std::string();
  // Start failure is checked before signal, and signal before exit code, so a run ended by signal
  // 9 reads "Failed (signal 9)" whatever ExitCode holds.
  if (!state.StartError.empty()) return "Failed to start: " + state.StartError;
  if (state.Signal != 0) return "Failed (signal " + std::to_string(state.Signal) + ")";
  if (state.ExitCode == 0) return "Completed (exit code 0)";
  return "Failed (exit code " + std::to_string(state.ExitCode) + ")";
}

}  // namespace vod

#pragma once

#include <string>

#include "app/base/TextUtils.h"

namespace vod {

// The task-run entry of the command line: "task-run=<task> [task-trigger=<n>]". Cron, the
// desktop's autostart and "Run" start every task through it.
bool IsTaskRunCommand(const TStringList& params);
// Finds the task in the crontab of the user running it; when a trigger number is given, runs
// only when the trigger's calendar says so (cron starts some triggers more often than they run:
// every n days or weeks, a week of the month, a single date, begin and end dates). Records the
// start, runs the task's program in its working directory with its output in the task's output
// file, records the end and the exit code, and returns the program's exit code. A second run of
// the same task while one is going does not start.
int RunTaskCommand(const TStringList& params);
// Starts "<program> task-run=<task>" detached from this process; as root for another account,
// as that account. Raises ETaskError when the program cannot be started.
void StartTaskRunDetached(const std::string& account, const std::string& task);

}  // namespace vod

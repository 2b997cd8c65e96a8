// The task-run entry: what it records, when it declines to run, and "Run" through the built
// program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "TaskTestSupport.h"
#include "app/base/Folders.h"
#include "tasks/Process.h"
#include "tasks/TaskRun.h"
#include "tasks/TaskScheduler.h"
#include "tasks/TriggerSchedule.h"

namespace vod {
namespace {

// Saves tasks straight through the scheduler and reads back their run records.
class TaskRunTest : public test::CrontabTest {
 protected:
  // Saves a task that runs a shell script in the temporary folder.
  void SaveTask(const std::string& name, const std::string& script,
                const std::vector<TTrigger>& triggers = {}, const std::string& workDir = "") {
    TTaskScheduler scheduler;
    TTaskItem& item = scheduler.CreateNewItem(name);
    item.SetApplicationName("/bin/sh");
    // The script is run by /bin/sh -c, so $0 is script-name and $1 is "first arg".
    item.SetParameters("-c '" + script + "' script-name 'first arg'");
    item.SetWorkingDirectory(workDir.empty() ? Dir() : workDir);
    // Add creates a trigger of the given type, which is then overwritten with a copy of t.
    for (const TTrigger& t : triggers) item.Triggers().Add(t.TriggerType) = t;
    // Deactivate(true) is what saves the task.
    item.Deactivate(true);
  }

  TTaskRunState State(const std::string& name) { return ReadTaskState(TaskStateFolder(""), name); }

  // The task's row values as the list reads them.
  TTaskItem& Item(TTaskScheduler& scheduler, const std::string& name) {
    // Refresh comes first so that the item reflects run records written since the scheduler was
    // made.
    scheduler.Refresh();
    TTaskItem* item = scheduler.ActivateTask(name);
    EXPECT_NE(item, nullptr);
    return *item;
  }
};

TEST_F(TaskRunTest, RecordsTheRunAndItsExitCode) {
  SaveTask("Report", "pwd > cwd.txt; echo \"$1\"; echo oops >&2; exit 3");
  const std::time_t before = std::time(nullptr);
  // The script's exit code 3 is returned, and stdout and stderr land in one output file in the
  // order written. The run starts in the working directory.
  EXPECT_EQ(RunTaskCommand({"task-run=Report"}), 3);
  const std::time_t after = std::time(nullptr);
  EXPECT_EQ(ReadFile(Path("cwd.txt")), Dir() + "\n");
  EXPECT_EQ(ReadFile(TaskOutputFile(TaskStateFolder(""), "Report")), "first arg\noops\n");
  const TTaskRunState state = State("Report");
  EXPECT_FALSE(state.Running);
  EXPECT_TRUE(state.HasResult);
  EXPECT_EQ(state.ExitCode, 3);
  // The recorded start and end times lie between the clock readings taken around the run.
  EXPECT_GE(state.LastRunTime, before);
  EXPECT_LE(state.LastRunTime, state.EndTime);
  EXPECT_LE(state.EndTime, after);
  TTaskScheduler scheduler;
  TTaskItem& item = Item(scheduler, "Report");
  EXPECT_EQ(item.MostRecentRunTime(), state.LastRunTime);
  EXPECT_EQ(item.LastResult(), "Failed (exit code 3)");
  // A task with no triggers reads as not scheduled even after it has run.
  EXPECT_EQ(item.Status(), TTaskStatus::tsNotScheduled);

  SaveTask("Fine", "exit 0");
  EXPECT_EQ(RunTaskCommand({"task-run=Fine"}), 0);
  EXPECT_EQ(Item(scheduler, "Fine").LastResult(), "Completed (exit code 0)");
}

TEST_F(TaskRunTest, AProgramThatCannotStartIsRecordedAsSuch) {
  TTaskScheduler scheduler;
  TTaskItem& item = scheduler.CreateNewItem("Missing");
  item.SetApplicationName(Path("no-such-program"));
  item.Deactivate(true);
  // A program that cannot be started returns 1 and records the system error text. A missing
  // working directory is reported the same way, and an unknown task name also returns 1.
  EXPECT_EQ(RunTaskCommand({"task-run=Missing"}), 1);
  EXPECT_EQ(Item(scheduler, "Missing").LastResult(),
            "Failed to start: " + Path("no-such-program") + ": No such file or directory");

  SaveTask("Nowhere", "exit 0", {}, Path("no-such-folder"));
  EXPECT_EQ(RunTaskCommand({"task-run=Nowhere"}), 1);
  EXPECT_EQ(Item(scheduler, "Nowhere").LastResult(), "Failed to start: working directory " +
                                                         Path("no-such-folder") +
                                                         ": No such file or directory");
  EXPECT_EQ(RunTaskCommand({"task-run=Nobody knows"}), 1);
}

TEST_F(TaskRunTest, ATriggerRunsOnlyWhenItsCalendarSaysSo) {
  // due is a daily trigger set to the current minute, starting today. later is a once trigger on
  // the first of this month, three years ahead.
  const TLocalMinute now = LocalMinuteOf(std::time(nullptr));
  TTrigger due(TTriggerType::ttDaily);
  due.StartHour = now.Hour;
  due.StartMinute = now.Minute;
  due.BeginDate = now.Date;
  TTrigger later(TTriggerType::ttOnce);
  later.StartHour = now.Hour;
  later.StartMinute = now.Minute;
  later.BeginDate = {now.Date.Year + 3, now.Date.Month, 1};
  SaveTask("Calendar", "echo ran >> runs.txt", {due, later});
  // Cron starts the once trigger's line every year; only the year of its date runs.
  EXPECT_EQ(RunTaskCommand({"task-run=Calendar", "task-trigger=2"}), 0);
  EXPECT_FALSE(FileExists(Path("runs.txt")));
  // A declined run leaves no record, so LastRunTime stays 0.
  EXPECT_EQ(State("Calendar").LastRunTime, 0);
  EXPECT_EQ(RunTaskCommand({"task-run=Calendar", "task-trigger=1"}), 0);
  EXPECT_EQ(ReadFile(Path("runs.txt")), "ran\n");
  // Triggers are numbered from 1 in saved order, so number 3 does not exist and the command
  // returns 1.
  EXPECT_EQ(RunTaskCommand({"task-run=Calendar", "task-trigger=3"}), 1);
}

TEST_F(TaskRunTest, ARunningTaskIsNotStartedTwice) {
  SaveTask("Long", "echo ran >> runs.txt");
  const std::string folder = TaskStateFolder("");
  ForceDirectories(folder);
  const int fd = ::open(TaskLockFile(folder, "Long").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // Holding an exclusive flock on the task's lock file makes the run return 0 without starting.
  // Once the descriptor is closed the lock is released, and the next run goes ahead.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  EXPECT_EQ(RunTaskCommand({"task-run=Long"}), 0);
  EXPECT_FALSE(FileExists(Path("runs.txt")));
  ::close(fd);
  EXPECT_EQ(RunTaskCommand({"task-run=Long"}), 0);
  EXPECT_EQ(ReadFile(Path("runs.txt")), "ran\n");
}

TEST_F(TaskRunTest, ARecordOfARunWhoseProcessIsGoneReadsTerminated) {
  SaveTask("Crashed", "exit 0");
  TTaskRunState state;
  state.Running = true;
  state.Pid = 999999999;
  state.LastRunTime = 1700000000;
  // The record is written directly, with no run having happened.
  WriteTaskState(TaskStateFolder(""), "Crashed", state);
  TTaskScheduler scheduler;
  EXPECT_EQ(TaskStatusText(Item(scheduler, "Crashed").Status()), "Terminated");
}

TEST_F(TaskRunTest, RunStartsTheTaskDetachedThroughTheProgram) {
  // The script writes its pid and waits for go.txt. This lets the test see the task while it runs,
  // then let it exit with code 4.
  SaveTask("Now", "echo $$ > started.txt; while [ ! -e go.txt ]; do sleep 0.05; done; exit 4");
  TTaskScheduler scheduler;
  Item(scheduler, "Now").Run();
  // Polls up to 600 times, 50 ms apart (about 30 seconds), then gives the final check as the
  // result.
  auto waitFor = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 600 && !done(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return done();
  };
  ASSERT_TRUE(waitFor([&] { return FileExists(Path("started.txt")); }));
  // While the detached run waits, the status reads Running.
  EXPECT_EQ(Item(scheduler, "Now").Status(), TTaskStatus::ts2Running);
  EXPECT_EQ(TaskStatusText(TTaskStatus::ts2Running), "Running");
  WriteFile(Path("go.txt"), "");
  ASSERT_TRUE(waitFor([&] { return State("Now").HasResult; }));
  EXPECT_EQ(Item(scheduler, "Now").LastResult(), "Failed (exit code 4)");
  EXPECT_NE(Item(scheduler, "Now").Status(), TTaskStatus::ts2Running);
}

}  // namespace
}  // namespace vod

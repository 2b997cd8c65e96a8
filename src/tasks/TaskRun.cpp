/*
 * Runs a scheduled task's program and starts such runs detached from the calling process.
 * RunTaskCommand finds the task through TTaskScheduler and checks the trigger's calendar. It then
 * takes a per-task flock so that only one run goes at a time, records the start and end in the
 * task state file, and runs the single program with fork and exec. StartTaskRunDetached
 * double-forks into a new session, switches to another account when needed, and execs the task-run
 * command line. Both report a failure before or at exec to the parent through a close-on-exec
 * pipe.
 */
#include "tasks/TaskRun.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "app/base/Folders.h"
#include "tasks/Accounts.h"
#include "tasks/Process.h"
#include "tasks/TaskScheduler.h"
#include "tasks/TriggerSchedule.h"

extern char** environ;

namespace vod {
namespace {

// The pointers point into the strings' own buffers and end with the null entry that execvp and
// execve need, so texts must outlive the result and must not be resized.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads the errno that a child writes into a close-on-exec pipe when it fails before or at exec;
// 0 when exec succeeded.
int ChildFailure(int fd) {
  int code = 0;
  ssize_t n;
  // When exec succeeds, the close-on-exec write end closes and read returns 0; a short read is
  // also treated as success.
  do n = ::read(fd, &code, sizeof code);
  while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof code) ? code : 0;
}

[[noreturn]] void ChildFail(int fd) {
  // errno is taken before write so that the reported code is the one of the failed call; 127 is
  // the exit status of a child that could not start.
  const int code = errno;
  (void)!::write(fd, &code, sizeof code);
  ::_exit(127);
}

// Runs the task's program and waits for it.
TProcessResult RunProgram(const TTaskAction& action, const std::string& outputFile) {
  // argv[0] is the path as written; execvp searches PATH only when it contains no slash.
  std::vector<std::string> argv{action.Path};
  for (const std::string& word : SplitParameters(action.Arguments)) argv.push_back(word);
  std::vector<char*> args = Pointers(argv);
  const std::string folder = action.WorkingDirectory;
  int status[2];
  if (::pipe2(status, O_CLOEXEC) != 0) throw ETaskError(std::strerror(errno));
  // The output file is opened before fork, so the child only duplicates the descriptor; if the
  // open fails, the child keeps this process's stdout and stderr.
  const int output = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(status[0]);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, 0);
    if (output >= 0) {
      ::dup2(output, 1);
      ::dup2(output, 2);
    }
    // A chdir failure goes through the same pipe as an exec failure, so the parent tells them
    // apart afterwards with access.
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) ChildFail(status[1]);
    ::execvp(args[0], args.data());
    ChildFail(status[1]);
  }
  ::close(status[1]);
  if (output >= 0) ::close(output);
  TProcessResult result;
  if (pid < 0) {
    ::close(status[0]);
    result.Errors = std::strerror(errno);
    return result;
  }
  // The pipe is read before waitpid: the read returns as soon as the child has exec'd or reported
  // a failure.
  const int failure = ChildFailure(status[0]);
  ::close(status[0]);
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (failure != 0) {
    // A working directory that cannot be entered is named in the message; otherwise the program is
    // blamed, e.g. "<path>: No such file or directory".
    result.Errors = (!folder.empty() && ::access(folder.c_str(), X_OK) != 0
                         ? "working directory " + folder + ": "
                         : action.Path + ": ") +
                    std::strerror(failure);
    return result;
  }
  if (WIFEXITED(wstatus)) result.ExitCode = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.Signal = WTERMSIG(wstatus);
  return result;
}

// Whether a trigger that cron started at this minute (or, for a late start, the minute before)
// really runs now.
bool TriggerRunsNow(const TTrigger& trigger) {
  // Startup and logon triggers have no calendar, so being started by cron or autostart is enough.
  if (trigger.TriggerType == TTriggerType::ttAtStartup ||
      trigger.TriggerType == TTriggerType::ttAtLogon)
    return true;
  const std::time_t now = std::time(nullptr);
  // The minute before is checked too, so a start that cron delivers just after the minute boundary
  // still counts.
  return IsRunTime(trigger, LocalMinuteOf(now)) || IsRunTime(trigger, LocalMinuteOf(now - 60));
}

// Holds the task's lock file for the duration of a run.
class TRunLock {
 public:
  explicit TRunLock(const std::string& file) {
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) throw EInOutError(IoErrorText("Cannot open", file, errno));
    // LOCK_NB makes a second run see the lock as taken instead of waiting. The lock goes away when
    // the descriptor is closed, in the destructor or when the process dies.
    held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~TRunLock() { ::close(fd_); }
  TRunLock(const TRunLock&) = delete;
  TRunLock& operator=(const TRunLock&) = delete;
  bool Held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace

bool IsTaskRunCommand(const TStringList& params) {
  return HasParam(params, "task-run");
}

int RunTaskCommand(const TStringList& params) {
  const std::string name = ParamValue(params, "task-run");
  TTaskScheduler scheduler;
  scheduler.Refresh();
  TTaskItem* item = scheduler.ActivateTask(name);
  if (!item) {
    std::cerr << "vodrelle: there is no scheduled task \"" << name << "\"\n";
    return 1;
  }
  const std::string triggerText = ParamValue(params, "task-trigger");
  if (!triggerText.empty()) {
    // A trigger text that is not a number becomes 0 and is rejected as out of range; the numbers
    // are 1-based, as TaskRunCommand writes them.
    const int number = StrToIntDef(triggerText, 0);
    if (number < 1 || number > item->Triggers().Count()) {
      std::cerr << "vodrelle: task \"" << name << "\" has no trigger " << triggerText << "\n";
      return 1;
    }
    // A disabled task, or a trigger whose calendar does not fall on now, ends quietly with 0, so
    // cron records no failure.
    if (!item->Enabled() || !TriggerRunsNow(item->Triggers().GetItem(number - 1))) return 0;
  }
  const std::string folder = TaskStateFolder(std::string());
  ForceDirectories(folder);
  // The lock is taken before the state is read, so two runs never interleave their state writes.
  TRunLock lock(TaskLockFile(folder, name));
  if (!lock.Held()) {
    std::cerr << "vodrelle: task \"" << name << "\" is already running; this start is skipped\n";
    return 0;
  }
  TTaskRunState state = ReadTaskState(folder, name);
  state.Running = true;
  state.Pid = static_cast<long>(::getpid());
  state.LastRunTime = std::time(nullptr);
  // Written before the program starts, so Status sees Running with this pid while the run goes on.
  WriteTaskState(folder, name, state);

  TProcessResult result;
  try {
    const TTaskDefinition& definition = item->Definition();
    if (definition.Actions.size() != 1 ||
        definition.Actions.front().Kind != TTaskActionKind::Execute)
      throw ETaskError("the task does not start exactly one program");
    result = RunProgram(definition.Actions.front(), TaskOutputFile(folder, name));
  } catch (const std::exception& error) {
    result = TProcessResult();
    result.Errors = error.what();
  }
  state.Running = false;
  state.HasResult = true;
  state.EndTime = std::time(nullptr);
  // A negative exit code means the program gave no exit status: 0 is stored. Unless a signal ended
  // it, its Errors text becomes the start error.
  state.ExitCode = result.ExitCode < 0 ? 0 : result.ExitCode;
  state.Signal = result.Signal;
  state.StartError = result.ExitCode < 0 && result.Signal == 0 ? result.Errors : std::string();
  WriteTaskState(folder, name, state);
  if (!state.StartError.empty()) {
    std::cerr << "vodrelle: task \"" << name << "\" could not start: " << state.StartError << "\n";
    return 1;
  }
  // A program ended by signal 9 gives 137, as a shell would.
  if (state.Signal != 0) return 128 + state.Signal;
  return state.ExitCode;
}

void StartTaskRunDetached(const std::string& account, const std::string& task) {
  // Trigger 0 leaves out task-trigger, so this run does not check any trigger's calendar.
  std::vector<std::string> argv = TaskRunCommand(task, 0);
  std::vector<char*> args = Pointers(argv);
  // Everything the child needs is prepared before fork: after it only plain system calls run.
  const bool switchAccount = !IsCurrentAccount(account);
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<std::string> environment;
  std::string home;
  if (switchAccount) {
    const passwd* entry = ::getpwnam(account.c_str());
    if (!entry) throw ETaskError("There is no account \"" + account + "\" here.");
    uid = entry->pw_uid;
    gid = entry->pw_gid;
    home = entry->pw_dir;
    environment = {"HOME=" + home, "USER=" + account, "LOGNAME=" + account, "SHELL=/bin/sh",
                   "PATH=/usr/local/bin:/usr/bin:/bin"};
    if (const char* crontab = std::getenv("VOD_CRONTAB"))
      environment.push_back(std::string("VOD_CRONTAB=") + crontab);
  }
  std::vector<char*> envp = Pointers(environment);
  // Starting for the same account keeps this process's environment; another account gets only the
  // minimal environment built above.
  char* const* env = switchAccount ? envp.data() : environ;
  std::string user = account;
  int status[2];
  if (::pipe2(status, O_CLOEXEC) != 0) throw ETaskError(std::strerror(errno));
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(status[0]);
    ::setsid();
    const pid_t grandchild = ::fork();
    // The intermediate child exits at once, so the grandchild is reparented and the waitpid below
    // returns without waiting for the task.
    if (grandchild != 0) ::_exit(grandchild < 0 ? 127 : 0);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    if (switchAccount) {
      // The order matters: initgroups and setgid need privileges that setuid drops.
      if (::initgroups(user.c_str(), gid) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
        ChildFail(status[1]);
      // When the home folder cannot be entered, "/" is used.
      if (::chdir(home.c_str()) != 0 && ::chdir("/") != 0) ChildFail(status[1]);
    }
    ::execve(args[0], args.data(), env);
    ChildFail(status[1]);
  }
  ::close(status[1]);
  if (pid < 0) {
    ::close(status[0]);
    throw ETaskError(std::string("Cannot start the task: ") + std::strerror(errno));
  }
  // The grandchild holds the pipe's write end until it execs, so this read waits for the exec or a
  // reported failure, not for the run itself.
  const int failure = ChildFailure(status[0]);
  ::close(status[0]);
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (failure != 0) throw ETaskError("Cannot start " + argv[0] + ": " + std::strerror(failure));
}

}  // namespace vod

/*
 * Stores scheduled tasks as named blocks in each account's crontab. TTaskScheduler lists the block
 * names of one crontab as TTaskItem objects. An item must be activated, which reads and decodes
 * its block, before its properties can be read or set. Deactivate(true) validates the item and
 * writes its block with one cron line per trigger time. It also moves the block between crontabs
 * when the account changed and keeps a desktop autostart entry for logon triggers in step. Run
 * state and output live in per-account state files, which LastRun and DeleteTask use.
 */
#include "tasks/TaskScheduler.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "tasks/Accounts.h"
#include "tasks/Autostart.h"
#include "tasks/BatchOptions.h"
#include "tasks/Crontab.h"
#include "tasks/Process.h"
#include "tasks/TaskRun.h"
#include "tasks/TriggerSchedule.h"

namespace vod {
namespace {

bool HasLogonTrigger(const TTriggers& triggers) {
  for (const TTrigger& t : triggers.Items())
    if (t.TriggerType == TTriggerType::ttAtLogon) return true;
  return false;
}

// The account a task's crontab belongs to: "system" and empty mean root's.
std::string CrontabAccountOf(const std::string& account) {
  // "system" is matched with SameText, so "System" maps to root as well.
  if (account.empty() || SameText(account, "system")) return "root";
  return account;
}

// How the crontab program is asked for an account: without -u for the user running the program.
std::string CrontabUser(const std::string& account) {
  return IsCurrentAccount(account) ? std::string() : account;
}

}  // namespace

std::string TaskNameProblem(const std::string& name) {
  if (Trim(name).empty()) return "Please enter a task name.";
  // A name with a leading or trailing blank is rejected rather than trimmed.
  if (Trim(name) != name) return "A task name cannot begin or end with a blank.";
  // c is unsigned char, so bytes of 0x80 and up pass (multi-byte UTF-8 names); only bytes below
  // 0x20 and DEL are refused.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f)
      return "A task name cannot contain line breaks or other control characters.";
  return std::string();
}

std::vector<std::string> TaskRunCommand(const std::string& task, int trigger) {
  std::vector<std::string> command{TBatchOptions::ProgramPath(), "task-run=" + task};
  // Trigger numbers are 1-based; 0 leaves out task-trigger, which autostart entries and Run use so
  // that no calendar check is made.
  if (trigger > 0) command.push_back("task-trigger=" + std::to_string(trigger));
  return command;
}

std::string CronCommand(const std::vector<std::string>& command) {
  std::string line;
  for (const std::string& word : command) {
    if (!line.empty()) line += ' ';
    for (char c : ShellWord(word)) {
      // Cron turns an unescaped % into a line break and a backslash escapes it, so each % and
      // backslash in the shell-quoted word gets a backslash in front; "a%b" becomes "a\%b" within
      // its quoting.
      if (c == '%' || c == '\\') line += '\\';
      line += c;
    }
  }
  return line;
}

// ------------------------------------------------------------------------------------ TTaskItem

TTaskItem::TTaskItem(TTaskScheduler& scheduler, std::string name, bool stored)
    : scheduler_(scheduler), name_(std::move(name)), stored_(stored) {
  // account_ is the crontab the block is stored in, newAccount_ the one the next save writes to;
  // both start with the scheduler's account.
  account_ = newAccount_ = scheduler.Account();
  // A new item has no block to read, so it can be edited at once.
  if (!stored_) active_ = true;
}

void TTaskItem::CheckActive() const {
  if (!active_) throw ETaskError(NotActivatedMessage(name_));
}

void TTaskItem::Activate() {
  if (!stored_) {
    active_ = true;
    return;
  }
  const TCrontabText crontab(TCrontab(CrontabUser(account_)).Read());
  const TTaskBlock* block = crontab.Find(name_);
  if (!block) throw ETaskError(CouldNotActivateMessage(name_));
  definition_ = DecodeProperties(block->Properties);
  // The cron lines of enabled triggers tell whether the task is enabled: disabled tasks have
  // their lines commented out.
  bool anyLine = false, anyActive = false;
  for (const std::string& line : block->CronLines) {
    anyLine = true;
    // A line counts as active when it does not start with '#'.
    anyActive = anyActive || line.compare(0, 1, "#") != 0;
  }
  // A task without cron lines, for example one without triggers, keeps the enabled bit stored in
  // its properties.
  if (anyLine) {
    if (anyActive)
      definition_.VistaFlags |= FlagBit(tfvEnabled);
    else
      definition_.VistaFlags &= ~FlagBit(tfvEnabled);
  }
  newAccount_ = account_;
  // Activation resets the current action to the first one.
  currentAction_ = 1;
  active_ = true;
}

void TTaskItem::Validate() const {
  const std::string nameProblem = TaskNameProblem(name_);
  if (!nameProblem.empty()) throw ETaskError(nameProblem);
  const auto& actions = definition_.Actions;
  for (const TTaskAction& action : actions)
    if (action.Kind != TTaskActionKind::Execute)
      throw ETaskError(
          "Only actions that start a program can be scheduled on this system; e-mail, message "
          "and COM actions cannot.");
  if (actions.size() != 1)
    throw ETaskError(actions.empty() ? "Please enter the program the task starts."
                                     : "A task on this system starts exactly one program.");
  if (Trim(actions.front().Path).empty())
    throw ETaskError("Please enter the program the task starts.");
  // Called only for its exception; the split words are not needed here.
  SplitParameters(actions.front().Arguments);  // raises on an unterminated quote
  for (const std::string* text :
       {&actions.front().Path, &actions.front().Arguments, &actions.front().WorkingDirectory})
    if (text->find_first_of("\r\n") != std::string::npos)
      throw ETaskError(
          "The program, its parameters and its working directory cannot contain "
          "line breaks.");
  // The owner is in crontab terms: an empty account means the current user, and "system" means
  // root.
  const std::string owner = CrontabAccountOf(newAccount_.empty() ? CurrentUserName() : newAccount_);
  for (const TTrigger& trigger : definition_.Triggers.Items()) {
    const std::string problem = ScheduleProblem(trigger);
    if (!problem.empty()) throw ETaskError(problem);
    // A logon trigger for another user is refused, because the autostart entry is written for the
    // task's own account only.
    if (trigger.TriggerType == TTriggerType::ttAtLogon && !trigger.UserName.empty() &&
        trigger.UserName != owner)
      throw ETaskError("A task that starts at logon runs when its own account (" + owner +
                       ") logs on; choose \"Any User\" or that account.");
  }
}

void TTaskItem::WriteBlock(const std::string& account, bool mustBeNew) const {
  TTaskBlock block;
  block.Name = name_;
  block.Properties = EncodeProperties(definition_);
  const bool enabled = (definition_.VistaFlags & FlagBit(tfvEnabled)) != 0;
  for (int i = 0; i < definition_.Triggers.Count(); ++i) {
    const TTrigger& trigger = definition_.Triggers.GetItem(i);
    // The trigger number i + 1 is what RunTaskCommand checks against the trigger list when cron
    // starts the line.
    const std::string command = CronCommand(TaskRunCommand(name_, i + 1));
    // One trigger can give several cron lines. Each is commented out when the task or the trigger
    // is disabled, which is how Activate reads the enabled state back.
    for (const TCronLine& line : CronLinesOf(trigger))
      block.CronLines.push_back((enabled && trigger.Enabled ? "" : "#") + line.Fields() + " " +
                                command);
  }
  const TCrontab crontab(CrontabUser(account));
  TCrontabText text(crontab.Read());
  // Another program may have made a task of this name since the list was read, or the account
  // the task moves to may have one.
  if (mustBeNew && text.Find(name_)) throw ETaskError(TaskExistsMessage(name_));
  text.Put(block);
  crontab.Write(text.Text());
}

void TTaskItem::Deactivate(bool saveChanges) {
  if (!active_) return;
  if (saveChanges) {
    Validate();
    const std::string target = newAccount_;
    // Crontab owners are compared, so an empty account and the current user's name, or "system"
    // and "root", count as the same account.
    const bool moved =
        stored_ && CrontabAccountOf(target.empty() ? CurrentUserName() : target) !=
                       CrontabAccountOf(account_.empty() ? CurrentUserName() : account_);
    // A new task, and a task moved to another account, must not meet an existing block of the same
    // name.
    WriteBlock(target, !stored_ || moved);
    if (moved) {
      // Written into the new crontab first, so that a failure never loses the task.
      const TCrontab old(CrontabUser(account_));
      TCrontabText text(old.Read());
      text.Remove(name_);
      old.Write(text.Text());
      RemoveAutostartEntry(account_, name_);
    }
    if (HasLogonTrigger(definition_.Triggers)) {
      bool logonEnabled = false;
      for (const TTrigger& t : definition_.Triggers.Items())
        logonEnabled = logonEnabled || (t.TriggerType == TTriggerType::ttAtLogon && t.Enabled);
      // The autostart entry is enabled only when the task and at least one logon trigger are
      // enabled; a disabled entry is still written.
      WriteAutostartEntry(target, name_, TaskRunCommand(name_, 0), Enabled() && logonEnabled);
    } else {
      RemoveAutostartEntry(target, name_);
    }
    // From now on the block is read from, run from and deleted from the target account.
    account_ = target;
    stored_ = true;
  }
  // A task that was never saved exists only in memory and stays open.
  active_ = !stored_;
}

void TTaskItem::Run() {
  // A task that was never saved has no crontab block for the run to find.
  if (!stored_) throw ETaskError(CouldNotActivateMessage(name_));
  StartTaskRunDetached(account_, name_);
}

const TTaskAction* TTaskItem::CurrentExecuteAction() const {
  const auto& actions = definition_.Actions;
  // currentAction_ is 1-based; 0 or a number past the end gives null.
  if (currentAction_ < 1 || currentAction_ > static_cast<int>(actions.size())) return nullptr;
  const TTaskAction& action = actions[static_cast<std::size_t>(currentAction_ - 1)];
  return action.Kind == TTaskActionKind::Execute ? &action : nullptr;
}

TTaskAction& TTaskItem::ExecuteAction() {
  CheckActive();
  // A setter on a task without actions first creates an Execute action, so setting the program of
  // a new task gives it its one action.
  if (definition_.Actions.empty()) {
    definition_.Actions.emplace_back();
    currentAction_ = 1;
  }
  if (!CurrentExecuteAction())
    throw ETaskError("The current action of task \"" + name_ + "\" does not start a program.");
  return definition_.Actions[static_cast<std::size_t>(currentAction_ - 1)];
}

std::string TTaskItem::ApplicationName() const {
  CheckActive();
  const auto& actions = definition_.Actions;
  // These texts stand in for a program path when the task does not start exactly one program.
  if (actions.empty()) return "Empty";
  if (actions.size() > 1) return "Multiple actions";
  switch (actions.front().Kind) {
    case TTaskActionKind::Email:
      return "Send e-mail";
    case TTaskActionKind::Message:
      return "Display message";
    case TTaskActionKind::ComObject:
      return "COM Object";
    case TTaskActionKind::Execute:
      break;
  }
  return actions.front().Path;
}

void TTaskItem::SetApplicationName(const std::string& value) {
  ExecuteAction().Path = value;
}

std::string TTaskItem::Parameters() const {
  CheckActive();
  const TTaskAction* action = CurrentExecuteAction();
  return action ? action->Arguments : std::string();
}

void TTaskItem::SetParameters(const std::string& value) {
  ExecuteAction().Arguments = value;
}

std::string TTaskItem::WorkingDirectory() const {
  CheckActive();
  const TTaskAction* action = CurrentExecuteAction();
  return action ? action->WorkingDirectory : std::string();
}

void TTaskItem::SetWorkingDirectory(const std::string& value) {
  ExecuteAction().WorkingDirectory = value;
}

// Reading and writing a stored property of an activated task.
#define VOD_TASK_PROPERTY(Type, Name)            \
  Type TTaskItem::Name() const {                 \
    CheckActive();                               \
    return definition_.Name;                     \
  }                                              \
  void TTaskItem::Set##Name(const Type& value) { \
    CheckActive();                               \
    definition_.Name = value;                    \
  }

// The setters change only the in-memory definition; nothing reaches the crontab until
// Deactivate(true).
VOD_TASK_PROPERTY(unsigned, Flags)
VOD_TASK_PROPERTY(unsigned, VistaFlags)
VOD_TASK_PROPERTY(int, Priority)
VOD_TASK_PROPERTY(TIdleTime, IdleTime)
VOD_TASK_PROPERTY(int, RunLevel)
VOD_TASK_PROPERTY(std::string, Comment)
VOD_TASK_PROPERTY(std::string, Creator)
VOD_TASK_PROPERTY(std::string, BinaryData)
#undef VOD_TASK_PROPERTY

void TTaskItem::SetEnabled(bool enabled) {
  // The enabled state is the tfvEnabled bit, which WriteBlock turns into active or commented-out
  // cron lines.
  CheckActive();
  if (enabled)
    definition_.VistaFlags |= FlagBit(tfvEnabled);
  else
    definition_.VistaFlags &= ~FlagBit(tfvEnabled);
}

std::vector<std::string> TTaskItem::GetTimeProperties() const {
  CheckActive();
  return {definition_.TimeProperties.begin(), definition_.TimeProperties.end()};
}

void TTaskItem::SetTimeProperties(const std::vector<std::string>& values) {
  CheckActive();
  // Extra values are ignored, and positions with no value keep what they had.
  for (std::size_t i = 0; i < definition_.TimeProperties.size() && i < values.size(); ++i)
    definition_.TimeProperties[i] = values[i];
}

int TTaskItem::ActionCount() const {
  CheckActive();
  return static_cast<int>(definition_.Actions.size());
}

TTaskAction& TTaskItem::Action(int index) {
  CheckActive();
  if (index < 0 || index >= ActionCount())
    throw ETaskError("Action index out of bounds (" + std::to_string(index) + ")");
  return definition_.Actions[static_cast<std::size_t>(index)];
}

void TTaskItem::InsertAction(int index, TTaskActionKind kind) {
  CheckActive();
  // The index is clamped: -5 inserts at the front, and a number past the end appends.
  index = std::clamp(index, 0, ActionCount());
  TTaskAction action;
  action.Kind = kind;
  definition_.Actions.insert(definition_.Actions.begin() + index, action);
}

void TTaskItem::RemoveAction(int index) {
  // Called only for its range check, so a bad index throws before erase.
  Action(index);
  definition_.Actions.erase(definition_.Actions.begin() + index);
}

void TTaskItem::GetTasksLists(TStringList& kinds, TStringList& details) const {
  CheckActive();
  kinds.clear();
  details.clear();
  for (const TTaskAction& a : definition_.Actions) {
    switch (a.Kind) {
      case TTaskActionKind::Execute:
        kinds.push_back("Start a programm");
        details.push_back(a.Arguments.empty() ? a.Path : a.Path + " " + a.Arguments);
        break;
      case TTaskActionKind::Email:
        kinds.push_back("Send e-mail");
        details.push_back(a.To);
        break;
      case TTaskActionKind::Message:
        kinds.push_back("Display message");
        details.push_back(a.Title);
        break;
      case TTaskActionKind::ComObject:
        kinds.push_back("COM Object");
        details.push_back(std::string());
        break;
    }
  }
}

TTriggers& TTaskItem::Triggers() {
  CheckActive();
  return definition_.Triggers;
}

const TTriggers& TTaskItem::Triggers() const {
  CheckActive();
  return definition_.Triggers;
}

std::string TTaskItem::TriggerString() const {
  // The const Triggers() also checks that the task is active.
  return Triggers().TriggerString();
}

std::string TTaskItem::AccountName() const {
  // With no new account set, the user running the program is shown, e.g. "alice"; "system" shows
  // as "root".
  return CrontabAccountOf(newAccount_.empty() ? CurrentUserName() : newAccount_);
}

void TTaskItem::SetAccountInformation(const std::string& account, const std::string& password) {
  CheckActive();
  const std::string owner = CrontabAccountOf(Trim(account));
  // Choosing one's own account needs no rights; any other account needs root and must exist.
  if (owner != CurrentUserName()) {
    if (!IsUserAdmin())
      throw ETaskError("Only root can schedule a task for another account (" + owner + ").");
    if (!AccountExists(owner)) throw ETaskError("There is no account \"" + owner + "\" here.");
  }
  // The own account is stored as empty, the same way the scheduler stores its own account.
  newAccount_ = owner == CurrentUserName() ? std::string() : owner;
  password_ = password;
}

const TTaskDefinition& TTaskItem::Definition() const {
  CheckActive();
  return definition_;
}

TTaskRunState TTaskItem::LastRun() const {
  // The state is read from the folder of the account the task is stored under, not from the one a
  // pending save would move it to.
  return ReadTaskState(TaskStateFolder(account_), name_);
}

TTaskStatus TTaskItem::Status() const {
  CheckActive();
  const TTaskRunState run = LastRun();
  // A run marked Running whose process is gone is reported as terminated, since it never recorded
  // its end.
  if (run.Running) return RunIsAlive(run) ? TTaskStatus::ts2Running : TTaskStatus::tsTerminated;
  if (!Enabled()) return TTaskStatus::ts2Disabled;
  if (definition_.Triggers.Count() == 0) return TTaskStatus::tsNotScheduled;
  bool timeless = false;
  for (const TTrigger& t : definition_.Triggers.Items())
    timeless = timeless || t.TriggerType == TTriggerType::ttAtStartup ||
               t.TriggerType == TTriggerType::ttAtLogon;
  // Startup and logon triggers have no next time, so "no more runs" applies only when no trigger
  // is of those kinds and no enabled trigger has a next time.
  if (!timeless && NextRunTime() == 0) return TTaskStatus::tsNoMoreRuns;
  return TTaskStatus::ts2Ready;
}

std::time_t TTaskItem::NextRunTime() const {
  CheckActive();
  if (!Enabled()) return 0;
  const TLocalMinute now = LocalMinuteOf(std::time(nullptr));
  std::time_t next = 0;
  for (const TTrigger& trigger : definition_.Triggers.Items()) {
    if (!trigger.Enabled) continue;
    // The earliest time over all enabled triggers wins; 0 means that none has a next time.
    const std::optional<TLocalMinute> at = vod::NextRunTime(trigger, now);
    if (!at) continue;
    const std::time_t time = TimeOf(*at);
    if (next == 0 || time < next) next = time;
  }
  return next;
}

std::time_t TTaskItem::MostRecentRunTime() const {
  return LastRun().LastRunTime;
}

// ------------------------------------------------------------------------------- TTaskScheduler

TTaskScheduler::TTaskScheduler(std::string account) : account_(std::move(account)) {
  // The own account is kept as empty, so the crontab is read without -u.
  if (account_ == CurrentUserName()) account_.clear();
}

TTaskScheduler::~TTaskScheduler() = default;

std::string TTaskScheduler::AccountName() const {
  return account_.empty() ? CurrentUserName() : account_;
}

void TTaskScheduler::Open() {
  try {
    // Read only to find out whether the crontab program works for this account; its error text is
    // kept after the scheduler message.
    TCrontab(account_).Read();
  } catch (const ETaskError& error) {
    throw ETaskError(TaskNotRunningMessage() + " " + error.Message());
  }
  Active = true;
}

bool TTaskScheduler::StartScheduler() const {
  // A running cron daemon holds its pid file locked; its process name is cron or crond.
  for (const char* path : {"/run/crond.pid", "/var/run/crond.pid", "/run/cron.pid"}) {
    FILE* file = std::fopen(path, "r");
    if (!file) continue;
    long pid = 0;
    const bool read = std::fscanf(file, "%ld", &pid) == 1;
    std::fclose(file);
    if (!read || pid <= 0) continue;
    FILE* comm = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "r");
    if (!comm) continue;
    char name[64] = {};
    const bool named = std::fgets(name, sizeof name, comm) != nullptr;
    std::fclose(comm);
    // comm ends with a line break and rfind at position 0 is a prefix test, so "cron" and "crond"
    // both match. Only the pid files listed above are checked.
    if (named && (std::string(name).rfind("cron", 0) == 0)) return true;
  }
  return false;
}

void TTaskScheduler::Sort() {
  // Names are compared byte by byte, so upper-case names sort before lower-case ones; stable_sort
  // keeps the order of equal names.
  std::stable_sort(items_.begin(), items_.end(),
                   [](const auto& a, const auto& b) { return a->Name() < b->Name(); });
}

void TTaskScheduler::Refresh() {
  // Every item is dropped, including unsaved ones and any activated state; pointers and references
  // to them become invalid.
  items_.clear();
  const TCrontabText crontab(TCrontab(account_).Read());
  for (const TTaskBlock& block : crontab.Blocks())
    if (!Find(block.Name)) items_.push_back(std::make_unique<TTaskItem>(*this, block.Name, true));
  Sort();
}

TTaskItem& TTaskScheduler::GetItem(int index) {
  if (index < 0 || index >= GetCount()) throw ETaskError(TaskIndexMessage(index));
  return *items_[static_cast<std::size_t>(index)];
}

TTaskItem* TTaskScheduler::Find(const std::string& name) {
  for (const auto& item : items_)
    if (item->Name() == name) return item.get();
  return nullptr;
}

TTaskItem* TTaskScheduler::ActivateTask(const std::string& name) {
  TTaskItem* item = Find(name);
  if (item) item->Activate();
  return item;
}

TTaskItem& TTaskScheduler::CreateNewItem(const std::string& name) {
  // Refreshing first lets a task that another program saved just now be found.
  if (AutoRefresh) Refresh();
  if (TTaskItem* existing = Find(name)) {
    // With tdError an existing name throws; otherwise the existing task is activated and returned
    // for editing.
    if (Duplicate == TTaskDuplicate::tdError) throw ETaskError(TaskExistsMessage(name));
    existing->Activate();
    return *existing;
  }
  const std::string problem = TaskNameProblem(name);
  if (!problem.empty()) throw ETaskError(problem);
  // Stored as false: the task exists only in memory until Deactivate(true) writes it.
  items_.push_back(std::make_unique<TTaskItem>(*this, name, false));
  TTaskItem& item = *items_.back();
  // The reference stays valid after Sort, because only the unique_ptr objects move.
  Sort();
  return item;
}

void TTaskScheduler::DeleteTask(const std::string& name) {
  std::string owner = account_;
  // A listed task is removed from the crontab it is stored in; a name not in the list is looked
  // for in the scheduler's crontab.
  if (TTaskItem* item = Find(name)) owner = item->StoredAccount();
  const TCrontab crontab(CrontabUser(owner));
  TCrontabText text(crontab.Read());
  // The crontab is rewritten only when a block of that name was removed.
  if (text.Remove(name)) crontab.Write(text.Text());
  std::erase_if(items_, [&](const auto& item) { return item->Name() == name; });
  RemoveAutostartEntry(owner, name);
  const std::string folder = TaskStateFolder(owner);
  // The results are ignored, because the state and output files may not exist yet.
  std::remove(TaskStateFile(folder, name).c_str());
  std::remove(TaskOutputFile(folder, name).c_str());
}

std::string TTaskScheduler::GetTargetComputer() const {
  char host[256] = {};
  // Passing one byte less than the buffer keeps its last byte zero, so a truncated name is still
  // terminated.
  if (::gethostname(host, sizeof host - 1) != 0) return "localhost";
  return host;
}

}  // namespace vod

// Tasks through the real crontab program (for the throw-away test account): every trigger kind
// saved and read back, duplicates, disabling, refusals, failed writes and autostart entries.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TaskTestSupport.h"
#include "app/base/Folders.h"
#include "tasks/Autostart.h"
#include "tasks/Crontab.h"
#include "tasks/TaskScheduler.h"
#include "tasks/TriggerSchedule.h"

namespace vod {
namespace {

// Fixture for these tests: CrontabTest gives each one an empty test crontab and a fresh temporary
// folder, and its TearDown clears the crontab and the refusal switch even when a test stops early.
class TaskSchedulerTest : public test::CrontabTest {
 protected:
  // A new task with one program and the given triggers, saved.
  TTaskItem& Save(TTaskScheduler& scheduler, const std::string& name,
                  const std::vector<TTrigger>& triggers) {
    // The scheduler owns the item and hands back a reference; it is edited in place and written
    // only by Deactivate(true) at the end.
    TTaskItem& item = scheduler.CreateNewItem(name);
    item.SetApplicationName("/bin/echo");
    // Single and double quotes around blanks here, and a newline, semicolon, percent sign and
    // ampersand in the comment, are all special to cron or the shell, so reading them back
    // unchanged proves the quoting.
    item.SetParameters("session='/data/a b.uld' \"x y\"");
    item.SetWorkingDirectory("/tmp");
    item.SetComment("line one\nline two; 100% & more");
    item.SetCreator("tester");
    // Add creates a trigger of the right type and returns it; assigning the whole given trigger
    // over it then copies every field the caller set.
    for (const TTrigger& t : triggers) item.Triggers().Add(t.TriggerType) = t;
    // Deactivate(true) writes the task; a write that fails throws and leaves the item active (see
    // ARefusedWriteLeavesTheOldCrontab).
    item.Deactivate(true);
    return item;
  }
};

// One trigger of each kind cron or autostart can carry, each at 10:05 from 2024-03-01 unless
// changed below; the first test calls it twice, once to save and once to compare the read-back
// list.
std::vector<TTrigger> EveryKind() {
  std::vector<TTrigger> triggers;
  auto add = [&](TTriggerType type) -> TTrigger& {
    TTrigger& t = triggers.emplace_back(type);
    t.StartHour = 10;
    t.StartMinute = 5;
    t.BeginDate = {2024, 3, 1};
    return t;
  };
  // For a one-time trigger the begin date is the run date, which is why the once line below reads
  // day 14, month 7.
  add(TTriggerType::ttOnce).BeginDate = {2031, 7, 14};
  TTrigger& daily = add(TTriggerType::ttDaily);
  // A 90-minute repetition over a whole day is no single cron step: from 10:05 it gives two lines
  // every 3 hours, ":05" at hours 1,4,7,10,... and ":35" at hours 2,5,8,11,..., so 10:05, 11:35,
  // 13:05, 14:35.
  daily.Interval = 90;
  daily.Duration = 1440;
  // Cron cannot count every third day, so this line fires daily and the task-run entry checks the
  // day interval at run time.
  add(TTriggerType::ttDaily).Details.DaysInterval = 3;
  TTrigger& weekly = add(TTriggerType::ttWeekly);
  weekly.Details.WeeksInterval = 2;
  // Bit 0 is Sunday (TaskTextsTest shows 0b1000001 as Sunday, Saturday), so bits 1 and 6 are
  // Monday and Saturday.
  weekly.Details.DaysOfTheWeek = 0b1000010;
  weekly.HasEndDate = true;
  weekly.EndDate = {2032, 1, 1};
  TTrigger& monthly = add(TTriggerType::ttMonthlyDate);
  // Bit n of Days is day n+1: days 1 and 31; 0xfff sets all twelve month bits.
  monthly.Details.Days = 1u | 1u << 30;
  monthly.Details.Months = 0xfff;
  TTrigger& last = add(TTriggerType::ttMonthlyDow);
  // Week 5 means the last week of the month; day bit 5 is Friday and month bits 2 and 5 are March
  // and June, giving the "5 10 * 3,6 5" line below.
  last.SetWhichWeek(5);
  last.Details.DaysOfTheWeek = 1u << 5;
  last.Details.Months = 1u << 2 | 1u << 5;
  // Startup becomes an "@reboot" line; the logon trigger below gets no cron line but an autostart
  // entry.
  add(TTriggerType::ttAtStartup);
  add(TTriggerType::ttAtLogon);
  return triggers;
}

TEST_F(TaskSchedulerTest, EveryTriggerKindSurvivesTheCrontab) {
  // Hand-written crontab text that is no task: a comment, a variable and a job; it must stay,
  // unchanged, at the head of the crontab.
  const std::string foreign = "# kept\nMAILTO=\"\"\n15 3 * * 1 /usr/bin/true  # weekly job\n";
  test::SetCrontabText(foreign);
  {
    // The writing scheduler is gone at the end of this block, so everything the reader below finds
    // must come from the crontab and autostart folder alone.
    TTaskScheduler scheduler;
    TTaskItem& item = Save(scheduler, "Every kind", EveryKind());
    // The item is no longer active after Save's Deactivate(true).
    EXPECT_FALSE(item.Active());
  }
  const std::string crontab = test::CrontabText();
  // compare returns 0 only when the foreign text is still the unchanged prefix, i.e. task lines
  // are added after it.
  EXPECT_EQ(crontab.compare(0, foreign.size(), foreign), 0) << crontab;
  // One cron line per cron schedule of each trigger, naming the trigger.
  EXPECT_NE(crontab.find("5 10 14 7 * '" VOD_PROGRAM "' 'task-run=Every kind' 'task-trigger=1'\n"),
            std::string::npos)
      << crontab;
  // Worked out: 10 mod 3 = 1 gives hours 1-23/3 at minute 5.
  EXPECT_NE(crontab.find("\n5 1-23/3 * * * "), std::string::npos) << crontab;  // 90 minutes
  // The half-step lines: 10:05 + 90 = 11:35, and 11 mod 3 = 2 gives hours 2-23/3 at minute 35.
  EXPECT_NE(crontab.find("\n35 2-23/3 * * * "), std::string::npos) << crontab;
  EXPECT_NE(crontab.find("5 10 * 3,6 5 "), std::string::npos) << crontab;
  // The trigger number is its 1-based place in the list: once is 1, startup the seventh.
  EXPECT_NE(crontab.find("@reboot '" VOD_PROGRAM "' 'task-run=Every kind' 'task-trigger=7'\n"),
            std::string::npos)
      << crontab;

  TTaskScheduler reader;
  // Refresh reads the tasks back from the crontab.
  reader.Refresh();
  ASSERT_EQ(reader.GetCount(), 1);
  TTaskItem& item = reader.GetItem(0);
  // Properties can be read only from an activated item; this one came from Refresh and is not
  // active yet.
  EXPECT_THROW(item.Comment(), ETaskError);
  item.Activate();
  EXPECT_EQ(item.Name(), "Every kind");
  EXPECT_EQ(item.ApplicationName(), "/bin/echo");
  EXPECT_EQ(item.Parameters(), "session='/data/a b.uld' \"x y\"");
  EXPECT_EQ(item.WorkingDirectory(), "/tmp");
  EXPECT_EQ(item.Comment(), "line one\nline two; 100% & more");
  EXPECT_EQ(item.Creator(), "tester");
  EXPECT_TRUE(item.Enabled());
  // Equality with a freshly built EveryKind list proves every field of every trigger survived the
  // round trip.
  EXPECT_EQ(item.Triggers().Items(), EveryKind());
  // With more than one trigger the task text is this fixed phrase rather than a trigger's own
  // text.
  EXPECT_EQ(item.TriggerString(), "Multiple schedule times");
  // The at-logon trigger starts through the autostart folder.
  const std::string entry = ReadFile(Path("config/autostart/vodrelle-task-Every%20kind.desktop"));
  EXPECT_NE(entry.find("Exec=\"" VOD_PROGRAM "\" \"task-run=Every kind\"\n"), std::string::npos)
      << entry;
  // Hidden=true is what a disabled task's entry carries (see the next test); this enabled one has
  // none.
  EXPECT_EQ(entry.find("Hidden=true"), std::string::npos);
}

TEST_F(TaskSchedulerTest, DuplicateNamesAreRefused) {
  TTrigger daily(TTriggerType::ttDaily);
  TTaskScheduler scheduler;
  Save(scheduler, "Nightly", {daily});
  try {
    // "Nightly" is already stored by Save, so creating it again throws at once.
    scheduler.CreateNewItem("Nightly");
    FAIL() << "no error";
  } catch (const ETaskError& error) {
    EXPECT_STREQ(error.what(), "Task with the name \"Nightly\" already exists.");
  }
  // A second program made the same name after this list was read.
  TTaskScheduler stale;
  // With AutoRefresh off this scheduler does not reread the crontab, so CreateNewItem accepts the
  // name and the clash shows only when writing.
  stale.AutoRefresh = false;
  TTaskItem& item = stale.CreateNewItem("Nightly");
  item.SetApplicationName("/bin/true");
  try {
    // The write checks the crontab again and refuses the name that now exists.
    item.Deactivate(true);
    FAIL() << "no error";
  } catch (const ETaskError& error) {
    EXPECT_STREQ(error.what(), "Task with the name \"Nightly\" already exists.");
  }
  // The first one is the one activated when duplicates activate.
  scheduler.Duplicate = TTaskDuplicate::tdActivateFirst;
  TTaskItem& first = scheduler.CreateNewItem("Nightly");
  EXPECT_TRUE(first.Active());
  // "/bin/echo" shows it is the task Save stored, not the refused stale one.
  EXPECT_EQ(first.ApplicationName(), "/bin/echo");
}

TEST_F(TaskSchedulerTest, DisabledTasksHaveTheirLinesCommentedOut) {
  TTrigger daily(TTriggerType::ttDaily);
  daily.StartHour = 2;
  TTaskScheduler scheduler;
  TTaskItem& item = Save(scheduler, "Night", {daily, TTrigger(TTriggerType::ttAtLogon)});
  // Editing needs an activated item (ObjectLayerErrors shows setters throwing otherwise).
  item.Activate();
  item.SetEnabled(false);
  item.Deactivate(true);
  std::string crontab = test::CrontabText();
  // A disabled task's cron line is prefixed with "#", so cron skips it while the scheduler can
  // still read it back.
  EXPECT_NE(crontab.find("\n#0 2 * * * "), std::string::npos) << crontab;
  EXPECT_NE(ReadFile(AutostartFile("", "Night")).find("Hidden=true\n"), std::string::npos);
  TTaskScheduler reader;
  reader.Refresh();
  // ActivateTask looks the task up by name and activates it, returning nullptr when there is none.
  TTaskItem* read = reader.ActivateTask("Night");
  ASSERT_NE(read, nullptr);
  EXPECT_FALSE(read->Enabled());
  EXPECT_EQ(read->Status(), TTaskStatus::ts2Disabled);
  EXPECT_EQ(TaskStatusText(read->Status()), "Disabled");
  // A disabled task reports no next run time, here 0.
  EXPECT_EQ(read->NextRunTime(), 0);
  read->SetEnabled(true);
  read->Deactivate(true);
  crontab = test::CrontabText();
  // Enabling it again drops the "#".
  EXPECT_NE(crontab.find("\n0 2 * * * "), std::string::npos) << crontab;
  // Deleting removes the block and the autostart entry.
  reader.DeleteTask("Night");
  // Only this task was in the crontab, so removing its block leaves it empty.
  EXPECT_EQ(test::CrontabText(), "");
  EXPECT_FALSE(FileExists(AutostartFile("", "Night")));
}

TEST_F(TaskSchedulerTest, WhatCannotRunIsRefusedAndNothingIsWritten) {
  const std::string before = "1 1 * * * /usr/bin/true\n";
  test::SetCrontabText(before);
  TTaskScheduler scheduler;
  // Each case makes one change to an otherwise valid item; a null message means any ETaskError
  // will do.
  const struct {
    const char* what;
    std::function<void(TTaskItem&)> change;
    const char* message;
  } cases[] = {
      {"idle trigger", [](TTaskItem& i) { i.Triggers().Add(TTriggerType::ttOnIdle); },
       "This system cannot start a task when the computer is idle. Choose another schedule."},
      {"lock trigger", [](TTaskItem& i) { i.Triggers().Add(TTriggerType::ttOnLock); },
       "This system cannot start a task when the workstation is locked. Choose another schedule."},
      {"e-mail action",
       [](TTaskItem& i) {
         // Replacing the only action, at index 0, with an e-mail action.
         i.RemoveAction(0);
         i.InsertAction(0, TTaskActionKind::Email);
       },
       "Only actions that start a program can be scheduled on this system; e-mail, message and "
       "COM actions cannot."},
      {"two programs", [](TTaskItem& i) { i.InsertAction(1, TTaskActionKind::Execute); },
       "A task on this system starts exactly one program."},
      {"no program", [](TTaskItem& i) { i.SetApplicationName(" "); },
       "Please enter the program the task starts."},
      {"weekly without days", [](TTaskItem& i) { i.Triggers().Add(TTriggerType::ttWeekly); },
       "Please choose at least one day of the week."},
      {"unterminated quote", [](TTaskItem& i) { i.SetParameters("session=\"x"); },
       "The parameters have an unterminated quote."},
      {"logon of someone else",
       [](TTaskItem& i) { i.Triggers().Add(TTriggerType::ttAtLogon).UserName = "nobody"; },
       nullptr},
  };
  for (const auto& c : cases) {
    // Each case gets its own name so no case trips over the name of an earlier one.
    TTaskItem& item = scheduler.CreateNewItem(std::string("Refused ") + c.what);
    item.SetApplicationName("/bin/true");
    c.change(item);
    try {
      item.Deactivate(true);
      ADD_FAILURE() << c.what << ": saved";
    } catch (const ETaskError& error) {
      // Without an expected message only the throw itself is checked.
      if (c.message) {
        EXPECT_STREQ(error.what(), c.message) << c.what;
      }
    }
    // The crontab must be byte for byte as before after every refusal: the checks run before
    // anything is written.
    EXPECT_EQ(test::CrontabText(), before) << c.what;
  }
  // An empty name, a leading blank and a line break are refused as soon as the item is made.
  for (const char* name : {"", " padded", "two\nlines"})
    EXPECT_THROW(scheduler.CreateNewItem(name), ETaskError) << name;
}

TEST_F(TaskSchedulerTest, ARefusedWriteLeavesTheOldCrontab) {
  const std::string before = "1 1 * * * /usr/bin/true\n";
  test::SetCrontabText(before);
  TTaskScheduler scheduler;
  TTaskItem& item = scheduler.CreateNewItem("Refused");
  item.SetApplicationName("/bin/true");
  item.Triggers().Add(TTriggerType::ttDaily);
  ::setenv("VOD_TEST_CRONTAB_REFUSE", "1", 1);
  try {
    item.Deactivate(true);
    FAIL() << "saved";
  } catch (const ETaskError& error) {
    // The error carries the crontab program's own complaint after the fixed prefix.
    EXPECT_STREQ(error.what(), "Cannot write the crontab: \"-\":3: bad minute");
  }
  ::unsetenv("VOD_TEST_CRONTAB_REFUSE");
  EXPECT_EQ(test::CrontabText(), before);
  // The item stays active and unsaved after the refused write, so its edits are kept and the same
  // item can be written again.
  EXPECT_TRUE(item.Active());
  EXPECT_FALSE(item.Stored());
  // The same item saves once the crontab takes it.
  item.Deactivate(true);
  // Each task's block in the crontab begins with a header line naming the task.
  EXPECT_NE(test::CrontabText().find("# vodrelle task: Refused\n"), std::string::npos);
}

TEST_F(TaskSchedulerTest, ObjectLayerErrors) {
  TTaskScheduler scheduler;
  scheduler.Refresh();
  try {
    // The crontab is empty after SetUp, so index 0 is already out of range.
    scheduler.GetItem(0);
    FAIL();
  } catch (const ETaskError& error) {
    EXPECT_STREQ(error.what(), "Task index out of bounds (0)");
  }
  TTaskItem& item = Save(scheduler, "Gone", {TTrigger(TTriggerType::ttDaily)});
  // Clearing the crontab behind the scheduler's back removes the stored task, so the item can no
  // longer be activated.
  test::ClearCrontab();
  try {
    item.Activate();
    FAIL();
  } catch (const ETaskError& error) {
    EXPECT_STREQ(error.what(), "Could not activate \"Gone\" task.");
  }
  try {
    // The failed Activate left the item inactive, so setters throw.
    item.SetComment("x");
    FAIL();
  } catch (const ETaskError& error) {
    EXPECT_STREQ(error.what(), "Task \"Gone\" is not activated.");
  }
  // Another account than root's own needs it to exist.
  TTaskItem& other = scheduler.CreateNewItem("Other");
  // An account name that does not exist on this system is refused.
  EXPECT_THROW(other.SetAccountInformation("no-such-account-here", ""), ETaskError);
  other.SetAccountInformation("SYSTEM", "secret");
  // SYSTEM is kept as the root account.
  EXPECT_EQ(other.AccountName(), "root");
}

}  // namespace
}  // namespace vod

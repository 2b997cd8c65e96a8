// The task windows without widgets: the wizard's pages and checks, the task list's rows and
// actions, the properties dialog and the account dialog, over the throw-away crontab.
#include <gtest/gtest.h>

#include "TaskTestSupport.h"
#include "tasks/Accounts.h"
#include "tasks/TriggerSchedule.h"
#include "tasks/ui/NewTaskWizardController.h"
#include "tasks/ui/TaskAccountController.h"
#include "tasks/ui/TaskListController.h"
#include "tasks/ui/TaskPropertiesController.h"

namespace vod {
namespace {

using TPage = TNewTaskWizardController::TPage;

// RunWizard records error messages in errors and questions in questions, and answers every
// question with answer.
class TaskControllersTest : public test::CrontabTest {
 protected:
  // Runs the wizard through its pages; set() fills the trigger details.
  bool RunWizard(TTaskScheduler& scheduler, const std::string& application, const std::string& name,
                 int type, const std::function<void(TTriggerPanel&)>& set,
                 const std::string& parameters = "session=x.uld") {
    // The page order is start, TaskName, then TriggerDetails only for trigger types that have
    // details, then AccountInfo and Finish. set is called only on the details page, so it may be
    // null for types without one.
    TNewTaskWizardController wizard(scheduler, application);
    wizard.ShowError = [&](const std::string& m) { errors.push_back(m); };
    // Returning answer lets a test decline the question asked before a task is replaced.
    wizard.Confirm = [&](const std::string& q) {
      questions.push_back(q);
      return answer;
    };
    wizard.Parameters = parameters;
    EXPECT_TRUE(wizard.Next());
    wizard.TaskName = name;
    wizard.TriggerTypeIndex = type;
    // A refused step returns false instead of failing the test, so callers can check refusals and
    // read the message in errors.
    if (!wizard.Next()) return false;
    if (wizard.Page() == TPage::TriggerDetails) {
      set(wizard.Trigger);
      if (!wizard.Next()) return false;
    }
    EXPECT_EQ(wizard.Page(), TPage::AccountInfo);
    if (!wizard.Next()) return false;
    EXPECT_EQ(wizard.Page(), TPage::Finish);
    EXPECT_EQ(wizard.NextCaption(), "&Finish");
    // The schedule text is captured from the finish page for the caller to check.
    finishText = wizard.FinishScheduleText();
    EXPECT_TRUE(wizard.Finish());
    return wizard.Accepted();
  }

  std::vector<std::string> errors, questions;
  bool answer = true;
  std::string finishText;
};

TEST_F(TaskControllersTest, WizardSchedulesARepeatedDailyTaskThatTheListShows) {
  TTaskScheduler scheduler;
  ASSERT_TRUE(RunWizard(scheduler, "", "Nightly", 1, [](TTriggerPanel& t) {
    t.StartHour = 10;
    t.StartMinute = 0;
    t.Repeat = true;
    t.RepeatEvery = 45;
  })) << (errors.empty() ? "" : errors.back());
  EXPECT_EQ(finishText, "At 10:00 every day every 45 minutes");

  TTaskListController list(scheduler);
  list.Open();
  ASSERT_EQ(list.Rows().size(), 1u);
  const TTaskListRow& row = list.Rows()[0];
  EXPECT_EQ(row.Name, "Nightly");
  EXPECT_EQ(row.Schedule, "At 10:00 every day every 45 minutes");
  EXPECT_NE(row.NextRunTime, "Never");
  EXPECT_EQ(row.LastRunTime, "Never");
  EXPECT_EQ(row.Status, "Ready");
  EXPECT_EQ(row.Creator, CurrentUserName());
  EXPECT_EQ(row.LastResult, "");
  EXPECT_EQ(list.Banner(), " Scheduled tasks on " + scheduler.GetTargetComputer());
  // The program itself gets the task's name as its last parameter.
  TTaskItem* item = scheduler.ActivateTask("Nightly");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->ApplicationName(), VOD_PROGRAM);
  // An empty application runs the program itself, and the task name is appended to the parameters:
  // "session=x.uld" becomes "session=x.uld Nightly".
  EXPECT_EQ(item->Parameters(), "session=x.uld Nightly");
  EXPECT_EQ(item->Comment(), "");
  EXPECT_EQ(item->Triggers().GetItem(0).Interval, 45);
  // The repetition covers the whole day, 24 × 60 = 1440 minutes, once every 45 minutes.
  EXPECT_EQ(item->Triggers().GetItem(0).Duration, 1440);
}

TEST_F(TaskControllersTest, WizardKeepsTheParametersOfAScriptAndMakesEveryKind) {
  TTaskScheduler scheduler;
  const std::string script = Path("nightly.sh");
  // Type 3 with ByDayOfMonth off gives a monthly-by-weekday trigger. The parameters "a b" are kept
  // exactly, with no task name appended, because an application is given.
  ASSERT_TRUE(RunWizard(
      scheduler, script, "Quarterly", 3,
      [](TTriggerPanel& t) {
        t.StartHour = 18;
        t.ByDayOfMonth = false;
        t.WeekOfMonth = 4;  // "Last"
        t.Weekday = 5;      // "Friday"
        t.Months = 1u << 2 | 1u << 5;
      },
      "a b"));
  ASSERT_TRUE(RunWizard(scheduler, script, "Weekly", 2, [](TTriggerPanel& t) {
    t.EveryWeeks = 2;
    t.WeekDays = 1u << 1;
  }));
  // Types 4 and 5 skip the details page, so no setter is passed.
  ASSERT_TRUE(RunWizard(scheduler, script, "Boot", 4, nullptr));
  ASSERT_TRUE(RunWizard(scheduler, script, "Logon", 5, nullptr));
  // Refresh comes first so that the lookups see the tasks the wizard saved.
  scheduler.Refresh();
  TTaskItem* quarterly = scheduler.ActivateTask("Quarterly");
  ASSERT_NE(quarterly, nullptr);
  EXPECT_EQ(quarterly->Parameters(), "a b");
  // The working directory is the script's folder, with a trailing slash.
  EXPECT_EQ(quarterly->WorkingDirectory(), Dir() + "/");
  const TTrigger& t = quarterly->Triggers().GetItem(0);
  EXPECT_EQ(t.TriggerType, TTriggerType::ttMonthlyDow);
  // WeekOfMonth 4 becomes bit 4 of WeeksOfMonth (16) together with RunOnLastWeekOfMonth, and
  // Weekday 5 becomes bit 5 of DaysOfTheWeek (32). The month mask 4 | 32 = 36 passes through
  // unchanged.
  EXPECT_EQ(t.Details.WeeksOfMonth, 1u << 4);
  EXPECT_TRUE(t.Details.RunOnLastWeekOfMonth);
  EXPECT_EQ(t.Details.DaysOfTheWeek, 1u << 5);
  EXPECT_EQ(t.Details.Months, 1u << 2 | 1u << 5);
  EXPECT_EQ(scheduler.ActivateTask("Boot")->TriggerString(), "On system startup");
  EXPECT_EQ(scheduler.ActivateTask("Logon")->TriggerString(), "At logon");
  EXPECT_EQ(scheduler.ActivateTask("Weekly")->Triggers().GetItem(0).Details.WeeksInterval, 2);
}

TEST_F(TaskControllersTest, WizardPagesAndTheirChecks) {
  TTaskScheduler scheduler;
  TNewTaskWizardController wizard(scheduler, "");
  wizard.ShowError = [&](const std::string& m) { errors.push_back(m); };
  // Eleven trigger types are offered, indexed from 0 by TriggerTypeIndex.
  EXPECT_EQ(TNewTaskWizardController::TriggerTypeEntries().size(), 11u);
  EXPECT_EQ(wizard.Comments, "Type your comments here...");
  EXPECT_FALSE(wizard.BackEnabled());
  wizard.Next();
  // Next from the start page moves to the name page. There Next stays disabled until both a name
  // and a trigger type are chosen.
  EXPECT_FALSE(wizard.NextEnabled());  // no name, no type
  wizard.TaskName = "  Idle  ";
  EXPECT_FALSE(wizard.NextEnabled());
  wizard.TriggerTypeIndex = 6;  // "Wnen Idle"
  EXPECT_TRUE(wizard.NextEnabled());
  // Type 6 enables Next, but Next refuses it with a message and stays on the name page.
  EXPECT_FALSE(wizard.Next());
  EXPECT_EQ(wizard.Page(), TPage::TaskName);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0],
            "This system cannot start a task when the computer is idle. Choose another schedule.");
  // Types 7 to 10 all show the user group, and only 7 and 8 also show the connection group. Next
  // refuses every one of them.
  for (int type : {7, 8, 9, 10}) {
    wizard.TriggerTypeIndex = type;
    EXPECT_TRUE(wizard.UserGroupVisible());
    EXPECT_EQ(wizard.ConnectionGroupVisible(), type == 7 || type == 8);
    EXPECT_FALSE(wizard.Next());
  }
  wizard.TriggerTypeIndex = 5;
  EXPECT_TRUE(wizard.UserGroupVisible());
  // For type 5, the user edit is enabled only when SpecificUser is set.
  EXPECT_FALSE(wizard.UserEditEnabled());
  wizard.SpecificUser = true;
  EXPECT_TRUE(wizard.UserEditEnabled());
  wizard.SpecificUser = false;

  wizard.TriggerTypeIndex = 2;  // weekly: a day is needed
  ASSERT_TRUE(wizard.Next());
  EXPECT_EQ(wizard.Page(), TPage::TriggerDetails);
  // Weekly details need at least one weekday bit, and monthly details need at least one month bit,
  // before Next is enabled.
  wizard.Trigger.WeekDays = 0;
  EXPECT_FALSE(wizard.NextEnabled());
  wizard.Trigger.WeekDays = 1;
  EXPECT_TRUE(wizard.NextEnabled());
  // Back from the details drops the task: nothing was written.
  EXPECT_TRUE(wizard.Back());
  EXPECT_EQ(wizard.Page(), TPage::TaskName);
  EXPECT_EQ(test::CrontabText(), "");
  wizard.TriggerTypeIndex = 3;  // monthly: a month is needed
  ASSERT_TRUE(wizard.Next());
  wizard.Trigger.Months = 0;
  EXPECT_FALSE(wizard.NextEnabled());
  wizard.Trigger.Months = 1;
  ASSERT_TRUE(wizard.Next());
  // A blank account disables Next, and an account unknown on this system is refused with a
  // message. The crontab stays empty, so nothing is saved until the account page passes.
  wizard.Account = " ";
  EXPECT_FALSE(wizard.NextEnabled());
  wizard.Account = "no-such-account-here";
  EXPECT_FALSE(wizard.Next());
  EXPECT_EQ(errors.back(), "There is no account \"no-such-account-here\" here.");
  EXPECT_EQ(test::CrontabText(), "");
  // Cancel succeeds, and a cancelled wizard is not accepted.
  EXPECT_TRUE(wizard.Cancel());
  EXPECT_FALSE(wizard.Accepted());
}

TEST_F(TaskControllersTest, WizardAsksBeforeReplacingATask) {
  TTaskScheduler scheduler;
  auto daily = [](TTriggerPanel& t) { t.StartHour = 1; };
  ASSERT_TRUE(RunWizard(scheduler, "", "Same", 1, daily));
  answer = false;
  // Declining the replace question makes the wizard refuse, so RunWizard returns false with
  // exactly one question asked.
  EXPECT_FALSE(RunWizard(scheduler, "/bin/true", "Same", 0, daily));
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "A task with the name Same already exists.  Do you want to replace it?");
  answer = true;
  ASSERT_TRUE(RunWizard(scheduler, "/bin/true", "Same", 0, daily));
  scheduler.Refresh();
  // After replacing, one task remains and only the new once trigger of type 0 is kept. The old
  // daily trigger is not merged in.
  ASSERT_EQ(scheduler.GetCount(), 1);
  TTaskItem* item = scheduler.ActivateTask("Same");
  EXPECT_EQ(item->ApplicationName(), "/bin/true");
  EXPECT_EQ(item->Triggers().Count(), 1);
  EXPECT_EQ(item->Triggers().GetItem(0).TriggerType, TTriggerType::ttOnce);
}

TEST_F(TaskControllersTest, PropertiesDialogEditsAndSaves) {
  TTaskScheduler scheduler;
  ASSERT_TRUE(RunWizard(scheduler, "/bin/true", "Props", 1, [](TTriggerPanel& t) {
    t.StartHour = 3;
    t.Repeat = true;
    // RepeatEvery 2 with RepeatInHours set means every 2 hours.
    t.RepeatEvery = 2;
    t.RepeatInHours = true;
  }));
  TTaskListController list(scheduler);
  list.Open();
  int shown = 0;
  // ShowProperties returns what ShowTaskProperties returns. The inner callback plays the user,
  // editing the dialog and pressing OK.
  list.ShowProperties = [&](TTaskItem& item) {
    return ShowTaskProperties(item, [&](TTaskPropertiesController& dialog) {
      ++shown;
      EXPECT_EQ(dialog.Caption(), "Props Properties");
      EXPECT_EQ(dialog.ScheduleLines(),
                std::vector<std::string>{"1. At 03:00 every day every 2 hours"});
      EXPECT_EQ(dialog.LastRunTimeText(), "Never");
      ASSERT_EQ(dialog.ActionRows().size(), 1u);
      EXPECT_EQ(dialog.ActionRows()[0].first, "Start a programm");
      EXPECT_TRUE(dialog.Trigger.Repeat);
      EXPECT_TRUE(dialog.Trigger.RepeatInHours);
      // An e-mail action is refused, and the dialog stays open.
      dialog.Actions[0].Kind = TTaskActionKind::Email;
      std::string error;
      dialog.ShowError = [&](const std::string& m) { error = m; };
      EXPECT_FALSE(dialog.Ok());
      EXPECT_NE(error.find("Only actions that start a program"), std::string::npos);
      dialog.Actions[0].Kind = TTaskActionKind::Execute;
      dialog.Actions[0].Path = "/bin/echo";
      dialog.Trigger.StartHour = 4;
      dialog.Trigger.Repeat = false;
      // Checking StopAfter selects index 3, which is stored as the duration PT8H and read back as
      // the first time property.
      TTaskPropertiesController::SetChecked(dialog.StopAfter, true);
      EXPECT_EQ(dialog.StopAfter.Index, 3);  // "8 hours"
      // Clearing tfvEnabled makes the row read Disabled with next run Never, and the cron line is
      // written with a leading #.
      dialog.VistaFlags &= ~FlagBit(tfvEnabled);
      dialog.VistaFlags |= FlagBit(tfvNeedLogon);  // no account question
      dialog.Comments = "edited";
      EXPECT_TRUE(dialog.Ok()) << error;
    });
  };
  EXPECT_TRUE(list.Properties(0));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(list.Rows()[0].Schedule, "At 04:00 every day every 24 hours");
  EXPECT_EQ(list.Rows()[0].Status, "Disabled");
  EXPECT_EQ(list.Rows()[0].NextRunTime, "Never");
  TTaskItem* item = scheduler.ActivateTask("Props");
  EXPECT_EQ(item->ApplicationName(), "/bin/echo");
  EXPECT_EQ(item->Comment(), "edited");
  EXPECT_EQ(item->GetTimeProperties()[0], "PT8H");
  // The disabled daily line at 04:00 appears as #0 4 * * *: minute 0 and hour 4 after the #.
  EXPECT_NE(test::CrontabText().find("\n#0 4 * * * "), std::string::npos);
  // Reopened, the stored duration selects its entry again.
  TTaskPropertiesController again(*item);
  EXPECT_TRUE(again.StopAfter.Checked);
  EXPECT_EQ(again.StopAfter.Index, 3);
}

TEST_F(TaskControllersTest, ListRunsAndDeletes) {
  TTaskScheduler scheduler;
  auto daily = [](TTriggerPanel& t) { t.StartHour = 5; };
  ASSERT_TRUE(RunWizard(scheduler, "/bin/true", "A", 1, daily, ""));
  ASSERT_TRUE(RunWizard(scheduler, "/bin/true", "B", 1, daily, ""));
  ASSERT_TRUE(RunWizard(scheduler, "/bin/true", "C", 1, daily, ""));
  TTaskListController list(scheduler);
  list.Open();
  ASSERT_EQ(list.Rows().size(), 3u);
  // Properties is disabled with two rows selected, while Delete is enabled. Run needs a selection,
  // while New Task does not.
  EXPECT_FALSE(TTaskListController::ActionEnabled("Properties", {0, 1}));
  EXPECT_TRUE(TTaskListController::ActionEnabled("Delete", {0, 1}));
  EXPECT_FALSE(TTaskListController::ActionEnabled("Run", {}));
  EXPECT_TRUE(TTaskListController::ActionEnabled("New Task", {}));
  std::string asked;
  list.Confirm = [&](const std::string& q) {
    asked = q;
    return false;
  };
  // Declining the confirmation deletes nothing. Accepting removes rows 0 and 2, tasks A and C,
  // leaving B.
  list.Delete({0, 2});
  EXPECT_EQ(asked, "Are you sure you want to delete the selected task(s)?");
  EXPECT_EQ(list.Rows().size(), 3u);
  list.Confirm = [](const std::string&) { return true; };
  list.Delete({0, 2});
  ASSERT_EQ(list.Rows().size(), 1u);
  EXPECT_EQ(list.Rows()[0].Name, "B");
  const std::string crontab = test::CrontabText();
  // The deleted tasks lose their crontab blocks, while B's block stays.
  EXPECT_EQ(crontab.find("task: A\n"), std::string::npos);
  EXPECT_NE(crontab.find("task: B\n"), std::string::npos);

  list.Run({0});
  // Polls for B's result up to 600 times, 50 ms apart, about 30 seconds in all.
  for (int i = 0; i < 600 && !scheduler.ActivateTask("B")->LastRun().HasResult; ++i) {
    scheduler.GetItem(0).Deactivate(false);
    usleep(50000);
  }
  list.Refresh();
  EXPECT_NE(list.Rows()[0].LastRunTime, "Never");
  EXPECT_EQ(list.Rows()[0].LastResult, "Completed (exit code 0)");
}

TEST(TaskAccountControllerTest, SystemAccountAndPasswordField) {
  // An empty account, or SYSTEM in any letter case, counts as the system account. An empty account
  // with a password does not.
  const struct {
    const char* account;
    const char* password;
    bool system;
  } cases[] = {{"", "", true},
               {"SYSTEM", "", true},
               {"system", "x", true},
               {"alice", "", false},
               {"", "secret", false}};
  for (const auto& c : cases) {
    TTaskAccountController dialog(c.account, c.password);
    EXPECT_EQ(dialog.SystemChecked, c.system) << c.account;
    EXPECT_EQ(dialog.UserFieldsEnabled(), !c.system);
    std::string account = "x", password = "y";
    dialog.Ok(account, password);
    // Confirming with the system account clears both outputs.
    if (c.system) {
      EXPECT_EQ(account, "");
      EXPECT_EQ(password, "");
    }
  }
  TTaskAccountController dialog("alice", "pw");
  // The password is masked with * until ShowPassword is set, when the null character turns masking
  // off.
  EXPECT_EQ(dialog.PasswordChar(), '*');
  dialog.ShowPassword = true;
  EXPECT_EQ(dialog.PasswordChar(), '\0');
  // The system option is enabled only for an administrator.
  EXPECT_EQ(dialog.SystemEnabled(), IsUserAdmin());
  std::string account = "bob", password;
  // A callback returning false leaves the account as it was. One returning true copies the trimmed
  // user name, " carol " to "carol", and the password.
  EXPECT_FALSE(AskTaskAccount(account, password, [](TTaskAccountController&) { return false; }));
  EXPECT_EQ(account, "bob");
  EXPECT_TRUE(AskTaskAccount(account, password, [](TTaskAccountController& d) {
    d.UserName = " carol ";
    d.Password = "pw";
    return true;
  }));
  EXPECT_EQ(account, "carol");
  EXPECT_EQ(password, "pw");
}

}  // namespace
}  // namespace vod

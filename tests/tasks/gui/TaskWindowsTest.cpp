// The task windows on Qt with the offscreen platform, over the throw-away crontab: the new-task
// wizard through its pages for every kind of schedule and its refusals, the task list with its
// actions, the properties dialog's pages, the account dialog, and the way in from the batch-file
// dialog. Questions and messages are answered by the scripted dialogs; what landed is read back
// through the scheduler and from the raw crontab.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <functional>

#include "gui/FormLookup.h"
#include "gui/GuiApplication.h"
#include "support/QtTestMain.h"
#include "support/ScriptedDialogs.h"
#include "tasks/Accounts.h"
#include "tasks/BatchOptions.h"
#include "tasks/Process.h"
#include "tasks/TaskTexts.h"
#include "tasks/TriggerSchedule.h"
#include "tasks/gui/NewTaskWizard.h"
#include "tasks/gui/PropsDlg.h"
#include "tasks/gui/TaskAccountDlg.h"
#include "tasks/gui/TaskListForm.h"

namespace vod {

using test::TScriptedDialogs;

namespace {

// Time in milliseconds QTRY_VERIFY_WITH_TIMEOUT waits for a started task to finish.
constexpr int Wait = 30000;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Finds the child control of the form by its object name through FindControl.
template <class T>
T& Control(const QWidget& form, const char* name) {
  return FindControl<T>(form, QString::fromLatin1(name));
}

// The crontab of the throw-away account, through the stand-in.
std::string CrontabText() {
  // Unlike the support file's helper this one records no failure; any error gives empty text.
  const TProcessResult result = RunProcess({VOD_CRONTAB_STAND_IN, "-l"}, "");
  return result.ExitCode == 0 ? result.Output : std::string();
}

void ClearCrontab() {
  RunProcess({VOD_CRONTAB_STAND_IN, "-r"}, "");
}

// Runs fn on the next modal dialog of kind T as soon as it shows (the caller then does what
// opens it), and closes that dialog afterwards should fn have left it open.
template <class T>
void WhenModal(QObject* context, std::function<void(T&)> fn) {
  // Parented to context, the timer is deleted with it even if no such dialog ever shows.
  auto* timer = new QTimer(context);
  // The caller is blocked inside the dialog's own event loop once it opens, so the timer polls
  // every 10 ms from that loop.
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, context, [timer, fn] {
    // qobject_cast gives null for no modal widget or one of another kind, and the timer keeps
    // polling.
    T* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!dialog) return;
    // Stopped before fn runs, since fn may open and block on further modal dialogs and this timer
    // must not fire on them.
    timer->stop();
    timer->deleteLater();
    fn(*dialog);
    // Rejecting an open dialog lets the caller's blocking call return even when fn stopped early
    // after a failure.
    if (dialog->isVisible()) dialog->reject();
  });
  timer->start();
}

QDate QDateOf(const TTaskDate& date) {
  return QDate(date.Year, date.Month, date.Day);
}

TTaskDate TaskDateOf(const QDate& date) {
  return {date.year(), date.month(), date.day()};
}

// One kind of schedule made through the wizard: the entry of "Perform this task:", what is set
// on "Trigger Details", and what the stored trigger must hold.
struct TKindCase {
  // Name is both the task name and the case label.
  const char* Name;
  // Index in cbTriggerType: 0 once, 1 daily, 2 weekly, 3 monthly, 4 startup, 5 logon, as the cases
  // use them.
  int Entry;
  // Null for kinds without a "Trigger Details" page.
  std::function<void(QWidget& panel)> Set;
  std::function<void(const TTrigger& trigger)> Check;
};

}  // namespace

class TaskWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void wizardSchedulesEveryKindThatRunsHere();
  void wizardRefusesWhatCannotRunAndAsksBeforeReplacing();
  void wizardBrowsesAndKeepsAScriptsParameters();
  void taskListShowsRowsAndRunsItsActions();
  void taskListMakesAndEditsTasksThroughItsDialogs();
  void refusedCrontabWritesKeepEveryTaskAndSaySo();
  void propertiesDialogEditsDisablesAndSaves();
  void propertiesDialogKeepsEachScheduleLine();
  void accountDialogSystemAndUserAccounts();
  void batchDialogOpensTheWizardForItsScript();

 private:
  // Drives a shown wizard from "Custom Data" to "Finish"; fills "Trigger Details" with set.
  void RunWizard(TNewTaskWizard& wizard, const QString& name, int entry,
                 const std::function<void(QWidget&)>& set);
  void Next(QWidget& wizard);
  QWidget& Page(QWidget& wizard);
  // A stored task, activated (deactivated again by the test).
  TTaskItem& Stored(TTaskScheduler& scheduler, const std::string& name);

  // Scripted message boxes and file dialogs: Answers and Files are consumed in order, and each
  // call is recorded by kind for Texts and Describe.
  TScriptedDialogs dialogs_;
  // A temporary home folder per test, deleted in cleanup.
  std::unique_ptr<QTemporaryDir> home_;
};

void TaskWindowsTest::initTestCase() {
  ::setenv("VOD_CRONTAB", VOD_CRONTAB_STAND_IN, 1);
  ::unsetenv("VOD_TEST_CRONTAB_REFUSE");
  // Cron lines and the wizard's default program name the built program.
  TBatchOptions::SetProgramPathForTesting(VOD_PROGRAM);
}

void TaskWindowsTest::init() {
  home_ = std::make_unique<QTemporaryDir>();
  QVERIFY(home_->isValid());
  const QByteArray dir = home_->path().toUtf8();
  // HOME and XDG_CONFIG_HOME point into the temporary folder, so autostart entries land under its
  // "config/autostart".
  qputenv("HOME", dir);
  qputenv("XDG_CONFIG_HOME", dir + "/config");
  ClearCrontab();
  // Recorded calls, queued answers and queued file names all start empty for each test.
  dialogs_.Clear();
  dialogs_.Answers.clear();
  dialogs_.Files.clear();
}

void TaskWindowsTest::cleanup() {
  ::unsetenv("VOD_TEST_CRONTAB_REFUSE");
  ClearCrontab();
  home_.reset();
}

QWidget& TaskWindowsTest::Page(QWidget& wizard) {
  // The wizard's current page is the current widget of its page stack.
  return *Control<QStackedWidget>(wizard, "pgcWizard").currentWidget();
}

void TaskWindowsTest::Next(QWidget& wizard) {
  auto& next = Control<QPushButton>(wizard, "btnNext");
  // A failed QVERIFY2 here only leaves Next; callers that go on, such as the loop over kinds,
  // check QTest::currentTestFailed.
  QVERIFY2(next.isEnabled(), qPrintable(Page(wizard).objectName()));
  next.click();
}

TTaskItem& TaskWindowsTest::Stored(TTaskScheduler& scheduler, const std::string& name) {
  // Refresh first, so tasks written through the windows are read back from the crontab.
  scheduler.Refresh();
  TTaskItem* item = scheduler.ActivateTask(name);
  // Failing with the crontab text shows what was stored instead.
  if (!item) throw Exception("no task " + name + " in:\n" + CrontabText());
  return *item;
}

void TaskWindowsTest::RunWizard(TNewTaskWizard& wizard, const QString& name, int entry,
                                const std::function<void(QWidget&)>& set) {
  // Pages run Custom Data, Task Name, Trigger Details (only for kinds that have details), Account
  // Info, Finish; Back is disabled on the first.
  QCOMPARE(Page(wizard).objectName(), QStringLiteral("tsCustomData"));
  QCOMPARE(Control<QLabel>(wizard, "lblPageTitle").text(), QStringLiteral("Custom Data"));
  QVERIFY(!Control<QPushButton>(wizard, "btnBack").isEnabled());
  Next(wizard);
  QCOMPARE(Page(wizard).objectName(), QStringLiteral("tsTaskName"));
  QVERIFY(!Control<QPushButton>(wizard, "btnNext").isEnabled());
  QTest::keyClicks(&Control<QLineEdit>(wizard, "edtTaskName"), name);
  QVERIFY(!Control<QPushButton>(wizard, "btnNext").isEnabled());  // no kind chosen yet
  Control<QComboBox>(wizard, "cbTriggerType").setCurrentIndex(entry);
  Next(wizard);
  // Startup and logon kinds skip the details page, so set may be null for them.
  if (Page(wizard).objectName() == QStringLiteral("tsTriggerDetails")) {
    QCOMPARE(Control<QLabel>(wizard, "lblPageTitle").text(), QStringLiteral("Trigger Details"));
    set(Page(wizard));
    Next(wizard);
  }
  QCOMPARE(Page(wizard).objectName(), QStringLiteral("tsAccountInfo"));
  // The account defaults to the current user.
  QCOMPARE(Control<QLineEdit>(wizard, "edtAccount").text(), Q(CurrentUserName()));
  QCOMPARE(Control<QLineEdit>(wizard, "edtPassword1").echoMode(), QLineEdit::Password);
  Next(wizard);
  // On failure the recorded dialogs show why the wizard did not reach Finish, such as an error
  // that kept it on Account Info.
  QVERIFY2(Page(wizard).objectName() == QStringLiteral("tsFinish"), dialogs_.Describe().c_str());
  // On the last page Next becomes Finish, and clicking it stores the task and accepts the wizard.
  QCOMPARE(Control<QPushButton>(wizard, "btnNext").text(), QStringLiteral("&Finish"));
  QCOMPARE(Control<QLabel>(wizard, "lblFinishName").text(), name);
  Next(wizard);
  QVERIFY(!wizard.isVisible());
  QCOMPARE(wizard.result(), int(QDialog::Accepted));
}

// ------------------------------------------------------------------------------------- wizard

void TaskWindowsTest::wizardSchedulesEveryKindThatRunsHere() {
  const TTaskDate today = Today();
  // Tomorrow keeps the one-time run in the future.
  const QDate tomorrow = QDateOf(today).addDays(1);
  const auto time = [](QWidget& panel, int hour, int minute) {
    Control<QTimeEdit>(panel, "dtpStartTime").setTime(QTime(hour, minute));
  };
  const std::vector<TKindCase> cases{
      {"Once", 0,
       [&](QWidget& p) {
         QVERIFY(Control<QDateEdit>(p, "dtpStartDate").isVisible());
         time(p, 9, 15);
         Control<QDateEdit>(p, "dtpStartDate").setDate(tomorrow);
       },
       [&](const TTrigger& t) {
         QCOMPARE(t.TriggerType, TTriggerType::ttOnce);
         QVERIFY(t.BeginDate == TaskDateOf(tomorrow));
         // 9 * 100 + 15 = 915.
         QCOMPARE(t.StartHour * 100 + t.StartMinute, 915);
       }},
      {"Every 45 minutes", 1,
       [&](QWidget& p) {
         QVERIFY(Control<QRadioButton>(p, "rbEveryDay").isChecked());
         QVERIFY(!Control<QSpinBox>(p, "seRepeatEvery").isEnabled());
         time(p, 10, 0);
         Control<QCheckBox>(p, "chkRepeat").click();
         QVERIFY(Control<QSpinBox>(p, "seRepeatEvery").isEnabled());
         // In hours the repeat count stops at 60, so 90 is held at 60; in minutes (unit 0) it
         // takes 45.
         QCOMPARE(Control<QSpinBox>(p, "seRepeatEvery").maximum(), 60);
         Control<QSpinBox>(p, "seRepeatEvery").setValue(90);  // held at 60
         Control<QComboBox>(p, "cbRepeatUnit").setCurrentIndex(0);
         Control<QSpinBox>(p, "seRepeatEvery").setValue(45);
       },
       [](const TTrigger& t) {
         QCOMPARE(t.TriggerType, TTriggerType::ttDaily);
         QCOMPARE(t.Interval, 45);
         QCOMPARE(t.Duration, 1440);
       }},
      {"Every third day", 1,
       [&](QWidget& p) {
         time(p, 23, 59);
         Control<QRadioButton>(p, "rbEveryDays").click();
         // A repetition is offered only for "every day", not for every N days.
         QVERIFY(!Control<QCheckBox>(p, "chkRepeat").isEnabled());
         Control<QSpinBox>(p, "seEveryDays").setValue(3);
       },
       [](const TTrigger& t) {
         QCOMPARE(t.Details.DaysInterval, 3);
         // Every N days carries no repetition interval.
         QCOMPARE(t.Interval, 0);
       }},
      {"Fortnightly", 2,
       [&](QWidget& p) {
         // The weekly panel shows no start date field.
         QVERIFY(!Control<QDateEdit>(p, "dtpStartDate").isVisible());
         time(p, 7, 30);
         Control<QSpinBox>(p, "seEveryWeeks").setValue(2);
         Control<QCheckBox>(p, "chkMonday").click();
         Control<QCheckBox>(p, "chkFriday").click();
       },
       [](const TTrigger& t) {
         QCOMPARE(t.TriggerType, TTriggerType::ttWeekly);
         QCOMPARE(t.Details.WeeksInterval, 2);
         // Monday is bit 1 and Friday bit 5.
         QCOMPARE(t.Details.DaysOfTheWeek, 1u << 1 | 1u << 5);
       }},
      {"Mid-month", 3,
       [&](QWidget& p) {
         QVERIFY(Control<QSpinBox>(p, "seDay").isEnabled());
         QVERIFY(!Control<QComboBox>(p, "cbWeekday").isEnabled());
         time(p, 6, 5);
         Control<QSpinBox>(p, "seDay").setValue(15);
         Control<QCheckBox>(p, "chkJan").click();
         Control<QCheckBox>(p, "chkJul").click();
       },
       [](const TTrigger& t) {
         QCOMPARE(t.TriggerType, TTriggerType::ttMonthlyDate);
         // Day 15 is bit 14; January is bit 0 and July bit 6.
         QCOMPARE(t.Details.Days, 1u << 14);
         QCOMPARE(t.Details.Months, 1u | 1u << 6);
       }},
      {"Quarter end", 3,
       [&](QWidget& p) {
         time(p, 18, 0);
         Control<QRadioButton>(p, "rbThe").click();
         QVERIFY(!Control<QSpinBox>(p, "seDay").isEnabled());
         Control<QComboBox>(p, "cbWeekOfMonth").setCurrentIndex(4);  // "Last"
         Control<QComboBox>(p, "cbWeekday").setCurrentIndex(5);      // "Friday"
         Control<QCheckBox>(p, "chkMar").click();
         Control<QCheckBox>(p, "chkJun").click();
       },
       [](const TTrigger& t) {
         QCOMPARE(t.TriggerType, TTriggerType::ttMonthlyDow);
         // "Last" sets week bit 4 together with the last-week setting.
         QCOMPARE(t.Details.WeeksOfMonth, 1u << 4);
         QVERIFY(t.Details.RunOnLastWeekOfMonth);
         QCOMPARE(t.Details.DaysOfTheWeek, 1u << 5);
         QCOMPARE(t.Details.Months, 1u << 2 | 1u << 5);
       }},
      {"Boot", 4, nullptr,
       [](const TTrigger& t) { QCOMPARE(t.TriggerType, TTriggerType::ttAtStartup); }},
      {"Logon", 5, nullptr,
       [](const TTrigger& t) { QCOMPARE(t.TriggerType, TTriggerType::ttAtLogon); }},
  };
  TTaskScheduler scheduler;
  for (const TKindCase& c : cases) {
    // A fresh wizard for each kind over one scheduler; an empty program makes the built program
    // the default, checked just below.
    TNewTaskWizard wizard(scheduler, "", dialogs_, nullptr);
    wizard.show();
    QCOMPARE(wizard.windowTitle(), QStringLiteral("Scheduled task wizard"));
    QCOMPARE(Control<QLineEdit>(wizard, "edtApplicationName").text(), QStringLiteral(VOD_PROGRAM));
    QCOMPARE(Control<QPlainTextEdit>(wizard, "memComments").toPlainText(),
             QStringLiteral("Type your comments here..."));
    QCOMPARE(Control<QLineEdit>(wizard, "edtCreator").text(), Q(CurrentUserName()));
    Control<QLineEdit>(wizard, "edtParameters").setText(QStringLiteral("session=x.uld"));
    RunWizard(wizard, QString::fromLatin1(c.Name), c.Entry, c.Set);
    // Stop after a failed step inside RunWizard instead of reading a task that was never stored.
    if (QTest::currentTestFailed()) return;
    // The finish page's schedule text must equal the text built from the stored triggers.
    const QString shown = Control<QLabel>(wizard, "lblFinishSchedule").text();

    TTaskItem& item = Stored(scheduler, c.Name);
    QCOMPARE(item.Triggers().Count(), 1);
    c.Check(item.Triggers().GetItem(0));
    QCOMPARE(shown, Q(TaskScheduleText(item.Triggers())));
    // The program itself gets the task's name as its last parameter, quoted when it has blanks.
    const std::string name = c.Name;
    // A script keeps its parameters as typed (wizardBrowsesAndKeepsAScriptsParameters); only for
    // the program itself is the name added, so "Boot" goes plain and "Every 45 minutes" quoted.
    QCOMPARE(Q(item.Parameters()),
             Q("session=x.uld " + (name.find(' ') == std::string::npos ? name : ShellWord(name))));
    QCOMPARE(Q(item.Comment()), QString());
    // Ends the activation Stored made; Stored activates the tasks again below.
    item.Deactivate(false);
  }
  // Two texts as the list shows them, and the raw lines cron reads.
  QCOMPARE(Q(TaskScheduleText(Stored(scheduler, "Every 45 minutes").Triggers())),
           Q("At " + FormatTaskTime(10, 0) + " every day every 45 minutes"));
  // Day 5 is Friday and the begin date is today, the wizard's default.
  QCOMPARE(Q(Stored(scheduler, "Quarter end").TriggerString()),
           Q("Runs at " + FormatTaskTime(18, 0) + " on the Last " + LongDayName(5) +
             " of month 3, 6, starting " + FormatTaskDate(today)));
  const std::string crontab = CrontabText();
  QVERIFY2(crontab.find("\n@reboot ") != std::string::npos, crontab.c_str());
  // The fortnightly line fires every Monday and Friday; the two-week interval is checked at run
  // time.
  QVERIFY2(crontab.find("\n30 7 * * 1,5 ") != std::string::npos, crontab.c_str());
  // 6:05 on the 15th of January and July.
  QVERIFY2(crontab.find("\n5 6 15 1,7 * ") != std::string::npos, crontab.c_str());
  // At logon is an autostart entry, not a cron line.
  QVERIFY(QFile::exists(home_->path() + "/config/autostart/vodrelle-task-Logon.desktop"));
  // None of the eight kinds showed a message.
  QVERIFY(dialogs_.Calls.empty());
}

void TaskWindowsTest::wizardRefusesWhatCannotRunAndAsksBeforeReplacing() {
  TTaskScheduler scheduler;
  TNewTaskWizard wizard(scheduler, "", dialogs_, nullptr);
  wizard.show();
  // From Custom Data to Task Name.
  Next(wizard);
  auto& name = Control<QLineEdit>(wizard, "edtTaskName");
  auto& kind = Control<QComboBox>(wizard, "cbTriggerType");
  auto& next = Control<QPushButton>(wizard, "btnNext");
  // Entries 0 to 10; 6 to 10 are the kinds refused below.
  QCOMPARE(kind.count(), 11);
  QCOMPARE(kind.itemText(4), QStringLiteral("Wen my computer starts"));
  kind.setCurrentIndex(1);
  QVERIFY(!next.isEnabled());  // no name
  name.setText(QStringLiteral("   "));
  QVERIFY(!next.isEnabled());
  name.setText(QStringLiteral("Refused"));
  // Next needs both a kind and a name that is not blank.
  QVERIFY(next.isEnabled());

  // The kinds without an equivalent here are refused with their reason; the page stays.
  const struct {
    // Whether the user and connection groups show for that kind, and the error its Next gives.
    int entry;
    bool user, connection;
    const char* message;
  } refused[] = {
      {6, false, false,
       "This system cannot start a task when the computer is idle. Choose another schedule."},
      {7, true, true,
       "This system cannot start a task on connection to a user session. Choose another "
       "schedule."},
      {8, true, true,
       "This system cannot start a task on disconnect from a user session. Choose another "
       "schedule."},
      {9, true, false,
       "This system cannot start a task when the workstation is locked. Choose another "
       "schedule."},
      {10, true, false,
       "This system cannot start a task when the workstation is unlocked. Choose another "
       "schedule."},
  };
  for (const auto& r : refused) {
    kind.setCurrentIndex(r.entry);
    QCOMPARE(Control<QWidget>(wizard, "grpUser").isVisible(), r.user);
    QCOMPARE(Control<QWidget>(wizard, "grpConnection").isVisible(), r.connection);
    dialogs_.Clear();
    next.click();
    // The refused kind keeps the wizard on Task Name.
    QCOMPARE(Page(wizard).objectName(), QStringLiteral("tsTaskName"));
    QCOMPARE(dialogs_.Texts("error"), std::vector<std::string>{r.message});
  }
  // "When I log on" asks whose logon; the user box follows "Specific User".
  kind.setCurrentIndex(5);
  QVERIFY(Control<QWidget>(wizard, "grpUser").isVisible());
  // Under "any user" the user box is disabled.
  QVERIFY(!Control<QLineEdit>(wizard, "edUser").isEnabled());
  Control<QRadioButton>(wizard, "rbSpecificUser").click();
  QVERIFY(Control<QLineEdit>(wizard, "edUser").isEnabled());
  Control<QRadioButton>(wizard, "rbAnyUser").click();

  // Weekly needs a day, monthly a month; "< &Back" from the details drops the task.
  kind.setCurrentIndex(2);
  next.click();
  QCOMPARE(Page(wizard).objectName(), QStringLiteral("tsTriggerDetails"));
  // No weekday chosen yet.
  QVERIFY(!next.isEnabled());
  Control<QCheckBox>(wizard, "chkSunday").click();
  QVERIFY(next.isEnabled());
  Control<QPushButton>(wizard, "btnBack").click();
  QCOMPARE(Page(wizard).objectName(), QStringLiteral("tsTaskName"));
  // Nothing was written before the task was dropped.
  QCOMPARE(Q(CrontabText()), QString());
  kind.setCurrentIndex(3);
  next.click();
  QVERIFY(Control<QWidget>(wizard, "pnlMonthly").isVisible());
  // Monthly needs a month before Next is enabled.
  QVERIFY(!next.isEnabled());
  Control<QCheckBox>(wizard, "chkDec").click();
  // December chosen, the wizard goes on to Account Info.
  next.click();

  // An account that does not exist is refused on its page; nothing is written.
  auto& account = Control<QLineEdit>(wizard, "edtAccount");
  account.clear();
  // A blank account disables Next.
  QVERIFY(!next.isEnabled());
  QTest::keyClicks(&account, QStringLiteral("no-such-account-here"));
  dialogs_.Clear();
  next.click();
  QCOMPARE(Page(wizard).objectName(), QStringLiteral("tsAccountInfo"));
  QCOMPARE(dialogs_.Texts("error"),
           std::vector<std::string>{"There is no account \"no-such-account-here\" here."});
  // The refusal came before anything was written.
  QCOMPARE(Q(CrontabText()), QString());
  Control<QPushButton>(wizard, "btnCancel").click();
  QVERIFY(!wizard.isVisible());
  // Cancel leaves the wizard's controller not accepted.
  QVERIFY(!wizard.Controller().Accepted());
  QCOMPARE(Q(CrontabText()), QString());

  // A name that exists is replaced only after "Yes".
  TNewTaskWizard first(scheduler, "/bin/true", dialogs_, nullptr);
  first.show();
  // Entry 4 is startup, so no details page.
  RunWizard(first, QStringLiteral("Same"), 4, nullptr);
  TNewTaskWizard second(scheduler, "/bin/false", dialogs_, nullptr);
  second.show();
  Next(second);
  Control<QLineEdit>(second, "edtTaskName").setText(QStringLiteral("Same"));
  Control<QComboBox>(second, "cbTriggerType").setCurrentIndex(5);
  dialogs_.Clear();
  // The scripted yes/no question answers No.
  dialogs_.Answers = {false};
  Next(second);
  QCOMPARE(dialogs_.Texts("yesno"),
           std::vector<std::string>{
               "A task with the name Same already exists.  Do you want to replace it?"});
  // After No the wizard stays on Task Name and the stored task keeps its program.
  QCOMPARE(Page(second).objectName(), QStringLiteral("tsTaskName"));
  QCOMPARE(Q(Stored(scheduler, "Same").ApplicationName()), QStringLiteral("/bin/true"));
  // Stored activated the task; it is deactivated so the replacement below can write over it.
  scheduler.Find("Same")->Deactivate(false);
  // After Yes the wizard goes on to Account Info.
  dialogs_.Answers = {true};
  Next(second);
  QCOMPARE(Page(second).objectName(), QStringLiteral("tsAccountInfo"));
  // Account Info, then Finish.
  Next(second);
  Next(second);
  QCOMPARE(second.result(), int(QDialog::Accepted));
  TTaskItem& same = Stored(scheduler, "Same");
  QCOMPARE(Q(same.ApplicationName()), QStringLiteral("/bin/false"));
  // Entry 5 chose logon.
  QCOMPARE(Q(same.TriggerString()), QStringLiteral("At logon"));
}

void TaskWindowsTest::wizardBrowsesAndKeepsAScriptsParameters() {
  const QString folder = home_->path() + "/jobs";
  QVERIFY(QDir().mkpath(folder));
  const std::string script = (folder + "/nightly.sh").toStdString();
  TTaskScheduler scheduler;
  TNewTaskWizard wizard(scheduler, "", dialogs_, nullptr);
  wizard.show();
  // The privileges box is enabled only for an administrator.
  QVERIFY(Control<QCheckBox>(wizard, "chkHighestPrivileges").isEnabled() == IsUserAdmin());
  // The first open dialog is cancelled (nullopt) and the second returns the script.
  dialogs_.Files = {std::nullopt, script};
  Control<QPushButton>(wizard, "btnBrowse").click();  // cancelled: nothing changes
  QCOMPARE(Control<QLineEdit>(wizard, "edtApplicationName").text(), QStringLiteral(VOD_PROGRAM));
  Control<QPushButton>(wizard, "btnBrowse").click();
  QCOMPARE(dialogs_.Texts("open"),
           (std::vector<std::string>{"Shell scripts (*.sh)|*.sh", "Shell scripts (*.sh)|*.sh"}));
  QCOMPARE(Control<QLineEdit>(wizard, "edtApplicationName").text(), Q(script));
  // Choosing a program sets the working folder to its folder, with a trailing slash.
  QCOMPARE(Control<QLineEdit>(wizard, "edtWorkDir").text(), folder + "/");
  Control<QLineEdit>(wizard, "edtParameters").setText(QStringLiteral("--quiet 'a b'"));
  Control<QPlainTextEdit>(wizard, "memComments").setPlainText(QStringLiteral("nightly export"));
  Control<QLineEdit>(wizard, "edtCreator").setText(QStringLiteral("ops"));
  RunWizard(wizard, QStringLiteral("Script"), 1,
            [](QWidget& p) { Control<QTimeEdit>(p, "dtpStartTime").setTime(QTime(2, 0)); });
  TTaskItem& item = Stored(scheduler, "Script");
  QCOMPARE(Q(item.ApplicationName()), Q(script));
  QCOMPARE(Q(item.Parameters()), QStringLiteral("--quiet 'a b'"));  // a script's stay as typed
  QCOMPARE(Q(item.WorkingDirectory()), folder + "/");
  QCOMPARE(Q(item.Comment()), QStringLiteral("nightly export"));
  QCOMPARE(Q(item.Creator()), QStringLiteral("ops"));
}

// ---------------------------------------------------------------------------------- task list

void TaskWindowsTest::taskListShowsRowsAndRunsItsActions() {
  TTaskScheduler scheduler;
  // Three daily tasks at 5:00, named A, B and C.
  for (const char* name : {"A", "B", "C"}) {
    TNewTaskWizard wizard(scheduler, "/bin/true", dialogs_, nullptr);
    wizard.show();
    RunWizard(wizard, QString::fromLatin1(name), 1,
              [](QWidget& p) { Control<QTimeEdit>(p, "dtpStartTime").setTime(QTime(5, 0)); });
  }
  // A line of the crontab that is not a task survives everything the list does.
  const std::string foreign = "# kept by hand\n17 3 * * * /usr/bin/true\n";
  // The foreign lines go in front of the task lines already written, and the whole text is written
  // back.
  RunProcess({VOD_CRONTAB_STAND_IN, "-"}, foreign + CrontabText());

  TTaskListForm list(scheduler, dialogs_, nullptr);
  list.show();
  QCOMPARE(list.windowTitle(), QStringLiteral("Task Scheduler"));
  QCOMPARE(Control<QLabel>(list, "lblBanner").text(),
           Q(" Scheduled tasks on " + scheduler.GetTargetComputer()));
  auto& rows = Control<QTreeWidget>(list, "lvTasks");
  QStringList headers;
  for (int i = 0; i < rows.columnCount(); ++i) headers << rows.headerItem()->text(i);
  QCOMPARE(headers, (QStringList{"Name", "Schedule", "Next Run Time", "Last Run Time", "Status",
                                 "Creator", "Last Result"}));
  QCOMPARE(rows.topLevelItemCount(), 3);
  QTreeWidgetItem* a = rows.topLevelItem(0);
  QCOMPARE(a->text(0), QStringLiteral("A"));
  // The wizard's plain daily schedule is stored with a 1440-minute interval, hence "every 24
  // hours".
  QCOMPARE(a->text(1), Q("At " + FormatTaskTime(5, 0) + " every day every 24 hours"));
  // The next run is computed; the last run is "Never" before any run.
  QVERIFY(a->text(2) != QStringLiteral("Never"));
  QCOMPARE(a->text(3), QStringLiteral("Never"));
  QCOMPARE(a->text(4), QStringLiteral("Ready"));
  QCOMPARE(a->text(5), Q(CurrentUserName()));

  // Enabled states follow the selection; each pop-up menu carries its own actions.
  const auto enabled = [&] {
    QStringList names;
    for (const char* name :
         {"actRefresh", "actProperties", "actNewTask", "actRun", "actDelete", "actClose"})
      if (list.Action(QString::fromLatin1(name)).isEnabled()) names << QString::fromLatin1(name);
    return names;
  };
  // With nothing selected only the actions that need no row are enabled.
  QCOMPARE(enabled(), (QStringList{"actRefresh", "actNewTask", "actClose"}));
  rows.topLevelItem(0)->setSelected(true);
  QCOMPARE(enabled(), (QStringList{"actRefresh", "actProperties", "actNewTask", "actRun",
                                   "actDelete", "actClose"}));
  // Rows 0 and 2 are now both selected; Properties needs exactly one row, Run and Delete take
  // several.
  rows.topLevelItem(2)->setSelected(true);
  QCOMPARE(enabled(), (QStringList{"actRefresh", "actNewTask", "actRun", "actDelete", "actClose"}));
  const auto captions = [&](const char* menu) {
    QStringList texts;
    for (QAction* action : Control<QMenu>(list, menu).actions())
      if (!action->isSeparator()) texts << action->text();
    return texts;
  };
  QCOMPARE(captions("pmTask"), (QStringList{"Properties", "Run", "Delete", "Refresh", "New Task"}));
  QCOMPARE(captions("pmList"), (QStringList{"Refresh", "New Task"}));

  // Delete asks first; "No" keeps everything, "Yes" deletes the selected tasks only.
  dialogs_.Answers = {false};
  // The scripted answer is No.
  list.Action(QStringLiteral("actDelete")).trigger();
  QCOMPARE(dialogs_.Texts("yesno"),
           std::vector<std::string>{"Are you sure you want to delete the selected task(s)?"});
  QCOMPARE(rows.topLevelItemCount(), 3);
  dialogs_.Answers = {true};
  list.Action(QStringLiteral("actDelete")).trigger();
  // Yes deleted the two selected tasks, A and C.
  QCOMPARE(rows.topLevelItemCount(), 1);
  QCOMPARE(rows.topLevelItem(0)->text(0), QStringLiteral("B"));
  const std::string crontab = CrontabText();
  QVERIFY(crontab.find("task: A\n") == std::string::npos);
  QVERIFY(crontab.find("task: C\n") == std::string::npos);
  QVERIFY(crontab.find("task: B\n") != std::string::npos);
  // The foreign lines are still at the head of the crontab.
  QCOMPARE(Q(crontab.substr(0, foreign.size())), Q(foreign));

  // Run starts the task now; after a refresh the row shows its run and result.
  rows.topLevelItem(0)->setSelected(true);
  list.Action(QStringLiteral("actRun")).trigger();
  // Run starts the task in the background, so Refresh is triggered again and again until the last
  // result shows its exit code, at most Wait milliseconds.
  QTRY_VERIFY_WITH_TIMEOUT(
      [&] {
        list.Action(QStringLiteral("actRefresh")).trigger();
        return rows.topLevelItem(0)->text(6) == QStringLiteral("Completed (exit code 0)");
      }(),
      Wait);
  QVERIFY(rows.topLevelItem(0)->text(3) != QStringLiteral("Never"));
  QVERIFY(rows.topLevelItem(0)->isSelected());  // a refresh keeps the selection
  list.Action(QStringLiteral("actClose")).trigger();
  QVERIFY(!list.isVisible());
  // No error was shown along the way.
  QVERIFY(dialogs_.Texts("error").empty());
}

void TaskWindowsTest::taskListMakesAndEditsTasksThroughItsDialogs() {
  TTaskScheduler scheduler;
  TTaskListForm list(scheduler, dialogs_, nullptr);
  list.show();
  auto& rows = Control<QTreeWidget>(list, "lvTasks");
  QCOMPARE(rows.topLevelItemCount(), 0);
  // "New Task" opens the wizard over the list; the list shows the task it made.
  WhenModal<TNewTaskWizard>(this, [&](TNewTaskWizard& wizard) {
    // The wizard opens over the list as its parent.
    QCOMPARE(wizard.parentWidget(), &list);
    Control<QLineEdit>(wizard, "edtApplicationName").setText(QStringLiteral("/bin/true"));
    // Entry 2 is weekly, with Wednesday chosen.
    RunWizard(wizard, QStringLiteral("Made here"), 2, [](QWidget& p) {
      Control<QTimeEdit>(p, "dtpStartTime").setTime(QTime(8, 0));
      Control<QCheckBox>(p, "chkWednesday").click();
    });
  });
  list.Action(QStringLiteral("actNewTask")).trigger();
  QCOMPARE(rows.topLevelItemCount(), 1);
  QCOMPARE(rows.topLevelItem(0)->text(0), QStringLiteral("Made here"));
  // Day 3 is Wednesday.
  QVERIFY(rows.topLevelItem(0)->text(1).contains(Q(LongDayName(3))));

  // A double-click opens the properties; cancelled, nothing changes.
  const std::string before = CrontabText();
  WhenModal<TPropsDlg>(this, [&](TPropsDlg& dialog) {
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Made here Properties"));
    Control<QPushButton>(dialog, "btnCancel").click();
  });
  // (Return on the current row opens it also while no row is selected.)
  QVERIFY(rows.selectedItems().isEmpty());
  // itemActivated is what a double-click or Return emits; it selects the row and opens its
  // properties.
  emit rows.itemActivated(rows.topLevelItem(0), 0);
  QVERIFY(rows.topLevelItem(0)->isSelected());
  // Cancel wrote nothing.
  QCOMPARE(Q(CrontabText()), Q(before));
  // Saved, only that row is filled again; the account dialog comes on OK as the task does not
  // need a logged-on user.
  bool askedAccount = false;
  WhenModal<TPropsDlg>(this, [&](TPropsDlg& dialog) {
    Control<QTimeEdit>(dialog, "dtpStartTime").setTime(QTime(21, 45));
    // Started inside the first callback, so it waits for the account dialog that OK opens.
    WhenModal<TfrmTaskAccount>(this, [&](TfrmTaskAccount& account) {
      askedAccount = true;
      QCOMPARE(account.windowTitle(), QStringLiteral("Task Account Details"));
      Control<QPushButton>(account, "btnOK").click();
    });
    Control<QPushButton>(dialog, "btnOK").click();
    QVERIFY2(!dialog.isVisible(), dialogs_.Describe().c_str());
  });
  list.Action(QStringLiteral("actProperties")).trigger();
  QVERIFY(askedAccount);
  QVERIFY(rows.topLevelItem(0)->text(1).startsWith(Q("At " + FormatTaskTime(21, 45))));
  // 21:45 on Wednesdays.
  QVERIFY(CrontabText().find("\n45 21 * * 3 ") != std::string::npos);
}

void TaskWindowsTest::refusedCrontabWritesKeepEveryTaskAndSaySo() {
  TTaskScheduler scheduler;
  {
    TTaskItem& item = scheduler.CreateNewItem("Kept");
    item.SetApplicationName("/bin/true");
    // With the logged-on-user flag set no account dialog comes on saving.
    item.SetVistaFlags(item.VistaFlags() | FlagBit(tfvNeedLogon));  // no account question
    TTrigger& daily = item.Triggers().Add(TTriggerType::ttDaily);
    daily.StartHour = 1;
    // Daily with a whole-day interval gives the plain "0 1 * * *" line.
    daily.Interval = daily.Duration = 1440;
    daily.BeginDate = Today();
    item.Deactivate(true);
  }
  const std::string before = CrontabText();
  QVERIFY(before.find("\n0 1 * * * ") != std::string::npos);
  // From here on crontab refuses every new crontab, as it does a file it cannot read.
  ::setenv("VOD_TEST_CRONTAB_REFUSE", "1", 1);
  TTaskListForm list(scheduler, dialogs_, nullptr);
  list.show();
  auto& rows = Control<QTreeWidget>(list, "lvTasks");
  QCOMPARE(rows.topLevelItemCount(), 1);
  const QString schedule = rows.topLevelItem(0)->text(1);
  rows.topLevelItem(0)->setSelected(true);
  // Exactly one error, beginning with the fixed prefix and carrying the crontab program's "bad
  // minute".
  const auto refusedOnce = [&] {
    const std::vector<std::string> errors = dialogs_.Texts("error");
    return errors.size() == 1 && errors[0].rfind("Cannot write the crontab: ", 0) == 0 &&
           errors[0].find("bad minute") != std::string::npos;
  };

  // Properties: OK says why and the dialog stays open with the edit.
  bool stayed = false;
  WhenModal<TPropsDlg>(this, [&](TPropsDlg& dialog) {
    Control<QTimeEdit>(dialog, "dtpStartTime").setTime(QTime(13, 30));
    // The write is refused, so the dialog must stay open with the edited time; the test then
    // cancels it.
    Control<QPushButton>(dialog, "btnOK").click();
    stayed =
        dialog.isVisible() && Control<QTimeEdit>(dialog, "dtpStartTime").time() == QTime(13, 30);
    Control<QPushButton>(dialog, "btnCancel").click();
  });
  list.Action(QStringLiteral("actProperties")).trigger();
  QVERIFY(stayed);
  QVERIFY2(refusedOnce(), dialogs_.Describe().c_str());
  // The row still shows the old schedule.
  QCOMPARE(rows.topLevelItem(0)->text(1), schedule);

  // Delete: the task that cannot be deleted keeps its row.
  dialogs_.Clear();
  dialogs_.Answers = {true};
  rows.topLevelItem(0)->setSelected(true);
  // Yes is given, but removing the task needs a crontab write, which is refused.
  list.Action(QStringLiteral("actDelete")).trigger();
  QCOMPARE(rows.topLevelItemCount(), 1);
  QCOMPARE(rows.topLevelItem(0)->text(0), QStringLiteral("Kept"));

  // New Task: the wizard stays on "Account Info" and says why; Cancel leaves nothing behind.
  dialogs_.Clear();
  bool keptPage = false;
  WhenModal<TNewTaskWizard>(this, [&](TNewTaskWizard& wizard) {
    Next(wizard);
    Control<QLineEdit>(wizard, "edtTaskName").setText(QStringLiteral("Never written"));
    // Entry 4 is startup, so the next two clicks lead to Account Info and then to the refused
    // write.
    Control<QComboBox>(wizard, "cbTriggerType").setCurrentIndex(4);
    Next(wizard);
    Next(wizard);
    keptPage = Page(wizard).objectName() == QStringLiteral("tsAccountInfo");
    Control<QPushButton>(wizard, "btnCancel").click();
  });
  list.Action(QStringLiteral("actNewTask")).trigger();
  QVERIFY(keptPage);
  QVERIFY2(refusedOnce(), dialogs_.Describe().c_str());
  QCOMPARE(rows.topLevelItemCount(), 1);
  // The crontab is as it was before the refusals began.
  QCOMPARE(Q(CrontabText()), Q(before));
}

// ---------------------------------------------------------------------------- properties

void TaskWindowsTest::propertiesDialogEditsDisablesAndSaves() {
  TTaskScheduler scheduler;
  {
    TNewTaskWizard wizard(scheduler, "/bin/true", dialogs_, nullptr);
    wizard.show();
    RunWizard(wizard, QStringLiteral("Props"), 1, [](QWidget& p) {
      Control<QTimeEdit>(p, "dtpStartTime").setTime(QTime(3, 0));
      Control<QCheckBox>(p, "chkRepeat").click();
      Control<QSpinBox>(p, "seRepeatEvery").setValue(2);
      // Unit 1 is hours: every 2 hours.
      Control<QComboBox>(p, "cbRepeatUnit").setCurrentIndex(1);
    });
  }
  TTaskItem& item = Stored(scheduler, "Props");
  // The dialog's controller is given the item inactive.
  item.Deactivate(false);
  TTaskPropertiesController controller(item);
  TPropsDlg dialog(controller, dialogs_, nullptr);
  dialog.show();
  QCOMPARE(dialog.windowTitle(), QStringLiteral("Props Properties"));
  auto& pages = Control<QTabWidget>(dialog, "pgcProps");
  QStringList tabs;
  for (int i = 0; i < pages.count(); ++i) tabs << pages.tabText(i);
  QCOMPARE(tabs, (QStringList{"Task", "Schedule", "Settings", "Custom"}));

  // Task: the action grid and the selected action's panel.
  auto& grid = Control<QTableWidget>(dialog, "grdActions");
  QCOMPARE(grid.rowCount(), 1);
  QCOMPARE(grid.item(0, 0)->text(), QStringLiteral("Start a programm"));
  QCOMPARE(grid.item(0, 1)->text(), QStringLiteral("/bin/true"));
  QVERIFY(Control<QWidget>(dialog, "pnlExecute").isVisible());
  auto& program = Control<QLineEdit>(dialog, "edtExecName");
  QCOMPARE(program.text(), QStringLiteral("/bin/true"));
  program.clear();
  QTest::keyClicks(&program, QStringLiteral("/bin/echo"));
  QTest::keyClicks(&Control<QLineEdit>(dialog, "edtExecParameters"), QStringLiteral("hello"));
  // The grid row follows the edits: program and parameters.
  QCOMPARE(grid.item(0, 1)->text(), QStringLiteral("/bin/echo hello"));

  // Schedule: the run times, the line, and its panel; the line follows the panel.
  pages.setCurrentIndex(1);
  QCOMPARE(Control<QLabel>(dialog, "lblLastRunTime").text(), QStringLiteral("Never"));
  QVERIFY(Control<QLabel>(dialog, "lblNextRunTime").text() != QStringLiteral("Never"));
  auto& lines = Control<QComboBox>(dialog, "cbSchedule");
  QCOMPARE(lines.count(), 1);
  QCOMPARE(lines.itemText(0), Q("1. At " + FormatTaskTime(3, 0) + " every day every 2 hours"));
  QVERIFY(Control<QCheckBox>(dialog, "chkRepeat").isChecked());
  QCOMPARE(Control<QComboBox>(dialog, "cbRepeatUnit").currentIndex(), 1);
  Control<QTimeEdit>(dialog, "dtpStartTime").setTime(QTime(4, 0));
  // Unchecking repeat leaves a whole-day interval, shown as "every 24 hours" and stored as 1440.
  Control<QCheckBox>(dialog, "chkRepeat").click();
  QCOMPARE(lines.itemText(0), Q("1. At " + FormatTaskTime(4, 0) + " every day every 24 hours"));

  // Settings: disabled, and a stop time (checking the box chooses the fourth entry).
  pages.setCurrentIndex(2);
  auto& flags = Control<QListWidget>(dialog, "lstFlags");
  // Thirteen flags, of which the fifth is Enabled.
  QCOMPARE(flags.count(), 13);
  QCOMPARE(flags.item(4)->text(), QStringLiteral("Enabled"));
  QCOMPARE(flags.item(4)->checkState(), Qt::Checked);
  flags.item(4)->setCheckState(Qt::Unchecked);
  auto& stop = Control<QComboBox>(dialog, "cbStopAfter");
  QVERIFY(!stop.isEnabled());
  Control<QCheckBox>(dialog, "chkStopAfter").click();
  QVERIFY(stop.isEnabled());
  // Checking the box chooses "8 hours".
  QCOMPARE(stop.currentText(), QStringLiteral("8 hours"));
  // Index 5, "1 day", is stored as "P1D".
  stop.setCurrentIndex(5);  // "1 day"
  Control<QCheckBox>(dialog, "chkRestart").click();
  Control<QCheckBox>(dialog, "chkRestart").click();
  // Checking and unchecking restart leaves no restart interval chosen, stored as empty text.
  QCOMPARE(Control<QComboBox>(dialog, "cbRestart").currentIndex(), -1);
  Control<QComboBox>(dialog, "cbDeleteAfter").setCurrentIndex(2);  // "90 days"
  // The restart count is stored as "3" and the 90 days of cbDeleteAfter as "P90D".
  Control<QSpinBox>(dialog, "seRestartCount").setValue(3);

  // Custom: the comments.
  pages.setCurrentIndex(3);
  Control<QPlainTextEdit>(dialog, "memComments").setPlainText(QStringLiteral("edited"));

  // OK asks for the account (the task does not need a logged-on user); SYSTEM is root's crontab.
  WhenModal<TfrmTaskAccount>(this, [](TfrmTaskAccount& account) {
    // The task's SYSTEM account shows as root; OK keeps it.
    QCOMPARE(Control<QLineEdit>(account, "edtUserName").text(), QStringLiteral("root"));
    Control<QPushButton>(account, "btnOK").click();
  });
  Control<QPushButton>(dialog, "btnOK").click();
  QVERIFY2(!dialog.isVisible(), dialogs_.Describe().c_str());
  QVERIFY(controller.Saved());

  TTaskItem& saved = Stored(scheduler, "Props");
  QCOMPARE(Q(saved.ApplicationName()), QStringLiteral("/bin/echo"));
  QCOMPARE(Q(saved.Parameters()), QStringLiteral("hello"));
  QVERIFY(!saved.Enabled());
  QCOMPARE(Q(saved.Comment()), QStringLiteral("edited"));
  // In the order of the values set above: stop after, restart interval, restart count, delete
  // after.
  const std::vector<std::string> times = saved.GetTimeProperties();
  QCOMPARE(Q(times[0]), QStringLiteral("P1D"));
  QCOMPARE(Q(times[1]), QString());
  QCOMPARE(Q(times[2]), QStringLiteral("3"));
  QCOMPARE(Q(times[3]), QStringLiteral("P90D"));
  QCOMPARE(saved.Triggers().GetItem(0).Interval, 1440);
  QVERIFY(saved.Status() == TTaskStatus::ts2Disabled);
  // Disabled: the cron line is commented out.
  const std::string crontab = CrontabText();
  // Disabled, the 4:00 line is commented out.
  QVERIFY2(crontab.find("\n#0 4 * * * ") != std::string::npos, crontab.c_str());
}

void TaskWindowsTest::propertiesDialogKeepsEachScheduleLine() {
  // A task with two schedules (the object layer allows several) and one that cannot be saved.
  TTaskScheduler scheduler;
  {
    TTaskItem& item = scheduler.CreateNewItem("Two");
    item.SetApplicationName("/bin/true");
    item.SetVistaFlags(item.VistaFlags() | FlagBit(tfvNeedLogon));  // no account question
    // Tuesday is bit 2; the monthly trigger runs on day 1 of every month.
    TTrigger& weekly = item.Triggers().Add(TTriggerType::ttWeekly);
    weekly.StartHour = 6;
    weekly.Details.DaysOfTheWeek = 1u << 2;
    weekly.BeginDate = Today();
    TTrigger& monthly = item.Triggers().Add(TTriggerType::ttMonthlyDate);
    monthly.StartHour = 12;
    monthly.Details.Days = 1u << 0;
    monthly.Details.Months = 0xfff;
    monthly.BeginDate = Today();
    item.Deactivate(true);
  }
  TTaskItem& item = Stored(scheduler, "Two");
  item.Deactivate(false);
  TTaskPropertiesController controller(item);
  TPropsDlg dialog(controller, dialogs_, nullptr);
  dialog.show();
  Control<QTabWidget>(dialog, "pgcProps").setCurrentIndex(1);
  auto& lines = Control<QComboBox>(dialog, "cbSchedule");
  // One line in the combo box per trigger.
  QCOMPARE(lines.count(), 2);
  QVERIFY(Control<QWidget>(dialog, "pnlWeekly").isVisible());
  // Tuesday off, Thursday on; switching lines must keep these edits.
  Control<QCheckBox>(dialog, "chkTuesday").click();  // off: no day left
  Control<QCheckBox>(dialog, "chkThursday").click();
  lines.setCurrentIndex(1);
  QVERIFY(Control<QWidget>(dialog, "pnlMonthly").isVisible());
  // The dialog's monthly panel takes any days of the month.
  QVERIFY(Control<QCheckBox>(dialog, "chkDay1").isChecked());
  // Day 31 added beside day 1 gives Days 1u | 1u << 30.
  Control<QCheckBox>(dialog, "chkDay31").click();
  lines.setCurrentIndex(0);
  QVERIFY(Control<QCheckBox>(dialog, "chkThursday").isChecked());
  QVERIFY(!Control<QCheckBox>(dialog, "chkTuesday").isChecked());
  // A weekly line without a day is refused with its reason, and the dialog stays open.
  Control<QCheckBox>(dialog, "chkThursday").click();
  Control<QPushButton>(dialog, "btnOK").click();
  QCOMPARE(dialogs_.Texts("error"),
           std::vector<std::string>{"Please choose at least one day of the week."});
  QVERIFY(dialog.isVisible());
  // Saturday is bit 6, the "6" in the cron line below.
  Control<QCheckBox>(dialog, "chkSaturday").click();
  Control<QPushButton>(dialog, "btnOK").click();
  QVERIFY2(!dialog.isVisible(), dialogs_.Describe().c_str());

  TTaskItem& saved = Stored(scheduler, "Two");
  QCOMPARE(saved.Triggers().Count(), 2);
  QCOMPARE(saved.Triggers().GetItem(0).Details.DaysOfTheWeek, 1u << 6);
  QCOMPARE(saved.Triggers().GetItem(1).Details.Days, 1u | 1u << 30);
  QVERIFY(CrontabText().find("\n0 6 * * 6 ") != std::string::npos);
}

// ------------------------------------------------------------------------------------ account

void TaskWindowsTest::accountDialogSystemAndUserAccounts() {
  {
    // SYSTEM with an empty password.
    TTaskAccountController controller("SYSTEM", "");
    TfrmTaskAccount dialog(controller, nullptr);
    dialog.show();
    auto& system = Control<QCheckBox>(dialog, "chkSystem");
    QCOMPARE(system.text(), QStringLiteral("Use SYSTEM &account (admin rights required!)"));
    QVERIFY(system.isChecked());
    // The SYSTEM box can be changed only by an administrator.
    QCOMPARE(system.isEnabled(), IsUserAdmin());
    QVERIFY(!Control<QLineEdit>(dialog, "edtUserName").isEnabled());
    QVERIFY(!Control<QLineEdit>(dialog, "edtPassword").isEnabled());
    // Unchecking SYSTEM enables the name and password boxes.
    system.click();
    QVERIFY(Control<QLineEdit>(dialog, "edtUserName").isEnabled());
    auto& password = Control<QLineEdit>(dialog, "edtPassword");
    QCOMPARE(password.echoMode(), QLineEdit::Password);
    // Showing the password switches it to normal echo.
    Control<QCheckBox>(dialog, "chkShowPassword").click();
    QCOMPARE(password.echoMode(), QLineEdit::Normal);
    system.click();
  }
  // Through the controller's question: SYSTEM gives an empty account and password.
  std::string account = "SYSTEM", password;
  WhenModal<TfrmTaskAccount>(
      this, [](TfrmTaskAccount& dialog) { Control<QPushButton>(dialog, "btnOK").click(); });
  // Accepted with SYSTEM, the account and the password both come back empty.
  QVERIFY(AskTaskAccount(account, password,
                         [](TTaskAccountController& c) { return RunTaskAccountDlg(c, nullptr); }));
  QCOMPARE(Q(account), QString());
  QCOMPARE(Q(password), QString());
  // A user name and password as typed (the name trimmed); Cancel changes nothing.
  account = "alice";
  WhenModal<TfrmTaskAccount>(this, [](TfrmTaskAccount& dialog) {
    QVERIFY(!Control<QCheckBox>(dialog, "chkSystem").isChecked());
    QCOMPARE(Control<QLineEdit>(dialog, "edtUserName").text(), QStringLiteral("alice"));
    // The name is typed with blanks around it; it comes back trimmed.
    Control<QLineEdit>(dialog, "edtUserName").setText(QStringLiteral(" bob "));
    Control<QLineEdit>(dialog, "edtPassword").setText(QStringLiteral("pw"));
    Control<QPushButton>(dialog, "btnOK").click();
  });
  QVERIFY(AskTaskAccount(account, password,
                         [](TTaskAccountController& c) { return RunTaskAccountDlg(c, nullptr); }));
  QCOMPARE(Q(account), QStringLiteral("bob"));
  QCOMPARE(Q(password), QStringLiteral("pw"));
  WhenModal<TfrmTaskAccount>(this, [](TfrmTaskAccount& dialog) {
    Control<QLineEdit>(dialog, "edtUserName").setText(QStringLiteral("carol"));
    Control<QPushButton>(dialog, "btnCancel").click();
  });
  // Cancel returns false and leaves the account as it was.
  QVERIFY(!AskTaskAccount(account, password,
                          [](TTaskAccountController& c) { return RunTaskAccountDlg(c, nullptr); }));
  QCOMPARE(Q(account), QStringLiteral("bob"));
}

// --------------------------------------------------------------------------- batch dialog

void TaskWindowsTest::batchDialogOpensTheWizardForItsScript() {
  // The script need not exist; only its path reaches the wizard.
  const std::string script = (home_->path() + "/orders.sh").toStdString();
  bool sawWizard = false, sawList = false;
  WhenModal<TNewTaskWizard>(this, [&](TNewTaskWizard& wizard) {
    sawWizard = true;
    QCOMPARE(Control<QLineEdit>(wizard, "edtApplicationName").text(), Q(script));
    // The working folder is the script's folder, with a trailing slash.
    QCOMPARE(Control<QLineEdit>(wizard, "edtWorkDir").text(), home_->path() + "/");
    // Entry 4 is startup, so there is no details page.
    RunWizard(wizard, QStringLiteral("Orders"), 4, nullptr);
    // Then the list, with the new task.
    WhenModal<TTaskListForm>(this, [&](TTaskListForm& list) {
      // Set up from inside the wizard's callback, since the list opens only after the wizard
      // closes.
      sawList = true;
      auto& rows = Control<QTreeWidget>(list, "lvTasks");
      QCOMPARE(rows.topLevelItemCount(), 1);
      QCOMPARE(rows.topLevelItem(0)->text(0), QStringLiteral("Orders"));
      QCOMPARE(rows.topLevelItem(0)->text(1), QStringLiteral("On system startup"));
      list.Action(QStringLiteral("actClose")).trigger();
    });
  });
  // Opens the wizard for the script and then the task list, both modal, so it returns only once
  // the callbacks above have closed them.
  ShowTaskSchedulerForNewTask(nullptr, dialogs_, script);
  QVERIFY(sawWizard);
  QVERIFY(sawList);
  TTaskScheduler scheduler;
  TTaskItem& item = Stored(scheduler, "Orders");
  QCOMPARE(Q(item.ApplicationName()), Q(script));
  // A script gets no task name as parameter.
  QCOMPARE(Q(item.Parameters()), QString());
}

}  // namespace vod

int main(int argc, char** argv) {
  // The suite is made through the factory and run by RunQtTestSuite.
  return vod::test::RunQtTestSuite(argc, argv,
                                   [] { return std::make_unique<vod::TaskWindowsTest>(); });
}

#include "TaskWindowsTest.moc"

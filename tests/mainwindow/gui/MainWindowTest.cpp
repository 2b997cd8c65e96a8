// The main window on Qt with the offscreen platform, against the real servers: the logon dialog
// (directly and through the SSH tunnel), the trees, the schema box, drops, the start dialog, the
// child-window pager, logoff, and the error handler. Message boxes and questions are answered by
// the scripted dialogs; psql and pymongo check what happened in the databases.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <fstream>
#include <future>
#include <sstream>

#include "app/Brannoc.h"
#include "app/base/AppSettings.h"
#include "app/base/Exception.h"
#include "app/base/Folders.h"
#include "app/base/Log.h"
#include "app/base/Registry.h"
#include "gui/FormLookup.h"
#include "gui/GuiApplication.h"
#include "gui/ObjectTreeModel.h"
#include "gui/control/DialogFactory.h"
#include "gui/control/JobRunner.h"
#include "mainwindow/BrannocInfoDlg.h"
#include "mainwindow/BrannocLogonForm.h"
#include "mainwindow/LogForm.h"
#include "mainwindow/MDIPager.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MongoLogonForm.h"
#include "mainwindow/ObjectViews.h"
#include "mainwindow/PostgresLogonForm.h"
#include "mainwindow/RenameTabDlg.h"
#include "mainwindow/StartTaskDlg.h"
#include "mainwindow/control/MainFormController.h"
#include "mongo/MongoLogon.h"
#include "mongo/MongoObjectFactory.h"
#include "session/TaskSession.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "source/UniConnection.h"
#include "source/ssh/SSHConnection.h"
#include "support/FrontEndSuite.h"
#include "support/IndependentClients.h"
#include "support/QtTestMain.h"
#include "support/ScriptedDialogs.h"
#include "tasks/gui/TaskListForm.h"

namespace vod {

using test::TScriptedDialogs;

namespace {

// Timeout in milliseconds for every QTRY_*_WITH_TIMEOUT wait against the real servers; the plain
// QTRY_ macros used elsewhere keep Qt's own default of five seconds.
constexpr int Wait = 30000;

// Converts with QString::fromStdString, which reads the bytes as UTF-8, so the environment values
// and database names keep any non-ASCII characters.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

std::string Env(const char* name) {
  return test::ServerEnv(name);
}

// Returns the column-0 texts of the rows directly under parent, in model row order; an invalid
// parent lists the top-level rows. The checks compare whole lists, so both order and count must
// match.
QStringList Children(const TObjectTreeModel& model, const QModelIndex& parent) {
  QStringList names;
  for (int i = 0; i < model.rowCount(parent); ++i)
    names << model.data(model.index(i, 0, parent)).toString();
  return names;
}

// Reads the whole file in binary mode into one string; a file that cannot be opened gives an empty
// string, so the later find checks fail instead of throwing.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// A Qt Test object: initTestCase runs once before all test slots and cleanupTestCase once after
// them, while init and cleanup wrap each test slot, so every test starts with a new main window in
// a fresh home.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();

  void cancelledLogonLeavesOnlyLogonExitWindowAndHelp();
  void wrongPasswordKeepsTheDialogWithTheServersMessage();
  void logonThroughTheDialogFillsBothTrees();
  void logonThroughTheSSHTunnel();
  void logonWithAVerifiedTlsConnection();
  void choosingASchemaRenamesTheRootAndReloads();
  void dropTableAndCollectionAfterConfirmation();
  void startDialogOpensRecentSessions();
  void logoffClearsTheTreesAndClosesChildWindows();
  void childWindowsCloseAndRenameByTheirTabs();
  void databaseInformationAndCopy();
  void scheduledTasksOpensTheTaskList();
  void logWindowAndExceptionFile();
  void unexpectedErrorsAreLoggedAndShown();
  void aBusyConnectionDisablesWhatWouldTouchIt();

 private:
  // Valid only between init and cleanup, while form_ holds a window; the logon dialog belongs to
  // the main form.
  TBrannocLogonForm& Logon() { return form_->LogonDialog(); }
  // The PostgreSQL page of the logon dialog, which is tab 0 of its pgcDB tab widget.
  QWidget& SourceForm() { return Logon().SourceForm(); }
  // The MongoDB page of the logon dialog, which is tab 1 of pgcDB.
  QWidget& TargetForm() { return Logon().TargetForm(); }
  // Looks up a child of form by object name through FindControl, with the name read as Latin-1, so
  // a renamed control in the forms breaks these tests here.
  template <class T>
  T& Control(QWidget& form, const char* name) {
    return FindControl<T>(form, QString::fromLatin1(name));
  }
  // Clears the line edit and then sends each character as a key click, so the edit's handlers see
  // keyboard input rather than a direct setText.
  void Type(QWidget& form, const char* name, const std::string& text);
  // Takes host, port and user from the environment; the password and database are passed in, so a
  // test can log on with a wrong password.
  void FillSource(const std::string& database, const std::string& password);
  // auth picks the authenticated port and fills user, password and "admin" as the authentication
  // database; without it the no-auth port is used and those three boxes are emptied.
  void FillTarget(const std::string& database, bool auth);
  // Connects one side through its Connect button and waits for the status line.
  void ConnectSide(QWidget& side, const QString& status = QStringLiteral("Connected."));
  // The whole logon through the dialog: both sides, then Ok.
  void LogOnThroughDialog();
  // The enabled actions of the main window's action list, sorted.
  QStringList EnabledActions() const;
  // Does nothing when no start dialog exists; otherwise it clicks Close and waits until the form
  // no longer reports a start dialog.
  void CloseStartDialog();

  // Owns the application object, the test databases and the per-test home folder; started in
  // initTestCase and finished in cleanupTestCase.
  test::TFrontEndSuite suite_;
  // Borrowed from suite_, which keeps it alive across all tests; the database connections live on
  // it rather than on the window.
  TVodrelle* app_ = nullptr;
  // Records every message box, question and file dialog the window asks for, and answers questions
  // from Answers and file choices from Files, in order.
  TScriptedDialogs dialogs_;
  // Recreated in init and destroyed in cleanup, so no window state carries from one test into the
  // next.
  std::unique_ptr<TMainForm> form_;
  std::string pgDatabase_;
  std::string mongoDatabase_;
};

// Runs once: the view, the "Sales" schema with its "Leads" table and the three Mongo collections
// made here are what the later tests expect in the trees and the schema box.
void MainWindowTest::initTestCase() {
  suite_.Start(dialogs_, "vod_gui");
  app_ = suite_.App.get();
  pgDatabase_ = suite_.PgDatabase;
  mongoDatabase_ = suite_.MongoDatabase;
  // The view selects from public.album, so the Chinook tables must already be in the test database
  // when this script runs.
  test::PsqlScript(pgDatabase_,
                   "CREATE VIEW public.album_titles AS SELECT title FROM public.album;\n"
                   "CREATE SCHEMA \"Sales\";\n"
                   "CREATE TABLE \"Sales\".\"Leads\" (id int);\n");
  // Inserting one document into each name is what makes the three collections exist, including
  // "Tracks" with its capital letter.
  test::PyMongo(mongoDatabase_,
                "for name in ['albums', 'artists', 'Tracks']: db[name].insert_one({'n': 1})");
}

void MainWindowTest::cleanupTestCase() {
  suite_.Finish();
}

// A fresh home per test keeps settings written by one test, such as the "do not show on start"
// flag, out of the next.
void MainWindowTest::init() {
  QVERIFY(suite_.EnterFreshHome(dialogs_, true));
  form_ = std::make_unique<TMainForm>(*app_, dialogs_);
  form_->show();
  // The first show opens the logon dialog.
  QTRY_VERIFY_WITH_TIMEOUT(Logon().isVisible(), Wait);
}

// Order matters: the window goes first, then the logs are closed, both connections dropped on the
// application object, and only then the home folder is removed.
void MainWindowTest::cleanup() {
  form_.reset();
  app_->CloseLogs();
  // The connections belong to the application object, which outlives the window.
  app_->DBObjectFactory->GetLogon().Disconnect();
  app_->MongoObjectFactory->GetLogon().Logoff();
  suite_.Home.reset();
}

void MainWindowTest::Type(QWidget& form, const char* name, const std::string& text) {
  QLineEdit& edit = Control<QLineEdit>(form, name);
  edit.clear();
  QTest::keyClicks(&edit, Q(text));
}

void MainWindowTest::FillSource(const std::string& database, const std::string& password) {
  Type(SourceForm(), "edServer", Env("VOD_TEST_PG_HOST"));
  // std::stoi throws if the port variable is not a number, which ends the test with an exception
  // rather than a failed comparison.
  Control<QSpinBox>(SourceForm(), "edtPort").setValue(std::stoi(Env("VOD_TEST_PG_PORT")));
  Type(SourceForm(), "edUsername", Env("VOD_TEST_PG_USER"));
  Type(SourceForm(), "edPassword", password);
  // Sets the editable text of the database combo box directly; no item is chosen from its list.
  Control<QComboBox>(SourceForm(), "cbbDatabase").setEditText(Q(database));
}

void MainWindowTest::FillTarget(const std::string& database, bool auth) {
  Type(TargetForm(), "edServer", Env("VOD_TEST_MONGO_HOST"));
  Control<QSpinBox>(TargetForm(), "edtPort")
      .setValue(std::stoi(Env(auth ? "VOD_TEST_MONGO_PORT" : "VOD_TEST_MONGO_NOAUTH_PORT")));
  Type(TargetForm(), "edUsername", auth ? Env("VOD_TEST_MONGO_USER") : "");
  Type(TargetForm(), "edPassword", auth ? Env("VOD_TEST_MONGO_PASSWORD") : "");
  Type(TargetForm(), "edAuthDatabase", auth ? "admin" : "");
  Control<QComboBox>(TargetForm(), "cbbDatabase").setEditText(Q(database));
}

// Clicks the side's Connect button and waits until its status label reads exactly status, by
// default "Connected.", or Wait runs out.
void MainWindowTest::ConnectSide(QWidget& side, const QString& status) {
  QTest::mouseClick(&Control<QPushButton>(side, "btnConnect"), Qt::LeftButton);
  // The label is polled rather than read once because the connect finishes later than the click
  // returns.
  QTRY_COMPARE_WITH_TIMEOUT(Control<QLabel>(side, "lblConnect").text(), status, Wait);
}

// Source must be connected before target and both before Ok; the wrong-password test shows that Ok
// with a side still disconnected only shows a message and keeps the dialog.
void MainWindowTest::LogOnThroughDialog() {
  FillSource(pgDatabase_, Env("VOD_TEST_PG_PASSWORD"));
  ConnectSide(SourceForm());
  FillTarget(mongoDatabase_, true);
  ConnectSide(TargetForm());
  QTest::mouseClick(&Control<QPushButton>(Logon(), "btConnect"), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(!Logon().isVisible(), Wait);
  // LoggedOn is read after the dialog has closed, so it checks the controller's state after the
  // logon has finished.
  QVERIFY(form_->Controller().LoggedOn());
}

// Checks each action the controller declares against the window's action of the same name; sorting
// the result makes the comparison independent of declaration order.
QStringList MainWindowTest::EnabledActions() const {
  QStringList names;
  for (const TActionSpec& spec : TMainFormController::Actions())
    if (form_->Action(Q(spec.Name)).isEnabled()) names << Q(spec.Name);
  names.sort();
  return names;
}

void MainWindowTest::CloseStartDialog() {
  if (TStartTaskDlg* start = form_->StartDialog()) {
    QTest::mouseClick(&Control<QPushButton>(*start, "btnClose"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!form_->StartDialog(), Wait);
  }
}

void MainWindowTest::cancelledLogonLeavesOnlyLogonExitWindowAndHelp() {
  QCOMPARE(Logon().windowTitle(), QStringLiteral("Vodrelle Logon"));
  auto& tabs = Control<QTabWidget>(Logon(), "pgcDB");
  QCOMPARE(tabs.tabText(0), QStringLiteral("PostgreSQL (Source)"));
  QCOMPARE(tabs.tabText(1), QStringLiteral("Mongo (Target)"));
  QCOMPARE(Control<QPushButton>(Logon(), "btConnect").text(), QStringLiteral("Ok"));
  // No saved logon: the server box reads localhost; every password box is masked.
  QCOMPARE(Control<QLineEdit>(SourceForm(), "edServer").text(), QStringLiteral("localhost"));
  // Every line edit whose object name contains "Password", on both pages and including the SSH
  // one, must mask its text.
  for (QLineEdit* edit : Logon().findChildren<QLineEdit*>())
    if (edit->objectName().contains(QStringLiteral("Password")))
      QCOMPARE(edit->echoMode(), QLineEdit::Password);

  QTest::mouseClick(&Control<QPushButton>(Logon(), "btCancel"), Qt::LeftButton);
  QTRY_VERIFY(!Logon().isVisible());
  QVERIFY(!form_->Controller().LoggedOn());
  // Without a logon exactly these actions stay enabled: logon, exit, the window-arranging
  // commands, the log, the exception file and About.
  QStringList expected = {"actLogon",
                          "actExit",
                          "actWindowClose",
                          "actWindowCascade",
                          "actWindowTileHorizontal",
                          "actWindowTileVertical",
                          "actWindowMinimizeAll",
                          "actWindowArrange",
                          "actShowLog",
                          "actOpenExceptionFile",
                          "actAbout"};
  expected.sort();
  QCOMPARE(EnabledActions(), expected);
  // The tool buttons that need a connection stay disabled; the name is the failure message.
  for (const char* name : {"btnExport", "btnQuery", "btnSession", "btnTaskList"})
    QVERIFY2(!Control<QToolButton>(*form_, name).isEnabled(), name);
  QCOMPARE(form_->windowTitle(), QStringLiteral("Vodrelle"));
  // Features of later work are there, disabled, and say so.
  for (const char* name : {"actHelpContent", "actTableToCollection", "actOpenSql"}) {
    QVERIFY2(!form_->Action(name).isEnabled(), name);
    QCOMPARE(form_->Action(name).toolTip(), QString::fromLatin1(NotAvailableYetText));
  }
  QCOMPARE(form_->Action("actLogon").toolTip(), QStringLiteral("Logon"));
  QStringList menus;
  // Menu texts are compared with their mnemonic ampersands removed, in menu-bar order.
  for (QAction* menu : form_->menuBar()->actions()) menus << menu->text().remove('&');
  QCOMPARE(menus, (QStringList{"File", "Database", "Tools", "Window", "Help"}));
}

void MainWindowTest::wrongPasswordKeepsTheDialogWithTheServersMessage() {
  FillSource(pgDatabase_, "not-the-password");
  ConnectSide(SourceForm(), QStringLiteral("Cannot Connect."));
  // A failed connect shows exactly one error box, whose text carries the server's own message.
  QCOMPARE(dialogs_.Texts("error").size(), 1u);
  QVERIFY2(dialogs_.Texts("error")[0].find("password authentication failed") != std::string::npos,
           dialogs_.Texts("error")[0].c_str());
  QVERIFY(Logon().isVisible());
  // Ok with the source still disconnected shows a message naming the missing side and keeps the
  // dialog on the source tab, index 0.
  QTest::mouseClick(&Control<QPushButton>(Logon(), "btConnect"), Qt::LeftButton);
  QCOMPARE(dialogs_.Texts("message"),
           std::vector<std::string>{"Please log on to source PostgreSQL"});
  QVERIFY(Logon().isVisible());
  QCOMPARE(Control<QTabWidget>(Logon(), "pgcDB").currentIndex(), 0);
  // With the source connected, Ok asks for MongoDB.
  dialogs_.Clear();
  Type(SourceForm(), "edPassword", Env("VOD_TEST_PG_PASSWORD"));
  ConnectSide(SourceForm());
  // A successful source connect switches the dialog to the Mongo tab, index 1.
  QCOMPARE(Control<QTabWidget>(Logon(), "pgcDB").currentIndex(), 1);
  QTest::mouseClick(&Control<QPushButton>(Logon(), "btConnect"), Qt::LeftButton);
  QCOMPARE(dialogs_.Texts("message"), std::vector<std::string>{"Please log on to MongoDB"});
  QVERIFY(Logon().isVisible());
}

void MainWindowTest::logonThroughTheDialogFillsBothTrees() {
  LogOnThroughDialog();
  // The root node and the window title name each connection as user@host:port:database.
  const std::string pgName = Env("VOD_TEST_PG_USER") + "@" + Env("VOD_TEST_PG_HOST") + ":" +
                             Env("VOD_TEST_PG_PORT") + ":" + pgDatabase_;
  const std::string mongoName = Env("VOD_TEST_MONGO_USER") + "@" + Env("VOD_TEST_MONGO_HOST") +
                                ":" + Env("VOD_TEST_MONGO_PORT") + ":" + mongoDatabase_;
  QCOMPARE(form_->windowTitle(),
           Q("Vodrelle -- Source PostgreSQL: " + pgName + "  Target Mongo: " + mongoName));
  auto& pages = Control<QTabWidget>(*form_, "pgDBs");
  QCOMPARE(pages.tabText(0), QStringLiteral("PostgreSQL (Source)"));
  QCOMPARE(pages.tabText(1), QStringLiteral("Mongo (Target)"));

  TObjectTreeModel& source = form_->SourceView().Model();
  QTRY_VERIFY_WITH_TIMEOUT(source.rowCount() == 1, Wait);
  const QModelIndex root = source.index(0, 0);
  QCOMPARE(source.data(root).toString(), Q(pgName));
  // The source root shows the "Tables" folder first, then "Views".
  QCOMPARE(Children(source, root), (QStringList{"Tables", "Views"}));
  QStringList tables;
  for (const std::string& table : test::ChinookTables()) tables << Q(table);
  // The table names must come out in the same order as test::ChinookTables lists them.
  QCOMPARE(Children(source, source.index(0, 0, root)), tables);
  // The only view is the one made in initTestCase.
  QCOMPARE(Children(source, source.index(1, 0, root)), QStringList{"album_titles"});
  // The source root is expanded after logon, without a click.
  QVERIFY(form_->SourceView().Tree().isExpanded(root));
  auto& schema = Control<QComboBox>(*form_, "cbbSchema");
  QCOMPARE(schema.currentText(), QStringLiteral("public"));
  QVERIFY(schema.findText(QStringLiteral("Sales")) >= 0);
  QVERIFY(schema.isEnabled());

  TObjectTreeModel& target = form_->TargetView().Model();
  QTRY_VERIFY_WITH_TIMEOUT(target.rowCount() == 1, Wait);
  const QModelIndex targetRoot = target.index(0, 0);
  QCOMPARE(target.data(targetRoot).toString(), Q(mongoName));
  QCOMPARE(Children(target, targetRoot), QStringList{"Collections"});
  // Collections are listed in this order, "Tracks" last despite its capital letter.
  QCOMPARE(Children(target, target.index(0, 0, targetRoot)),
           (QStringList{"albums", "artists", "Tracks"}));

  // Both logged on: the start dialog comes up once.
  QTRY_VERIFY_WITH_TIMEOUT(form_->StartDialog() && form_->StartDialog()->isVisible(), Wait);
  QCOMPARE(form_->StartDialog()->windowTitle(), QStringLiteral("Start a task - Vodrelle"));
  CloseStartDialog();
  QVERIFY(form_->Action("actLogoff").isEnabled());
  QVERIFY(!form_->Action("actLogon").isEnabled());
  QVERIFY(Control<QToolButton>(*form_, "btnTaskList").isEnabled());
  // Not one password reached the log.
  const std::string log = DebugLogText();
  QVERIFY(log.find(Env("VOD_TEST_PG_PASSWORD")) == std::string::npos);
  QVERIFY(log.find(Env("VOD_TEST_MONGO_PASSWORD")) == std::string::npos);
  // The whole logon ran without a single message box, question or file dialog.
  QVERIFY(dialogs_.Calls.empty());
}

void MainWindowTest::logonThroughTheSSHTunnel() {
  // The agent socket variable is cleared for the SSH connect and set back afterwards, but only
  // when it was non-empty before.
  const QByteArray agent = qgetenv("SSH_AUTH_SOCK");
  qunsetenv("SSH_AUTH_SOCK");
  FillSource(pgDatabase_, Env("VOD_TEST_PG_PASSWORD"));
  Type(SourceForm(), "edServer", "database.behind.the.gateway");
  // Checking "use SSH" is what enables the SSH host box.
  QTest::mouseClick(&Control<QCheckBox>(SourceForm(), "chkUseSSH"), Qt::LeftButton);
  QVERIFY(Control<QLineEdit>(SourceForm(), "edSSHHost").isEnabled());
  Type(SourceForm(), "edSSHHost", Env("VOD_TEST_SSH_HOST"));
  Control<QSpinBox>(SourceForm(), "edtSSHPort").setValue(std::stoi(Env("VOD_TEST_SSH_PORT")));
  Type(SourceForm(), "edSSHUserName", Env("VOD_TEST_SSH_USER"));
  Type(SourceForm(), "edSSHPassword", Env("VOD_TEST_SSH_PASSWORD"));
  // The one scripted answer accepts the question about the unverified server that the connect
  // raises.
  dialogs_.Answers = {true};
  ConnectSide(SourceForm());
  if (!agent.isEmpty()) qputenv("SSH_AUTH_SOCK", agent);
  // Exactly one confirm was asked, and its text starts with the unverified-server sentence; rfind
  // with position 0 tests for a prefix.
  QCOMPARE(dialogs_.Texts("confirm").size(), 1u);
  QVERIFY(dialogs_.Texts("confirm")[0].rfind("The authenticity of server can not be verified.",
                                             0) == 0);
  // The target side here uses the no-auth Mongo port with empty credentials.
  FillTarget(mongoDatabase_, false);
  ConnectSide(TargetForm());
  QTest::mouseClick(&Control<QPushButton>(Logon(), "btConnect"), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(!Logon().isVisible(), Wait);
  TObjectTreeModel& source = form_->SourceView().Model();
  QTRY_VERIFY_WITH_TIMEOUT(source.rowCount() == 1, Wait);
  // The first folder under the source root holds 11 entries when the source is reached through the
  // tunnel.
  QCOMPARE(source.rowCount(source.index(0, 0, source.index(0, 0))), 11);
  QVERIFY(app_->DBObjectFactory->GetLogon().SSHConnection().Connected());
  // The SSH password, like the database passwords, must not appear in the debug log.
  QVERIFY(DebugLogText().find(Env("VOD_TEST_SSH_PASSWORD")) == std::string::npos);
}

void MainWindowTest::logonWithAVerifiedTlsConnection() {
  FillSource(pgDatabase_, Env("VOD_TEST_PG_PASSWORD"));
  auto& tabs = Control<QTabWidget>(SourceForm(), "pgcLogon");
  tabs.setCurrentWidget(&Control<QWidget>(SourceForm(), "tsTLS"));
  auto& mode = Control<QComboBox>(SourceForm(), "cbbSSLMode");
  // The SSL mode starts at "prefer"; "disable" makes the CA-file box unusable and "verify-full"
  // enables it again.
  QCOMPARE(mode.currentText(), QStringLiteral("prefer"));
  mode.setCurrentText(QStringLiteral("disable"));
  QVERIFY(!Control<QLineEdit>(SourceForm(), "edSSLCAFile").isEnabled());
  mode.setCurrentText(QStringLiteral("verify-full"));
  QVERIFY(Control<QLineEdit>(SourceForm(), "edSSLCAFile").isEnabled());
  // The scripted open dialog returns this path when the browse button asks for a file.
  dialogs_.Files = {Env("VOD_TEST_PG_SSL_CA")};
  QTest::mouseClick(&Control<QToolButton>(SourceForm(), "btnSSLCAFile"), Qt::LeftButton);
  QCOMPARE(Control<QLineEdit>(SourceForm(), "edSSLCAFile").text(), Q(Env("VOD_TEST_PG_SSL_CA")));
  ConnectSide(SourceForm());
  // pg_stat_ssl for the session's own backend reports ssl as "true", so the connection made
  // through the dialog is encrypted.
  QVERIFY(app_->DBObjectFactory->GetConnection().ExecuteScalar(
              "select ssl::text from pg_stat_ssl where pid = pg_backend_pid()") ==
          std::optional<std::string>("true"));
  // Exactly one file dialog was opened, by the CA-file browse button.
  QCOMPARE(dialogs_.Texts("open").size(), 1u);
}

void MainWindowTest::choosingASchemaRenamesTheRootAndReloads() {
  LogOnThroughDialog();
  CloseStartDialog();
  TObjectTreeModel& source = form_->SourceView().Model();
  QTRY_VERIFY_WITH_TIMEOUT(source.rowCount() == 1, Wait);
  auto& schema = Control<QComboBox>(*form_, "cbbSchema");
  QTRY_VERIFY_WITH_TIMEOUT(schema.isEnabled(), Wait);
  const int sales = schema.findText(QStringLiteral("Sales"));
  QVERIFY(sales >= 0);
  // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so the
  // signal is emitted by hand as a user's choice would.
  schema.setCurrentIndex(sales);
  emit schema.activated(sales);
  // Choosing "Sales" renames the source root to the schema name and reloads its folders.
  QTRY_COMPARE_WITH_TIMEOUT(source.data(source.index(0, 0)).toString(), QStringLiteral("Sales"),
                            Wait);
  QTRY_COMPARE_WITH_TIMEOUT(Children(source, source.index(0, 0, source.index(0, 0))),
                            QStringList{"Leads"}, Wait);
  // "Sales" has no views, so the second folder under the root is empty.
  QCOMPARE(Children(source, source.index(1, 0, source.index(0, 0))), QStringList{});
}

void MainWindowTest::dropTableAndCollectionAfterConfirmation() {
  // The scratch table and collection are made before logon so that both trees show them when they
  // load.
  test::Psql(pgDatabase_, "CREATE TABLE public.zz_scratch (id int)");
  test::PyMongo(mongoDatabase_, "db.zz_scratch.insert_one({'n': 1})");
  LogOnThroughDialog();
  CloseStartDialog();
  TDBObjectView& sourceView = form_->SourceView();
  QTRY_VERIFY_WITH_TIMEOUT(sourceView.Model().ItemIndex(0, "zz_scratch").isValid(), Wait);
  // Drop Table stays disabled until a table is selected in the source tree, and is also on the
  // tree's popup menu.
  QVERIFY(!form_->Action("actDropTable").isEnabled());
  sourceView.Tree().setCurrentIndex(sourceView.Model().ItemIndex(0, "zz_scratch"));
  QVERIFY(form_->Action("actDropTable").isEnabled());
  QVERIFY(sourceView.Popup().actions().contains(&form_->Action("actDropTable")));
  // Cancel keeps the table; OK drops it.
  dialogs_.Answers = {false, true};
  form_->Action("actDropTable").trigger();
  // psql confirms that the table still exists after the refused drop.
  QCOMPARE(test::Psql(pgDatabase_, "select count(*) from pg_tables where tablename='zz_scratch'"),
           std::string("1"));
  form_->Action("actDropTable").trigger();
  QTRY_VERIFY_WITH_TIMEOUT(!sourceView.Model().ItemIndex(0, "zz_scratch").isValid(), Wait);
  QCOMPARE(test::Psql(pgDatabase_, "select count(*) from pg_tables where tablename='zz_scratch'"),
           std::string("0"));
  // Both triggers asked the same question, one per attempt.
  QCOMPARE(dialogs_.Texts("confirm"),
           (std::vector<std::string>{"Drop table zz_scratch?", "Drop table zz_scratch?"}));

  TMongoObjectView& targetView = form_->TargetView();
  QTRY_VERIFY_WITH_TIMEOUT(targetView.Model().ItemIndex(0, "zz_scratch").isValid(), Wait);
  targetView.Tree().setCurrentIndex(targetView.Model().ItemIndex(0, "zz_scratch"));
  // Clearing the record restarts the question list for the collection drop.
  dialogs_.Clear();
  dialogs_.Answers = {true};
  form_->Action("actDropCollection").trigger();
  QTRY_VERIFY_WITH_TIMEOUT(!targetView.Model().ItemIndex(0, "zz_scratch").isValid(), Wait);
  QCOMPARE(dialogs_.Texts("confirm"), std::vector<std::string>{"Drop collection zz_scratch?"});
  const std::vector<std::string> left = test::MongoCollections(mongoDatabase_);
  QVERIFY(std::find(left.begin(), left.end(), "zz_scratch") == left.end());
  // Only the three collections from initTestCase remain.
  QCOMPARE(left.size(), 3u);
}

void MainWindowTest::startDialogOpensRecentSessions() {
  // Two entries are added to the recent query-session list; the later one must be listed first.
  TMruList(std::string(RecentListRootKey) + "QueryToCollectionSessions").Add("/data/old.ulq");
  TMruList(std::string(RecentListRootKey) + "QueryToCollectionSessions").Add("/data/new.ulq");
  std::vector<std::string> opened;
  // The opener is replaced so that opening a session only records its type and file instead of
  // opening a window.
  form_->Controller().SetSessionOpener([&](const std::string& type, const std::string& file) {
    opened.push_back(type + " " + file);
  });
  LogOnThroughDialog();
  QTRY_VERIFY_WITH_TIMEOUT(form_->StartDialog(), Wait);
  TStartTaskDlg& start = *form_->StartDialog();
  // No wizard yet: its links say so.
  QVERIFY(!Control<QToolButton>(start, "lnkWizardTable").isEnabled());
  QCOMPARE(Control<QToolButton>(start, "lnkWizardTable").toolTip(),
           QString::fromLatin1(NotAvailableYetText));
  QCOMPARE(Control<QToolButton>(start, "lnkOpenQuery").text(),
           QStringLiteral("Convert From Query"));
  QVERIFY(!Control<QToolButton>(start, "btnRecentTable").isEnabled());
  QToolButton& recent = Control<QToolButton>(start, "btnRecentQuery");
  QVERIFY(recent.isEnabled());
  QStringList files;
  for (QAction* entry : recent.menu()->actions()) files << entry->text();
  QCOMPARE(files, (QStringList{"/data/new.ulq", "/data/old.ulq"}));
  // "Do not show on start" is stored at once.
  QTest::mouseClick(&Control<QCheckBox>(start, "chkNotShowOnStart"), Qt::LeftButton);
  // Clicking the box writes "-1" under NotShowLaunch straight away, before the dialog closes.
  QCOMPARE(ReadRegistryText(kRegistryKey, "NotShowLaunch"), std::string("-1"));
  // Entry 1 of the recent menu is the older file; choosing it closes the start dialog and opens it
  // as a query session.
  recent.menu()->actions().at(1)->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(!form_->StartDialog(), Wait);
  QTRY_COMPARE_WITH_TIMEOUT(opened,
                            std::vector<std::string>{"QueryToMongoCollection /data/old.ulq"}, Wait);
  // The tool bar shows it again on demand; an open link goes through the open dialog.
  QTest::mouseClick(&Control<QToolButton>(*form_, "btnTaskList"), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(form_->StartDialog(), Wait);
  // The scripted open dialog returns this file for the "open similar" link.
  dialogs_.Files = {"/data/chosen.uls"};
  QTest::mouseClick(&Control<QToolButton>(*form_->StartDialog(), "lnkOpenSimilar"), Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 2u, Wait);
  // The "similar tables" link opens its file as a TableSetToMongoCollection session.
  QCOMPARE(opened[1], std::string("TableSetToMongoCollection /data/chosen.uls"));
  // The open dialog is asked with a filter made of a description and a pattern joined by "|".
  QCOMPARE(dialogs_.Texts("open"),
           std::vector<std::string>{
               "Convert Similar Tables To 1 Collection Session File (*.uls)|*.uls"});
}

void MainWindowTest::logoffClearsTheTreesAndClosesChildWindows() {
  LogOnThroughDialog();
  CloseStartDialog();
  QTRY_VERIFY_WITH_TIMEOUT(form_->SourceView().Model().rowCount() == 1, Wait);
  QTRY_VERIFY_WITH_TIMEOUT(form_->TargetView().Model().rowCount() == 1, Wait);
  // window returns a factory that makes a titled widget on call; the form managers take the
  // factory and create the child themselves.
  const auto window = [](const char* title) {
    return [title] {
      auto* w = new QWidget();
      w->setWindowTitle(QString::fromLatin1(title));
      return w;
    };
  };
  form_->DBFormManager().Open(window("Source PostgreSQL: select 1"));
  form_->MongoFormManager().Open(window("MongoDB:  Query"));
  // One child from each manager gives two pages, and the pager's tab bar is visible while it has
  // children.
  QCOMPARE(form_->Pager().Count(), 2);
  QVERIFY(form_->Pager().Tabs().isVisible());
  // Logoff empties both trees, closes every child window, hides the tabs and resets the title and
  // actions.
  form_->Action("actLogoff").trigger();
  QTRY_VERIFY_WITH_TIMEOUT(!form_->Controller().LoggedOn(), Wait);
  QCOMPARE(form_->SourceView().Model().rowCount(), 0);
  QCOMPARE(form_->TargetView().Model().rowCount(), 0);
  QCOMPARE(form_->Pager().Count(), 0);
  QVERIFY(!form_->Pager().Tabs().isVisible());
  QCOMPARE(form_->windowTitle(), QStringLiteral("Vodrelle -- Not Logged On"));
  QVERIFY(form_->Action("actLogon").isEnabled());
  QVERIFY(!form_->Action("actLogoff").isEnabled());
  QVERIFY(!Control<QComboBox>(*form_, "cbbSchema").isEnabled());
  // The source connection on the application object is closed as well, not only the window's view
  // of it.
  QVERIFY(!app_->DBObjectFactory->GetConnection().Connected());
}

void MainWindowTest::childWindowsCloseAndRenameByTheirTabs() {
  // The logon is cancelled first; the pager works without any connection.
  QTest::mouseClick(&Control<QPushButton>(Logon(), "btCancel"), Qt::LeftButton);
  TMDIPager& pager = form_->Pager();
  QList<QWidget*> windows;
  for (const char* title : {"A", "B", "C"}) {
    auto* w = new QWidget();
    w->setWindowTitle(QString::fromLatin1(title));
    windows << pager.AddChild(w);
  }
  // The last child added becomes the active one, index 2 of three.
  QCOMPARE(pager.ActiveIndex(), 2);
  pager.Tabs().setCurrentIndex(0);
  QCOMPARE(pager.ActiveChild(), windows[0]);
  // Closing the first of three activates the last.
  pager.CloseChild(windows[0]);
  QCOMPARE(pager.Count(), 2);
  QCOMPARE(pager.Tabs().tabText(pager.ActiveIndex()), QStringLiteral("C"));
  QCOMPARE(pager.ActiveChild(), windows[2]);

  // Opens the rename dialog for the active tab, enters text and presses OK, then waits until the
  // dialog is gone.
  const auto rename = [&](const QString& text) {
    pager.RenameTab(pager.ActiveIndex());
    TRenameTabDlg* dialog = pager.findChild<TRenameTabDlg*>();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Rename Tab Name"));
    QCOMPARE(Control<QLabel>(*dialog, "lblCurrent").text(), QStringLiteral("Current Tab name: "));
    QCOMPARE(Control<QLabel>(*dialog, "lblNew").text(), QStringLiteral("New Tab name: "));
    Control<QLineEdit>(*dialog, "edNewName").setText(text);
    QTest::mouseClick(&Control<QPushButton>(*dialog, "btnOK"), Qt::LeftButton);
    QTRY_VERIFY(!pager.findChild<TRenameTabDlg*>());
  };
  // A name of only spaces leaves the tab text unchanged.
  rename(QStringLiteral("   "));
  QCOMPARE(pager.Tabs().tabText(pager.ActiveIndex()), QStringLiteral("C"));
  // A name with surrounding spaces is kept as typed, untrimmed, on the tab and as the child's
  // window title.
  rename(QStringLiteral(" Orders "));
  QCOMPARE(pager.Tabs().tabText(pager.ActiveIndex()), QStringLiteral(" Orders "));
  QCOMPARE(windows[2]->windowTitle(), QStringLiteral(" Orders "));

  // A window that cannot be made: "System Error".
  QVERIFY(!pager.CreateChild([]() -> QWidget* { throw Exception("out of handles"); }));
  QCOMPARE(dialogs_.Calls.back().Caption, std::string("System Error"));
  QVERIFY(dialogs_.Calls.back().Text.find("out of handles") != std::string::npos);
  QVERIFY(dialogs_.Calls.back().Text.find("report") != std::string::npos);
  // CloseAll removes every child and hides the tab bar.
  pager.CloseAll();
  QCOMPARE(pager.Count(), 0);
  QVERIFY(!pager.Tabs().isVisible());
}

void MainWindowTest::databaseInformationAndCopy() {
  LogOnThroughDialog();
  CloseStartDialog();
  form_->Action("actDatabaseInfo").trigger();
  // The dialog is awaited until Loaded, because its text is filled after the dialog opens.
  QTRY_VERIFY_WITH_TIMEOUT(form_->InfoDialog() && form_->InfoDialog()->Loaded(), Wait);
  TBrannocInfoDlg& info = *form_->InfoDialog();
  QCOMPARE(info.windowTitle(), QStringLiteral("Database Information"));
  const QString text = info.Text();
  // The source line expects a PostgreSQL 15 server; the target version line begins with "{".
  QVERIFY2(text.contains(QStringLiteral("\nSource DB Version: PostgreSQL 15")), qPrintable(text));
  QVERIFY2(text.contains(QStringLiteral("\nDest DB Version: {")), qPrintable(text));
  QVERIFY(text.contains(QStringLiteral("System Decimal Separator: ")));
  QTest::mouseClick(&Control<QPushButton>(info, "btnCopy"), Qt::LeftButton);
  // Copy puts exactly the dialog's text on the clipboard.
  QCOMPARE(QApplication::clipboard()->text(), text);
  QTest::mouseClick(&Control<QPushButton>(info, "btnClose"), Qt::LeftButton);
  QTRY_VERIFY(!form_->InfoDialog());
}

void MainWindowTest::scheduledTasksOpensTheTaskList() {
  // The list reads the throw-away crontab of the task tests, never the tester's own.
  ::setenv("VOD_CRONTAB", VOD_CRONTAB_STAND_IN, 1);
  LogOnThroughDialog();
  CloseStartDialog();
  QAction& action = form_->Action("actScheduledTasks");
  QVERIFY(action.isEnabled());
  QCOMPARE(action.text(), QStringLiteral("Scheduled Tasks"));
  // "Tools" carries it.
  QStringList tools;
  for (QAction* menu : form_->menuBar()->actions())
    if (menu->text().remove(QLatin1Char('&')) == QStringLiteral("Tools"))
      for (QAction* item : menu->menu()->actions()) tools << item->objectName();
  // The item is matched by object name inside the Tools menu; the list is printed on failure.
  QVERIFY2(tools.contains(QStringLiteral("actScheduledTasks")), qPrintable(tools.join(',')));

  QString title, banner;
  QWidget* owner = nullptr;
  // The task list opens modally, so trigger below does not return while it is open; this timer
  // runs inside the modal loop every 10 ms.
  auto* poll = new QTimer(form_.get());
  // Once the active modal widget is the task list, the timer stops, records title, parent and
  // banner, and closes it with its own Close action, which lets trigger return.
  connect(poll, &QTimer::timeout, this, [&, poll] {
    auto* list = qobject_cast<TTaskListForm*>(QApplication::activeModalWidget());
    if (!list) return;
    poll->stop();
    title = list->windowTitle();
    owner = list->parentWidget();
    banner = Control<QLabel>(*list, "lblBanner").text();
    list->Action(QStringLiteral("actClose")).trigger();
  });
  poll->start(10);
  action.trigger();
  // The timer is deleted only after trigger has returned, when the modal list is closed.
  delete poll;
  ::unsetenv("VOD_CRONTAB");
  QCOMPARE(title, QStringLiteral("Task Scheduler"));
  // The list's parent widget is the main form.
  QCOMPARE(owner, form_.get());
  QVERIFY2(banner.startsWith(QStringLiteral(" Scheduled tasks on ")), qPrintable(banner));
}

void MainWindowTest::logWindowAndExceptionFile() {
  QTest::mouseClick(&Control<QPushButton>(Logon(), "btCancel"), Qt::LeftButton);
  // A debug line written before the log window opens must show up in it.
  GlobalLogger().Debug("log line for the log window");
  form_->Action("actShowLog").trigger();
  QVERIFY(form_->LogWindow());
  QCOMPARE(form_->Pager().Count(), 1);
  QCOMPARE(form_->Pager().Tabs().tabText(0), QStringLiteral("Log"));
  QVERIFY(form_->LogWindow()->Text().contains(QStringLiteral("log line for the log window")));
  // A second Show Log brings the same window forward.
  form_->Action("actShowLog").trigger();
  // A second Show Log adds no new page.
  QCOMPARE(form_->Pager().Count(), 1);

  form_->Action("actOpenExceptionFile").trigger();
  // The folder and file name are joined with no separator between them.
  const std::string expected = ApplicationDataFolder(app_->AppName) + "exception.log";
  // The exception file is handed to the document dialog, and it exists even though no error has
  // happened in this test.
  QCOMPARE(dialogs_.Texts("document"), std::vector<std::string>{expected});
  QVERIFY(FileExists(expected));
}

namespace {

// An object whose events fail: stands for any handler that lets an exception escape.
class TFailingObject : public QObject {
 public:
  // Only QEvent::User throws; every other event goes to QObject's handler as usual.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) throw Exception("an event handler broke");
    return QObject::event(event);
  }
};

}  // namespace

void MainWindowTest::unexpectedErrorsAreLoggedAndShown() {
  QTest::mouseClick(&Control<QPushButton>(Logon(), "btCancel"), Qt::LeftButton);
  // An action whose handler fails: the error box, the line in exception.log, and the window
  // goes on.
  form_->Controller().SetActionHandler("actHomepage", [] { throw Exception("the handler broke"); });
  QVERIFY(form_->Action("actHomepage").isEnabled());
  form_->Action("actHomepage").trigger();
  // The action's exception becomes one error box with the exception's text.
  QCOMPARE(dialogs_.Texts("error"), std::vector<std::string>{"the handler broke"});
  // Any other event handler: the application's guard catches it.
  TFailingObject failing;
  // postEvent takes ownership of the event; it is delivered from the event loop while QTRY waits,
  // and the application's guard turns the exception into the second error box.
  QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
  QTRY_COMPARE_WITH_TIMEOUT(dialogs_.Texts("error").size(), 2u, Wait);
  QCOMPARE(dialogs_.Texts("error")[1], std::string("an event handler broke"));
  const std::string log = ReadFile(ApplicationDataFolder(app_->AppName) + "exception.log");
  // Both exceptions are also written to exception.log as "[error]" followed by a tab and the
  // message.
  QVERIFY2(log.find("[error]\tthe handler broke") != std::string::npos, log.c_str());
  QVERIFY2(log.find("[error]\tan event handler broke") != std::string::npos, log.c_str());
  // The main window is still shown after both errors.
  QVERIFY(form_->isVisible());
}

void MainWindowTest::aBusyConnectionDisablesWhatWouldTouchIt() {
  LogOnThroughDialog();
  CloseStartDialog();
  // Refresh Source is awaited because it stays disabled while the logon's source loading is still
  // running.
  QTRY_VERIFY_WITH_TIMEOUT(form_->Action("actRefreshSource").isEnabled(), Wait);
  // A long job holds the source connection.
  std::promise<void> release;
  // A shared future can be copied into the job, which blocks on it until set_value below.
  std::shared_future<void> released = release.get_future().share();
  // While this job holds the source runner, everything that would use the source connection is
  // disabled and the busy label names the source database.
  form_->SourceRunner().Post([released] { released.wait(); }, {});
  QVERIFY(!form_->Action("actRefreshSource").isEnabled());
  QVERIFY(!Control<QComboBox>(*form_, "cbbSchema").isEnabled());
  QVERIFY(Control<QLabel>(*form_, "lblBusy").text().contains(QStringLiteral("source database")));
  // The other connection and the window stay usable.
  QVERIFY(form_->Action("actRefreshTarget").isEnabled());
  form_->Action("actRefreshTarget").trigger();
  QTRY_VERIFY_WITH_TIMEOUT(form_->Action("actRefreshTarget").isEnabled(), Wait);
  // Releasing the job lets the source runner finish; the source actions and the schema box come
  // back and the busy label is emptied.
  release.set_value();
  QTRY_VERIFY_WITH_TIMEOUT(form_->Action("actRefreshSource").isEnabled(), Wait);
  QVERIFY(Control<QComboBox>(*form_, "cbbSchema").isEnabled());
  QVERIFY(Control<QLabel>(*form_, "lblBusy").text().isEmpty());
}

}  // namespace vod

// Hands Qt Test a factory for the test object so RunQtTestSuite can create it.
int main(int argc, char** argv) {
  return vod::test::RunQtTestSuite(argc, argv,
                                   [] { return std::make_unique<vod::MainWindowTest>(); });
}

#include "MainWindowTest.moc"

// The conversion wizards on Qt with the offscreen platform, started from the main window against
// the real servers and the Chinook sample: each of the four kinds driven page by page with clicks
// and key presses, run to the end, checked in MongoDB with pymongo and in the saved session file,
// which then runs unchanged from the command line (through the script the batch-file dialog
// writes). Also the pages' messages, Stop during a long run, and a saved session reopened at its
// summary. Message boxes are answered by the scripted dialogs; the modal dialogs (Save Session,
// Create Batch File, Map Fields) are driven when they come up.
#include <Qsci/qsciscintilla.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/Brannoc.h"
#include "app/base/AppSettings.h"
#include "app/base/Folders.h"
#include "app/base/Log.h"
#include "gui/FormLookup.h"
#include "gui/GuiApplication.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/WizardInstall.h"
#include "mainwindow/control/MainFormController.h"
#include "mainwindow/control/MongoLogonController.h"
#include "mainwindow/control/PostgresLogonController.h"
#include "mongo/MongoLogon.h"
#include "mongo/MongoObjectFactory.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "support/FrontEndSuite.h"
#include "support/IndependentClients.h"
#include "support/QtTestMain.h"
#include "support/ScriptedDialogs.h"
#include "tasks/BatchOptions.h"
#include "wizard/DataGrid.h"
#include "wizard/FileNameEdit.h"
#include "wizard/StepIndicator.h"
#include "wizard/WizardForm.h"
#include "wizard/WizardHost.h"
#include "wizard/control/ConvertWizard.h"

// The texts of the message boxes shown, with every dialog call in the failure message.
// Texts compared with both shown on failure.
#define COMPARE_TEXT(actual, expected) \
  QCOMPARE(QString::fromStdString(actual), QString::fromStdString(expected))

// Compares the texts of every "message" dialog shown so far, in order, with the expected list, and
// prints the full dialog record on failure. It uses the member dialogs_, so it works only inside
// WizardGuiTest's methods. A list of two or more texts has commas that would split the macro
// argument, so callers wrap it in parentheses as (std::vector<std::string>{...}); a single-text
// braced list passes as it is.
#define COMPARE_MESSAGES(expected)                                          \
  QVERIFY2(dialogs_.Texts("message") == std::vector<std::string>(expected), \
           dialogs_.Describe().c_str())

namespace vod {

using test::TScriptedDialogs;

namespace {

// Timeout in milliseconds for every polled wait; the wait for a run's end allows three times this,
// 180 seconds.
constexpr int Wait = 60000;

// Converts through QString::fromStdString, which reads the bytes as UTF-8, so accented names typed
// into the pages keep their letters.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// The server settings come from test::ServerEnv, so host, port, user and password are never
// written into the tests themselves.
std::string Env(const char* name) {
  return test::ServerEnv(name);
}

// Reads in binary mode so "\r\n" line ends reach SectionLines unchanged; a file that cannot be
// opened yields an empty string rather than an exception.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The "key=value" lines of a section of an INI text, in file order.
std::vector<std::string> SectionLines(const std::string& text, const std::string& section) {
  // Example: for "\r\n[Convert]\r\nConvertType=X\r\n" and section "Convert", the first line
  // becomes empty after the CR is dropped and is skipped, the header switches inside on, and the
  // result is {"ConvertType=X"}. Any later header switches it off again, and blank lines are never
  // returned.
  std::vector<std::string> lines;
  std::istringstream in(text);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    // getline splits only at '\n', so a file written with CRLF leaves a trailing '\r' that would
    // otherwise end up in every key and value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      // Any header line changes the state, so only lines under a header that matches exactly
      // (brackets included, case included) are collected; a second header of the same name adds
      // its lines as well.
      inside = line == "[" + section + "]";
      continue;
    }
    if (inside && !line.empty()) lines.push_back(line);
  }
  return lines;
}

// Takes the text before the first '='; a line without '=' yields the whole line, since find
// returns npos and substr(0, npos) keeps everything.
std::vector<std::string> Keys(const std::vector<std::string>& lines) {
  std::vector<std::string> keys;
  for (const std::string& line : lines) keys.push_back(line.substr(0, line.find('=')));
  return keys;
}

// rfind with position 0 is a prefix test. Because the '=' is part of the prefix, "LoadRows" does
// not match "LoadRowsType=Part". The first matching line wins. A missing key gives a text naming
// it, so a failed COMPARE_TEXT shows which key was absent.
std::string Value(const std::vector<std::string>& lines, const std::string& key) {
  for (const std::string& line : lines)
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "<missing " + key + ">";
}

// Reads the model's cells of one column, top row first, for comparing whole columns with
// QStringList literals.
QStringList Texts(const TDataGrid& grid, int column) {
  QStringList texts;
  for (int row = 0; row < grid.Model().rowCount(); ++row) texts << grid.Model().Cell(column, row);
  return texts;
}

}  // namespace

// A QtTest object: the private slots below run as test functions in declaration order, with init
// before each one and cleanup after it, and initTestCase and cleanupTestCase once around them all.
class WizardGuiTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once: starts the servers' suite and creates the PostgreSQL tables that only these tests
  // use.
  void initTestCase();
  void cleanupTestCase();
  // Gives every test a fresh home folder, an emptied MongoDB database, a new main window with both
  // logons connected, and an empty dialog record.
  void init();
  void cleanup();

  void tableWizardRunsSavesAndRunsFromTheCommandLine();
  void savedSessionReopensAtItsSummaryWithItsOptions();
  void queryWizardReadsTheTypedQueryAndTakesPartOfTheRows();
  void tablesToCollectionsMapsItemsAndFields();
  void similarTablesGoIntoOneCollection();
  void pagesKeepTheirPageWithTheirMessages();
  void stopEndsALongRunAndClosingWaitsForIt();
  void viewShowsTheCollectionThroughTheQueryWindowHook();
  void viewOpensTheQueryWindowOnTheConvertedCollection();
  void createBatchFileFromTheMainWindow();
  void createAndScheduleTaskOpensTheTaskWizardOnTheScript();
  void createAndScheduleTaskWithTheTaskWindows();

 private:
  // Valid only between init and cleanup, because cleanup resets install_.
  TWizardHost& Host() { return install_->Host(); }
  // Throws when no wizard is open, so a step that expects an open wizard fails loudly instead of
  // using a null pointer.
  TConvertWizard& Wizard();
  TWizardForm& Frame();
  // Looks up a page widget by its object name among the frame's children; the pages exist before
  // they are shown, so a later page can be inspected early.
  QWidget& Page(const char* name);
  template <class T>
  T& Control(QWidget& parent, const char* name) {
    return FindControl<T>(parent, QString::fromLatin1(name));
  }
  TDataGrid& Grid(const char* page, const char* name) {
    return Control<TDataGrid>(Page(page), name);
  }
  // Fails when the button is disabled, so a click on a button the page has switched off is
  // reported instead of being silently ignored.
  void Click(const char* page, const char* button);
  // Triggers a main-window action and waits until a wizard exists and its frame is visible.
  void StartWizard(const char* action);
  // Types into an editable box as a person would (the old text selected first).
  void TypeInto(QComboBox& combo, const std::string& text);
  // Ctrl+A selects the old text first, so the typed keys replace it; this works for line edits and
  // spin boxes alike.
  void TypeInto(QWidget& edit, const std::string& text);
  // Presses Space on a check cell, or types into a text or pick-list cell and presses Enter.
  void ToggleCheck(TDataGrid& grid, int column, int row);
  // F2 opens the cell's editor and Return commits it; an empty text leaves the cell empty.
  void EditCell(TDataGrid& grid, int column, int row, const std::string& text);
  // Presses a button or image cell.
  void PressCell(TDataGrid& grid, int column, int row);
  // Moves the selection one entry per arrow key, as a user would, so the combo's change events
  // fire for each step.
  void ChooseByKeys(QComboBox& combo, const QString& entry);
  // Waits on the current page, which must be an output page with Close and Stop buttons.
  void WaitForRunEnd();
  // "Select None", then ticks the rows of these names (in a list of tables).
  void TickOnly(TDataGrid& grid, const QStringList& names);
  // Runs act on the modal dialog of that name once it is shown (after the step that opens it).
  void WhenModal(const QString& name, std::function<void(QWidget&)> act);
  // "Save Session" of an output page: the save dialog takes typed as the file name; waits until
  // the session file exists.
  void SaveSessionFromOutput(const char* page, const char* typed, const std::string& file);
  // The frame's current page, cast to its widget; the cast throws when that page is not a widget.
  QWidget& CurrentPageWidget();
  // Output text plus the dialog record, meant as a failure message that shows both what the run
  // printed and every dialog it raised.
  QString OutputText() {
    return Control<QPlainTextEdit>(CurrentPageWidget(), "memOutput").toPlainText() +
           QString::fromStdString("\n" + dialogs_.Describe());
  }
  // The frame's window title, which names the page shown, such as "Source", "Target" or "Summary".
  std::string CurrentCaption() { return Frame().windowTitle().toStdString(); }
  // Counts the documents of a collection through pymongo, independent of the program's own MongoDB
  // client.
  int MongoCount(const std::string& collection);
  // Describes the first document of a collection as sorted "field:python-type" pairs.
  std::string MongoFields(const std::string& collection);
  // The folder where the save dialog puts session files and the scripts written next to them.
  std::string SessionFolder() const { return DocumentsFolder() + "/Vodrelle/"; }
  // A saved table session (genre into genre_copy) without logon sections, in the home folder.
  std::string WritePlainSession() const;

  // Owns the application, the servers' databases and the per-test home folder.
  test::TFrontEndSuite suite_;
  // Not owned; points into suite_.
  TVodrelle* app_ = nullptr;
  // Records every dialog the program raises, with its kind and text, and answers them from queued
  // Files and Answers.
  TScriptedDialogs dialogs_;
  // form_ and install_ are rebuilt by init for each test; install_ is built on *form_, so it must
  // go first in cleanup.
  std::unique_ptr<TMainForm> form_;
  std::unique_ptr<TWizardInstall> install_;
  // The names of the databases that suite_ created, copied for the scripts and command lines.
  std::string pgDatabase_;
  std::string mongoDatabase_;
};

// Set-up.

void WizardGuiTest::initTestCase() {
  // Starts the suite with the scripted dialogs, so that from here on every message box goes to
  // dialogs_ instead of blocking.
  suite_.Start(dialogs_, "vod_wiz");
  app_ = suite_.App.get();
  pgDatabase_ = suite_.PgDatabase;
  mongoDatabase_ = suite_.MongoDatabase;
  // Batch scripts written by the program call the program at this path; cleanupTestCase sets it
  // back to empty.
  TBatchOptions::SetProgramPathForTesting(VOD_PROGRAM);
  // orders_2023 holds ids 1 to 40 and orders_2024 ids 41 to 100, the same three columns, so
  // together they give 100 documents in one collection; big_rows has 400000 rows, enough for a run
  // that can be stopped partway.
  test::PsqlScript(pgDatabase_,
                   "CREATE TABLE public.orders_2023 (id int, item text, price numeric(8,2));\n"
                   "CREATE TABLE public.orders_2024 (id int, item text, price numeric(8,2));\n"
                   "INSERT INTO public.orders_2023 SELECT g, 'item ' || g, g * 1.5 FROM "
                   "generate_series(1, 40) g;\n"
                   "INSERT INTO public.orders_2024 SELECT g, 'item ' || g, g * 2.5 FROM "
                   "generate_series(41, 100) g;\n"
                   "CREATE TABLE public.big_rows AS SELECT g AS id, md5(g::text) AS hash FROM "
                   "generate_series(1, 400000) g;\n");
}

void WizardGuiTest::cleanupTestCase() {
  TBatchOptions::SetProgramPathForTesting("");
  suite_.Finish();
}

void WizardGuiTest::init() {
  // A fresh home keeps the recent lists, settings and session files of one test out of the next.
  QVERIFY(suite_.EnterFreshHome(dialogs_, false));
  test::DropMongoDatabase(mongoDatabase_);
  // An existing collection with the fields of the artist table.
  test::PyMongo(mongoDatabase_, "db.artist.insert_one({'artist_id': 0, 'name': 'nobody'})");
  // The main window and the wizards' installation are built anew for each test, on the shared
  // application.
  form_ = std::make_unique<TMainForm>(*app_, dialogs_);
  install_ = std::make_unique<TWizardInstall>(*form_, dialogs_);
  TMainFormController& controller = form_->Controller();
  // Both logons are filled in field by field, the same way the logon dialogs would fill them.
  controller.SourceLogon().Fields.Server = Env("VOD_TEST_PG_HOST");
  controller.SourceLogon().Fields.Port = std::stoi(Env("VOD_TEST_PG_PORT"));
  controller.SourceLogon().Fields.Username = Env("VOD_TEST_PG_USER");
  controller.SourceLogon().Fields.Password = Env("VOD_TEST_PG_PASSWORD");
  controller.SourceLogon().Fields.Database = pgDatabase_;
  controller.TargetLogon().Fields.Server = Env("VOD_TEST_MONGO_HOST");
  controller.TargetLogon().Fields.Port = std::stoi(Env("VOD_TEST_MONGO_PORT"));
  controller.TargetLogon().Fields.Username = Env("VOD_TEST_MONGO_USER");
  controller.TargetLogon().Fields.Password = Env("VOD_TEST_MONGO_PASSWORD");
  controller.TargetLogon().Fields.AuthDatabase = "admin";
  controller.TargetLogon().Fields.Database = mongoDatabase_;
  // Connect only starts the logon; Connected is then polled until it holds.
  QVERIFY(controller.SourceLogon().Connect());
  QVERIFY(controller.TargetLogon().Connect());
  QTRY_VERIFY_WITH_TIMEOUT(controller.SourceLogon().Connected(), Wait);
  QTRY_VERIFY_WITH_TIMEOUT(controller.TargetLogon().Connected(), Wait);
  // Connecting must also close the logon dialog, otherwise the main window would still be waiting
  // for it.
  QVERIFY2(controller.LogonDialogClosed(), dialogs_.Describe().c_str());
  // The main window's actions depend on both sides being idle, so StartWizard would otherwise find
  // them disabled.
  QTRY_VERIFY_WITH_TIMEOUT(!controller.SourceBusy() && !controller.TargetBusy(), Wait);
  // Clears the dialogs raised while connecting, so each test's COMPARE_MESSAGES sees only its own
  // messages.
  dialogs_.Clear();
}

// Resets both hooks, so a hook a test installed, which captures that test's locals by reference,
// is never called after the test has ended.
void WizardGuiTest::cleanup() {
  SetMongoQueryViewer(nullptr);
  SetTaskScheduleStarter(nullptr);
  // The installation goes before the form it was built on; then the logs are closed and both
  // connections dropped before the home folder is removed.
  install_.reset();
  form_.reset();
  app_->CloseLogs();
  app_->DBObjectFactory->GetLogon().Disconnect();
  app_->MongoObjectFactory->GetLogon().Logoff();
  suite_.Home.reset();
}

// Helpers.

TConvertWizard& WizardGuiTest::Wizard() {
  // The host's current wizard; null once the wizard has closed.
  TConvertWizard* wizard = Host().Wizard();
  if (!wizard) throw std::runtime_error("no wizard is open");
  return *wizard;
}

TWizardForm& WizardGuiTest::Frame() {
  // The cast to a reference throws std::bad_cast when the frame is not a TWizardForm.
  return dynamic_cast<TWizardForm&>(Wizard().Frame());
}

QWidget& WizardGuiTest::Page(const char* name) {
  return FindControl<QWidget>(Frame(), QString::fromLatin1(name));
}

QWidget& WizardGuiTest::CurrentPageWidget() {
  // The cast throws when the current page is not a widget.
  return dynamic_cast<QWidget&>(*Frame().CurrentPage());
}

void WizardGuiTest::Click(const char* page, const char* button) {
  // A failed check here records the failure and returns from this helper, so the click is not
  // made.
  auto& target = Control<QAbstractButton>(Page(page), button);
  QVERIFY2(target.isEnabled(), button);
  QTest::mouseClick(&target, Qt::LeftButton);
}

void WizardGuiTest::StartWizard(const char* action) {
  // An action the main window has disabled is reported instead of triggered.
  QVERIFY(form_->Action(action).isEnabled());
  form_->Action(action).trigger();
  QTRY_VERIFY_WITH_TIMEOUT(Host().Wizard() && Frame().isVisible(), Wait);
}

void WizardGuiTest::TypeInto(QComboBox& combo, const std::string& text) {
  // Selecting all in the line edit first makes the typed text replace the old one, and typing it
  // key by key raises the same edit events a user's typing does.
  combo.setFocus();
  combo.lineEdit()->selectAll();
  QTest::keyClicks(combo.lineEdit(), Q(text));
}

void WizardGuiTest::TypeInto(QWidget& edit, const std::string& text) {
  edit.setFocus();
  QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(&edit, Q(text));
}

void WizardGuiTest::ToggleCheck(TDataGrid& grid, int column, int row) {
  // The current index must be set before the key press, because Space acts on the current cell.
  grid.setFocus();
  grid.setCurrentIndex(grid.Model().index(row, column));
  QTest::keyClick(&grid, Qt::Key_Space);
}

void WizardGuiTest::EditCell(TDataGrid& grid, int column, int row, const std::string& text) {
  grid.setFocus();
  grid.setCurrentIndex(grid.Model().index(row, column));
  // Focus moves to the editor that F2 opens, so the focus widget is the editor; if it is still the
  // grid, no editor opened.
  QTest::keyClick(&grid, Qt::Key_F2);
  QWidget* editor = QApplication::focusWidget();
  QVERIFY(editor && editor != &grid);
  // Ctrl+A and Delete clear the old text, so an empty text leaves the cell empty.
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(editor, Qt::Key_Delete);
  QTest::keyClicks(editor, Q(text));
  QTest::keyClick(editor, Qt::Key_Return);
  // The delegate takes the text once the event loop runs.
  QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() != editor, Wait);
}

void WizardGuiTest::PressCell(TDataGrid& grid, int column, int row) {
  // Button columns are clicked at the centre of the delegate's button rectangle, other kinds at
  // the centre of the cell; the click goes to the viewport, where the grid takes its mouse events.
  const QRect cell = grid.CellRect(column, row);
  const QPoint at =
      grid.Model().Columns()[static_cast<std::size_t>(column)].Kind == TGridColumnKind::Button
          ? TGridDelegate::ButtonRect(cell).center()
          : cell.center();
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
}

void WizardGuiTest::ChooseByKeys(QComboBox& combo, const QString& entry) {
  // At most 20 presses. Example: with entries All, Part and All current, Part has index 1, so one
  // Down reaches it. An entry that is not in the list gives findText -1, so Up is pressed until
  // the guard ends and the comparison below fails.
  combo.setFocus();
  for (int guard = 0; guard < 20 && combo.currentText() != entry; ++guard)
    QTest::keyClick(&combo,
                    combo.findText(entry) > combo.currentIndex() ? Qt::Key_Down : Qt::Key_Up);
  QCOMPARE(combo.currentText(), entry);
}

void WizardGuiTest::WaitForRunEnd() {
  // The page is taken before waiting, so the checks below look at the output page that started the
  // run.
  QWidget& page = CurrentPageWidget();
  // A run can take long, so this wait allows three times the usual timeout.
  QTRY_VERIFY_WITH_TIMEOUT(!Wizard().Running(), Wait * 3);
  // Close is enabled after the run ends, so it is polled as well, not checked once.
  QTRY_VERIFY_WITH_TIMEOUT(Control<QPushButton>(page, "btnClose").isEnabled(), Wait);
  QVERIFY(!Control<QPushButton>(page, "btnStop").isEnabled());
}

void WizardGuiTest::SaveSessionFromOutput(const char* page, const char* typed,
                                          const std::string& file) {
  // The watcher must be armed before the click, because the save dialog is modal and the click
  // returns only once it has closed; the watcher's act runs from a timer inside the dialog's own
  // event loop.
  const QString name = QString::fromLatin1(typed);
  WhenModal(QStringLiteral("SessionSaveDlg"), [name](QWidget& dialog) {
    auto& edit = FindControl<TFileNameEdit>(dialog, QStringLiteral("edtSessionFile"));
    QTest::keyClicks(&edit.Edit(), name);
    QTest::mouseClick(&FindControl<QPushButton>(dialog, QStringLiteral("btnOK")), Qt::LeftButton);
  });
  Click(page, "btnSaveSession");
  // The file is written after the dialog closes, so its existence is polled.
  QTRY_VERIFY_WITH_TIMEOUT(FileExists(file), Wait);
}

void WizardGuiTest::WhenModal(const QString& name, std::function<void(QWidget&)> act) {
  // Parented to qApp, so it outlives the calling function; it polls every 20 ms until a modal
  // widget of that name is shown.
  auto* timer = new QTimer(qApp);
  timer->setInterval(20);
  connect(timer, &QTimer::timeout, timer, [timer, name, act] {
    QWidget* modal = QApplication::activeModalWidget();
    // Only the active modal widget counts: a dialog of that name that is not on top, or not yet
    // visible, is waited for.
    if (!modal || modal->objectName() != name || !modal->isVisible()) return;
    // Stopped and scheduled for deletion before act runs, because act may open further modal
    // dialogs whose event loops would otherwise fire this timer again; so act runs at most once.
    timer->stop();
    timer->deleteLater();
    act(*modal);
  });
  timer->start();
}

int WizardGuiTest::MongoCount(const std::string& collection) {
  // std::stoi throws when the script prints anything but a number.
  return std::stoi(test::PyMongo(
      mongoDatabase_, "print(db[" + test::ShellQuote(collection) + "].count_documents({}))"));
}

std::string WizardGuiTest::MongoFields(const std::string& collection) {
  // Example: a document with _id, album_id and album_title gives
  // "_id:ObjectId,album_id:int,album_title:str", the keys sorted so the text does not depend on
  // field order.
  return test::PyMongo(mongoDatabase_,
                       "d = db[" + test::ShellQuote(collection) +
                           "].find_one()\n"
                           "print(','.join(k + ':' + type(d[k]).__name__ for k in sorted(d)))");
}

std::string WizardGuiTest::WritePlainSession() const {
  // Written into the home folder, with CRLF lines and a leading empty line, and with no SourceDB
  // or TargetDB section; the batch-file dialog adds those, as the tests that use this file check.
  const std::string session = suite_.Home->path().toStdString() + "/plain.uld";
  std::ofstream out(session, std::ios::binary);
  out << "\r\n[Convert]\r\nConvertType=TableToMongoCollection\r\nSourceTable=genre\r\n"
         "Collection=genre_copy\r\n";
  return session;
}

// Tests.

void WizardGuiTest::tableWizardRunsSavesAndRunsFromTheCommandLine() {
  // The single-table wizard: Source, Target, Summary and Convert pages, checked step by step and
  // then from its saved session.
  StartWizard("actTableToCollection");
  QCOMPARE(CurrentCaption(), std::string("Source"));
  auto& steps = Control<TStepIndicator>(Page("OpenTableDlg"), "wimg1");
  QCOMPARE(steps.Steps().size(), 4u);
  QCOMPARE(steps.Current(), 0);
  // The first page has a Back button, kept hidden.
  QVERIFY(Control<QPushButton>(Page("OpenTableDlg"), "btnBack").isHidden());

  // No table: the page stays with its message.
  Click("OpenTableDlg", "btnNext");
  COMPARE_MESSAGES({"choice or input table name"});
  QCOMPARE(CurrentCaption(), std::string("Source"));

  auto& schema = Control<QComboBox>(Page("OpenTableDlg"), "cbbSourceSchema");
  QCOMPARE(schema.currentText(), QStringLiteral("public"));
  // Typing the table name fills the preview grid; it is polled because the preview is read from
  // the server.
  TypeInto(Control<QComboBox>(Page("OpenTableDlg"), "cbbSourceTable"), "album");
  TDataGrid& preview = Grid("OpenTableDlg", "grdData");
  QTRY_COMPARE_WITH_TIMEOUT(preview.Model().rowCount(), 10, Wait);
  QCOMPARE(preview.Model().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
           QStringLiteral("album_id"));
  // Column 0 of the tenth row reads "10" while column 1 is headed album_id, so the table's own
  // columns start at column 1.
  QCOMPARE(preview.Model().Cell(0, 9), QStringLiteral("10"));
  QCOMPARE(preview.Model().Cell(2, 0), QStringLiteral("For Those About To Rock We Salute You"));

  Click("OpenTableDlg", "btnNext");
  QCOMPARE(CurrentCaption(), std::string("Target"));
  QWidget& dest = Page("SetMongoCollectionDlg");
  // The collection name defaults to the table's name.
  QCOMPARE(Control<QComboBox>(dest, "cbbDestCollection").currentText(), QStringLiteral("album"));
  TDataGrid& fields = Grid("SetMongoCollectionDlg", "grdFields");
  // Column 1 holds the source names, column 2 the target names (initially the same), column 0 the
  // ticks as "1", and columns 3 and 4 are hidden.
  QCOMPARE(Texts(fields, 1), (QStringList{"album_id", "title", "artist_id"}));
  QCOMPARE(Texts(fields, 2), (QStringList{"album_id", "title", "artist_id"}));
  QCOMPARE(Texts(fields, 0), (QStringList{"1", "1", "1"}));
  QVERIFY(fields.isColumnHidden(3) && fields.isColumnHidden(4));
  // artist_id stays behind; title goes into a field typed with a slash.
  ToggleCheck(fields, 0, 2);
  EditCell(fields, 2, 1, "album/title");
  // The slash typed into the target name is stored as an underscore.
  QCOMPARE(fields.Model().Cell(2, 1), QStringLiteral("album_title"));
  ChooseByKeys(Control<QComboBox>(dest, "cbbLoadType"), QStringLiteral("Replace"));

  Click("SetMongoCollectionDlg", "btnNext");
  QCOMPARE(CurrentCaption(), std::string("Summary"));
  QWidget& summary = Page("SimpleSummaryDlg");
  const QString description = Control<QPlainTextEdit>(summary, "memSummary").toPlainText();
  QVERIFY2(description.contains(QStringLiteral("Table: public.album")), qPrintable(description));
  QVERIFY2(description.endsWith(QStringLiteral("To : Collection: album")), qPrintable(description));
  // The row-count spin is hidden while the rows to convert are "All".
  QVERIFY(Control<QSpinBox>(summary, "edtConvertRows").isHidden());
  TypeInto(Control<QSpinBox>(summary, "edtErrorsToAllow"), "3");
  auto& log = Control<TFileNameEdit>(summary, "edtLogFile");
  // The log edit is read-only, so only Browse changes it; the queued file answers the file dialog
  // that Browse opens.
  QVERIFY(log.Edit().isReadOnly());
  QVERIFY(log.Edit().text().endsWith(QStringLiteral(".log")));
  const std::string logFile = suite_.Home->path().toStdString() + "/album.log";
  dialogs_.Files.push_back(logFile);
  QTest::mouseClick(&log.Browse(), Qt::LeftButton);
  QCOMPARE(log.Edit().text(), Q(logFile));
  // The log file is created as soon as it is chosen.
  QVERIFY(FileExists(logFile));

  Click("SimpleSummaryDlg", "btnNext");
  QCOMPARE(CurrentCaption(), std::string("Convert"));
  WaitForRunEnd();
  const QString output = Control<QPlainTextEdit>(Page("OutputDlg"), "memOutput").toPlainText();
  QVERIFY2(output.startsWith(QStringLiteral("Converting...")), qPrintable(output));
  // The album table has 347 rows, so the output's total, the progress bar and the message below
  // all show 347.
  QVERIFY2(output.contains(QStringLiteral("Total Convert Records: 347")), qPrintable(output));
  QCOMPARE(Control<QProgressBar>(Page("OutputDlg"), "pbConvert").value(), 347);
  QVERIFY(Control<QLabel>(Page("OutputDlg"), "lblMessage").text().startsWith("347 records"));
  QCOMPARE(MongoCount("album"), 347);
  // artist_id, unticked, is absent, and title is stored under the typed name.
  COMPARE_TEXT(MongoFields("album"), std::string("_id:ObjectId,album_id:int,album_title:str"));
  QVERIFY(ReadFile(logFile).find("Total Convert Records: 347") != std::string::npos);
  // No dialog of the "error" kind was raised during the run.
  QVERIFY(dialogs_.Texts("error").empty());

  // Saved with a script: the logon sections go into the file, the script runs it.
  WhenModal(QStringLiteral("SessionSaveDlg"), [this](QWidget& dialog) {
    // The typed name "album session" becomes album_session, the space replaced as in the files
    // checked below.
    auto& edit = FindControl<TFileNameEdit>(dialog, QStringLiteral("edtSessionFile"));
    QTest::keyClicks(&edit.Edit(), QStringLiteral("album session"));
    // Armed inside the save dialog's act, before Save Batch is clicked, because that click opens
    // the batch-file dialog modally and returns only once it has closed.
    WhenModal(QStringLiteral("LogonBatchFileCreateDlg"), [](QWidget& batch) {
      QTest::mouseClick(&FindControl<QPushButton>(batch, QStringLiteral("btnOK")), Qt::LeftButton);
    });
    QTest::mouseClick(&FindControl<QPushButton>(dialog, QStringLiteral("btnSaveBatch")),
                      Qt::LeftButton);
  });
  Click("OutputDlg", "btnSaveSession");
  const std::string session = SessionFolder() + "album_session.uld";
  const std::string script = SessionFolder() + "album_session.sh";
  QTRY_VERIFY_WITH_TIMEOUT(FileExists(script), Wait);
  // The first message is still the one from the start of this test, since dialogs_ was not cleared
  // in between.
  COMPARE_MESSAGES(
      (std::vector<std::string>{"choice or input table name", "File " + script + " Created."}));
  // The written script is opened as a document once it is created.
  QCOMPARE(dialogs_.Texts("document"), std::vector<std::string>{script});

  const std::string text = ReadFile(session);
  const std::vector<std::string> convert = SectionLines(text, "Convert");
  // The [Convert] keys are checked in file order as well as by name.
  QCOMPARE(Keys(convert),
           (std::vector<std::string>{"ConvertType",     "SourceType",   "DestType",
                                     "SourceStoreType", "Columns",      "SelectedColumnNames",
                                     "MapColumns",      "SourceSchema", "ShowViews",
                                     "SourceTable",     "Collection",   "LoadType",
                                     "DestFields",      "NumericType",  "TextContentTyping",
                                     "LoadRowsType",    "LoadRows",     "SkipRows",
                                     "ErrorsToAllow",   "LogFile"}));
  COMPARE_TEXT(Value(convert, "ConvertType"), std::string("TableToMongoCollection"));
  // Columns and SelectedColumnNames list the ticked source columns, so artist_id, unticked, is
  // missing from both; DestFields lists their target names in the same order.
  COMPARE_TEXT(Value(convert, "Columns"), std::string("1|2"));
  COMPARE_TEXT(Value(convert, "SelectedColumnNames"), std::string("album_id|title"));
  COMPARE_TEXT(Value(convert, "MapColumns"), std::string("1"));
  COMPARE_TEXT(Value(convert, "SourceTable"), std::string("album"));
  COMPARE_TEXT(Value(convert, "LoadType"), std::string("Replace"));
  COMPARE_TEXT(Value(convert, "DestFields"), std::string("album_id|album_title"));
  COMPARE_TEXT(Value(convert, "LoadRowsType"), std::string("All"));
  COMPARE_TEXT(Value(convert, "ErrorsToAllow"), std::string("3"));
  COMPARE_TEXT(Value(convert, "LogFile"), logFile);
  // Saving with a script puts both logon sections into the session file.
  QVERIFY(!SectionLines(text, "SourceDB").empty());
  QVERIFY(!SectionLines(text, "TargetDB").empty());

  // The program runs it as saved: the same rows, replaced.
  const std::string cliLog = suite_.Home->path().toStdString() + "/cli.log";
  // An extra document is added first; Replace removes it, so the count returns to 347 rather than
  // 348.
  test::PyMongo(mongoDatabase_, "db.album.insert_one({'extra': 1})");
  test::RunShell("sh " + test::ShellQuote(script));
  QCOMPARE(MongoCount("album"), 347);
  COMPARE_TEXT(MongoFields("album"), std::string("_id:ObjectId,album_id:int,album_title:str"));
  // The script's run writes its log beside the session, named after it.
  QVERIFY(ReadFile(SessionFolder() + "album_session.log").find("Total Convert Records: 347") !=
          std::string::npos);

  // Saved and unchanged: closing asks nothing.
  dialogs_.Clear();
  // The session was saved and not changed since, so closing raises no question.
  Click("OutputDlg", "btnClose");
  // Busy turns false once the wizard has closed.
  QTRY_VERIFY_WITH_TIMEOUT(!Host().Busy(), Wait);
  QVERIFY(dialogs_.Texts("yesno").empty());
  // The recent list of the kind names the file.
  QVERIFY(ReadFile(suite_.Home->path().toStdString() + "/config/Vodrelle/user-store.reg")
              .find("album_session.uld") != std::string::npos);
}

void WizardGuiTest::savedSessionReopensAtItsSummaryWithItsOptions() {
  // A table session with a window of the rows, written by the wizard.
  StartWizard("actTableToCollection");
  // The genre table has 25 rows; the Target page is taken with its defaults.
  TypeInto(Control<QComboBox>(Page("OpenTableDlg"), "cbbSourceTable"), "genre");
  QTRY_COMPARE_WITH_TIMEOUT(Grid("OpenTableDlg", "grdData").Model().rowCount(), 10, Wait);
  Click("OpenTableDlg", "btnNext");
  Click("SetMongoCollectionDlg", "btnNext");
  QWidget& summary = Page("SimpleSummaryDlg");
  // Choosing "Part" shows both spins, hidden while "All" is chosen.
  ChooseByKeys(Control<QComboBox>(summary, "cbbConvertRows"), QStringLiteral("Part"));
  QVERIFY(!Control<QSpinBox>(summary, "edtConvertRows").isHidden());
  QVERIFY(!Control<QSpinBox>(summary, "edtSkipRows").isHidden());
  TypeInto(Control<QSpinBox>(summary, "edtConvertRows"), "7");
  TypeInto(Control<QSpinBox>(summary, "edtSkipRows"), "4");
  TypeInto(Control<QSpinBox>(summary, "edtErrorsToAllow"), "12");
  // Armed before the run; it fires at the first SessionSaveDlg shown, which the Save Session click
  // below opens.
  WhenModal(QStringLiteral("SessionSaveDlg"), [](QWidget& dialog) {
    auto& edit = FindControl<TFileNameEdit>(dialog, QStringLiteral("edtSessionFile"));
    QTest::keyClicks(&edit.Edit(), QStringLiteral("genre window"));
    QTest::mouseClick(&FindControl<QPushButton>(dialog, QStringLiteral("btnOK")), Qt::LeftButton);
  });
  Click("SimpleSummaryDlg", "btnNext");
  WaitForRunEnd();
  // Skip 4 and take 7: genres 1 to 4 are passed over and 5 through 11 are stored.
  QCOMPARE(MongoCount("genre"), 7);
  QCOMPARE(test::PyMongo(mongoDatabase_, "print(sorted(d['genre_id'] for d in db.genre.find()))"),
           std::string("[5, 6, 7, 8, 9, 10, 11]"));
  Click("OutputDlg", "btnSaveSession");
  const std::string file = SessionFolder() + "genre_window.uld";
  QTRY_VERIFY_WITH_TIMEOUT(FileExists(file), Wait);
  Click("OutputDlg", "btnClose");
  QTRY_VERIFY_WITH_TIMEOUT(!Host().Busy(), Wait);

  // "Open Session" of the kind: the file opens at its summary with the saved options.
  dialogs_.Files.push_back(file);
  // The queued file answers the open dialog, and the wizard opens directly at its summary page.
  form_->Action("actTableToCollectionSession").trigger();
  QTRY_VERIFY_WITH_TIMEOUT(Host().Wizard() && Frame().isVisible(), Wait);
  QCOMPARE(CurrentCaption(), std::string("Summary"));
  QWidget& reopened = Page("SimpleSummaryDlg");
  // All three spin values and the Part choice come back from the file.
  QCOMPARE(Control<QComboBox>(reopened, "cbbConvertRows").currentText(), QStringLiteral("Part"));
  QVERIFY(!Control<QSpinBox>(reopened, "edtConvertRows").isHidden());
  QCOMPARE(Control<QSpinBox>(reopened, "edtConvertRows").value(), 7);
  QCOMPARE(Control<QSpinBox>(reopened, "edtSkipRows").value(), 4);
  QCOMPARE(Control<QSpinBox>(reopened, "edtErrorsToAllow").value(), 12);
  QVERIFY(Control<QPlainTextEdit>(reopened, "memSummary")
              .toPlainText()
              .contains(QStringLiteral("Table: public.genre")));
  // Back shows the pages as saved.
  Click("SimpleSummaryDlg", "btnBack");
  // The earlier pages were filled from the file as well.
  QCOMPARE(Control<QComboBox>(Page("SetMongoCollectionDlg"), "cbbDestCollection").currentText(),
           QStringLiteral("genre"));
  Click("SetMongoCollectionDlg", "btnBack");
  QCOMPARE(Control<QComboBox>(Page("OpenTableDlg"), "cbbSourceTable").currentText(),
           QStringLiteral("genre"));
  // "All" hides the spins again and stores no row count.
  Click("OpenTableDlg", "btnNext");
  Click("SetMongoCollectionDlg", "btnNext");
  // The reopened summary page is the same widget as before, so the reference taken earlier is
  // still valid.
  ChooseByKeys(Control<QComboBox>(reopened, "cbbConvertRows"), QStringLiteral("All"));
  QVERIFY(Control<QSpinBox>(reopened, "edtConvertRows").isHidden());
  // A No is queued for a possible question; the check below shows that Cancel asks none.
  dialogs_.Answers = {false};
  QTest::mouseClick(&Control<QPushButton>(reopened, "btnCancel"), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(!Host().Busy(), Wait);
  // Cancel discards: nothing asked, the file unchanged.
  QVERIFY(dialogs_.Texts("yesno").empty());
  // Nothing was saved on Cancel, so the file still holds Part.
  COMPARE_TEXT(Value(SectionLines(ReadFile(file), "Convert"), "LoadRowsType"), std::string("Part"));
}

void WizardGuiTest::queryWizardReadsTheTypedQueryAndTakesPartOfTheRows() {
  StartWizard("actQueryToCollection");
  // Next with an empty query keeps the page and raises its message.
  Click("OpenQueryDlg", "btnNext");
  COMPARE_MESSAGES({"Please input query."});
  auto& sql = Control<QPlainTextEdit>(Page("OpenQueryDlg"), "edtSql");
  sql.setFocus();
  // The query is typed over two lines; the line break is stored in the session file as shown
  // below.
  QTest::keyClicks(&sql, QStringLiteral("select artist_id, upper(name) as loud"));
  QTest::keyClick(&sql, Qt::Key_Return);
  QTest::keyClicks(&sql, QStringLiteral("from artist where artist_id <= 30 order by 1;"));
  // Get Fields reads the query and fills the preview.
  Click("OpenQueryDlg", "btnGetFields");
  TDataGrid& preview = Grid("OpenQueryDlg", "grdData");
  QTRY_COMPARE_WITH_TIMEOUT(preview.Model().rowCount(), 10, Wait);
  QCOMPARE(preview.Model().Cell(2, 0), QStringLiteral("AC/DC"));
  // Edited again and not read: leaving the page reads it.
  QTest::keyClick(&sql, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(&sql, Qt::Key_Backspace);
  QTest::keyClicks(&sql, QStringLiteral(", 2;"));
  Click("OpenQueryDlg", "btnNext");
  QCOMPARE(CurrentCaption(), std::string("Target"));
  QWidget& dest = Page("SetMongoCollectionDlg");
  QCOMPARE(Texts(Grid("SetMongoCollectionDlg", "grdFields"), 1),
           (QStringList{"artist_id", "loud"}));
  // Typed into the editable collection box, replacing the default name.
  TypeInto(Control<QComboBox>(dest, "cbbDestCollection"), "loud_artists");
  Click("SetMongoCollectionDlg", "btnNext");
  QWidget& summary = Page("SimpleSummaryDlg");
  ChooseByKeys(Control<QComboBox>(summary, "cbbConvertRows"), QStringLiteral("Part"));
  TypeInto(Control<QSpinBox>(summary, "edtConvertRows"), "5");
  TypeInto(Control<QSpinBox>(summary, "edtSkipRows"), "2");
  Click("SimpleSummaryDlg", "btnNext");
  WaitForRunEnd();
  // The output text and the dialog record are the failure message.
  QVERIFY2(MongoCount("loud_artists") == 5, qPrintable(OutputText()));
  // Two rows skipped: the third artist comes first.
  COMPARE_TEXT(
      test::PyMongo(mongoDatabase_,
                    "print([d['loud'] for d in db.loud_artists.find().sort('artist_id')])"),
      std::string("['AEROSMITH', 'ALANIS MORISSETTE', 'ALICE IN CHAINS', "
                  "'ANTÔNIO CARLOS JOBIM', 'APOCALYPTICA']"));

  // The query wizard's sessions are saved with .ulq.
  const std::string file = SessionFolder() + "loud.ulq";
  SaveSessionFromOutput("OutputDlg", "loud", file);
  const std::vector<std::string> convert = SectionLines(ReadFile(file), "Convert");
  COMPARE_TEXT(Value(convert, "ConvertType"), std::string("QueryToMongoCollection"));
  // The line break of the typed query is stored as "{<br>}", and the text is the one changed after
  // Get Fields.
  COMPARE_TEXT(Value(convert, "Sql"), std::string("select artist_id, upper(name) as loud{<br>}from "
                                                  "artist where artist_id <= 30 order by 1, 2;"));
  COMPARE_TEXT(Value(convert, "LoadRowsType"), std::string("Part"));
  COMPARE_TEXT(Value(convert, "LoadRows"), std::string("5"));
  COMPARE_TEXT(Value(convert, "SkipRows"), std::string("2"));
  COMPARE_TEXT(Value(convert, "Collection"), std::string("loud_artists"));

  // Without logon sections the program takes the logon from its parameters.
  test::RunShell(
      test::ShellQuote(VOD_PROGRAM) + " " + test::ShellQuote("session=" + file) + " " +
      test::ShellQuote("logfile=" + suite_.Home->path().toStdString() + "/q.log") +
      " postgres_server=" + Env("VOD_TEST_PG_HOST") + " postgres_port=" + Env("VOD_TEST_PG_PORT") +
      " postgres_username=" + Env("VOD_TEST_PG_USER") + " postgres_password=" +
      test::ShellQuote(Env("VOD_TEST_PG_PASSWORD")) + " postgres_database=" + pgDatabase_ +
      " mongo_host=" + Env("VOD_TEST_MONGO_HOST") + " mongo_port=" + Env("VOD_TEST_MONGO_PORT") +
      " mongo_username=" + Env("VOD_TEST_MONGO_USER") + " mongo_authdb=admin mongo_password=" +
      test::ShellQuote(Env("VOD_TEST_MONGO_PASSWORD")) + " mongo_database=" + mongoDatabase_);
  // The session keeps its load settings, and the same five documents are added again: five from
  // the wizard plus five from the program make 10.
  QCOMPARE(MongoCount("loud_artists"), 10);
  Click("OutputDlg", "btnClose");
  QTRY_VERIFY_WITH_TIMEOUT(!Host().Busy(), Wait);
}

// Select None is looked up next to the grid, in its parent widget. Ticked names are collected in
// row order, so names must be listed in the grid's order for the comparison to hold.
void WizardGuiTest::TickOnly(TDataGrid& grid, const QStringList& names) {
  QTest::mouseClick(&Control<QPushButton>(*grid.parentWidget(), "btnSelectNone"), Qt::LeftButton);
  for (int row = 0; row < grid.Model().rowCount(); ++row)
    if (names.contains(grid.Model().Cell(1, row))) ToggleCheck(grid, 0, row);
  QStringList ticked;
  for (int row = 0; row < grid.Model().rowCount(); ++row)
    if (grid.Model().Cell(0, row) == QStringLiteral("1")) ticked << grid.Model().Cell(1, row);
  QCOMPARE(ticked, names);
}

void WizardGuiTest::tablesToCollectionsMapsItemsAndFields() {
  // The multi-table wizard with one collection per table: five steps, item map and per-item field
  // maps.
  StartWizard("actTablesToCollections");
  QCOMPARE(CurrentCaption(), std::string("Open Source"));
  auto& steps = Control<TStepIndicator>(Page("SelectSourceDBSchemaDlg"), "wimg1");
  QCOMPARE(steps.Steps().size(), 5u);
  // The first page of this wizard has no Back button at all.
  QVERIFY(!Page("SelectSourceDBSchemaDlg").findChild<QPushButton*>(QStringLiteral("btnBack")));
  TDataGrid& tables = Grid("SelectSourceDBSchemaDlg", "grdTableList");
  QVERIFY(Texts(tables, 1).contains(QStringLiteral("album")));
  // Every table is ticked when the page opens.
  QCOMPARE(Texts(tables, 0).count(QStringLiteral("1")), tables.Model().rowCount());
  TickOnly(tables, {"album", "artist", "genre"});
  Click("SelectSourceDBSchemaDlg", "btnNext");
  QCOMPARE(CurrentCaption(), std::string("Target"));
  QWidget& dest = Page("DestMongoCollectionListDlg");
  // Only artist is listed, the collection init creates in each test.
  QCOMPARE(Texts(Grid("DestMongoCollectionListDlg", "grdCollectionList"), 0),
           QStringList{"artist"});
  // Replace is chosen by default.
  QVERIFY(Control<QRadioButton>(dest, "rbReplace").isChecked());
  Click("DestMongoCollectionListDlg", "btnNext");
  QCOMPARE(CurrentCaption(), std::string("Map"));

  TDataGrid& items = Grid("ItemMapDlg", "grdTables");
  QCOMPARE(Texts(items, 1), (QStringList{"album", "artist", "genre"}));
  // artist maps to the existing collection, the other tables to new ones.
  QCOMPARE(Texts(items, 2), (QStringList{"To Be Created", "artist", "To Be Created"}));
  QVERIFY(items.isColumnHidden(0) && items.isColumnHidden(4) && items.isColumnHidden(5));
  // A table without a collection has no fields to map yet.
  PressCell(items, 3, 0);
  COMPARE_MESSAGES({"You need choice a destination item before config fields."});
  // The artist table keeps its id only.
  bool mapped = false;
  // Armed before the press, because the map dialog is modal and PressCell returns only once it has
  // closed; the checked names and pick list are stored in mapped, which is read after that.
  WhenModal(QStringLiteral("MapFieldsDlg"), [this, &mapped](QWidget& dialog) {
    auto& fields = FindControl<TDataGrid>(dialog, QStringLiteral("grdFields"));
    mapped = Texts(fields, 1) == QStringList{"artist_id", "name"} &&
             Texts(fields, 2) == QStringList{"artist_id", "name"} &&
             fields.Model().PickList(2) == QStringList{"artist_id", "name"};
    // Unticks name, so only artist_id is kept for the artist table.
    ToggleCheck(fields, 0, 1);
    QTest::mouseClick(&FindControl<QPushButton>(dialog, QStringLiteral("btnOK")), Qt::LeftButton);
  });
  PressCell(items, 3, 1);
  QVERIFY(mapped);

  Click("ItemMapDlg", "btnNext");
  QCOMPARE(CurrentCaption(), std::string("Summary"));
  Click("SimpleSummaryDlg", "btnNext");
  // This output page names its View button "View Last".
  QCOMPARE(Control<QPushButton>(Page("OutputAllDlg"), "btnView").text(),
           QStringLiteral("View Last"));
  // The item map shows the items' results; the output page has no empty item progress.
  QVERIFY(!Control<QProgressBar>(Page("OutputAllDlg"), "pbBatch")
               .parentWidget()
               ->isVisibleTo(&Page("OutputAllDlg")));
  WaitForRunEnd();
  // 347 albums, 275 artists and 25 genres make 647.
  QVERIFY2(OutputText().contains(QStringLiteral("Total Convert Records: 647")),
           qPrintable(OutputText()));
  QCOMPARE(MongoCount("album"), 347);
  // 275 and not 276: Replace removed the document init inserted.
  QCOMPARE(MongoCount("artist"), 275);
  QCOMPARE(MongoCount("genre"), 25);
  // Only the ticked artist_id is stored for artists.
  COMPARE_TEXT(MongoFields("artist"), std::string("_id:ObjectId,artist_id:int"));
  COMPARE_TEXT(MongoFields("album"),
               std::string("_id:ObjectId,album_id:int,artist_id:int,title:str"));
  // The results are in the item map's grid; the collections made show by their names.
  QVERIFY(!items.isColumnHidden(4) && !items.isColumnHidden(5));
  QCOMPARE(Texts(items, 4), (QStringList{"Success", "Success", "Success"}));
  QCOMPARE(Texts(items, 5), (QStringList{"347", "275", "25"}));
  // After the run, the rows that read "To Be Created" show the names of the collections made.
  QCOMPARE(Texts(items, 2), (QStringList{"album", "artist", "genre"}));

  // The multi-table wizard's sessions are saved with .ula.
  const std::string file = SessionFolder() + "three_tables.ula";
  SaveSessionFromOutput("OutputAllDlg", "three tables", file);
  const std::vector<std::string> convert = SectionLines(ReadFile(file), "Convert");
  COMPARE_TEXT(Value(convert, "ConvertType"), std::string("TableSetToMongoCollectionSet"));
  COMPARE_TEXT(Value(convert, "SelectedItems"), std::string("album,artist,genre"));
  COMPARE_TEXT(Value(convert, "LoadType"), std::string("Replace"));
  // One entry per selected item, in order, joined by "|".
  COMPARE_TEXT(Value(convert, "CollectionMaps"),
               std::string("-1;album;album|-1;artist;artist|-1;genre;genre"));
  const std::string maps = Value(convert, "FieldsMaps");
  // Checks the entry written for the artist table, where name was unticked.
  QVERIFY2(maps.find("artist=-1;artist_id;artist_id;;0|0;name;;;0") != std::string::npos,
           maps.c_str());

  // The program runs the saved file: the same documents again (Replace).
  test::PyMongo(mongoDatabase_, "db.artist.insert_one({'stale': 1})");
  test::RunShell(
      test::ShellQuote(VOD_PROGRAM) + " " + test::ShellQuote("session=" + file) + " " +
      test::ShellQuote("logfile=" + suite_.Home->path().toStdString() + "/a.log") +
      " postgres_server=" + Env("VOD_TEST_PG_HOST") + " postgres_port=" + Env("VOD_TEST_PG_PORT") +
      " postgres_username=" + Env("VOD_TEST_PG_USER") + " postgres_password=" +
      test::ShellQuote(Env("VOD_TEST_PG_PASSWORD")) + " postgres_database=" + pgDatabase_ +
      " mongo_host=" + Env("VOD_TEST_MONGO_HOST") + " mongo_port=" + Env("VOD_TEST_MONGO_PORT") +
      " mongo_username=" + Env("VOD_TEST_MONGO_USER") + " mongo_authdb=admin mongo_password=" +
      test::ShellQuote(Env("VOD_TEST_MONGO_PASSWORD")) + " mongo_database=" + mongoDatabase_);
  QCOMPARE(MongoCount("artist"), 275);
  COMPARE_TEXT(MongoFields("artist"), std::string("_id:ObjectId,artist_id:int"));
  QCOMPARE(MongoCount("album"), 347);
  Click("OutputAllDlg", "btnClose");
  QTRY_VERIFY_WITH_TIMEOUT(!Host().Busy(), Wait);
}

void WizardGuiTest::similarTablesGoIntoOneCollection() {
  // The wizard that converts several similar tables into one collection: four steps.
  StartWizard("actTablesToCollection");
  QCOMPARE(Control<TStepIndicator>(Page("SelectSourceDBSchemaDlg"), "wimg1").Steps().size(), 4u);
  TickOnly(Grid("SelectSourceDBSchemaDlg", "grdTableList"), {"orders_2023", "orders_2024"});
  Click("SelectSourceDBSchemaDlg", "btnNext");
  QWidget& dest = Page("SetMongoCollectionDlg");
  // The collection name defaults to the first ticked table.
  QCOMPARE(Control<QComboBox>(dest, "cbbDestCollection").currentText(),
           QStringLiteral("orders_2023"));
  QCOMPARE(Texts(Grid("SetMongoCollectionDlg", "grdFields"), 1),
           (QStringList{"id", "item", "price"}));
  TypeInto(Control<QComboBox>(dest, "cbbDestCollection"), "orders");
  // Typing another collection name keeps the field targets.
  QCOMPARE(Texts(Grid("SetMongoCollectionDlg", "grdFields"), 2),
           (QStringList{"id", "item", "price"}));
  Click("SetMongoCollectionDlg", "btnNext");
  QVERIFY(Control<QPlainTextEdit>(Page("SimpleSummaryDlg"), "memSummary")
              .toPlainText()
              .endsWith(QStringLiteral("To : Collection: orders")));
  Click("SimpleSummaryDlg", "btnNext");
  WaitForRunEnd();
  // 40 rows from orders_2023 plus 60 from orders_2024 make 100, and the numeric price becomes a
  // float.
  QCOMPARE(MongoCount("orders"), 100);
  COMPARE_TEXT(MongoFields("orders"), std::string("_id:ObjectId,id:int,item:str,price:float"));
  QWidget& output = Page("OutputAllDlg");
  // Two tables give the batch bar the value 2; on this wizard's output page the bar is visible.
  QCOMPARE(Control<QProgressBar>(output, "pbBatch").value(), 2);
  QVERIFY(Control<QProgressBar>(output, "pbBatch").isVisibleTo(&output));
  QVERIFY2(OutputText().contains(QStringLiteral("Succeeded 2 tables")), qPrintable(OutputText()));

  // This wizard's sessions are saved with .uls.
  const std::string file = SessionFolder() + "orders.uls";
  SaveSessionFromOutput("OutputAllDlg", "orders", file);
  const std::vector<std::string> convert = SectionLines(ReadFile(file), "Convert");
  COMPARE_TEXT(Value(convert, "ConvertType"), std::string("TableSetToMongoCollection"));
  COMPARE_TEXT(Value(convert, "SelectedItems"), std::string("orders_2023,orders_2024"));
  COMPARE_TEXT(Value(convert, "Collection"), std::string("orders"));
  Click("OutputAllDlg", "btnClose");
  QTRY_VERIFY_WITH_TIMEOUT(!Host().Busy(), Wait);

  // Opened again, at its summary, and run again (Append).
  dialogs_.Files.push_back(file);
  form_->Action("actTablesToCollectionSession").trigger();
  QTRY_VERIFY_WITH_TIMEOUT(Host().Wizard() && Frame().isVisible(), Wait);
  QCOMPARE(CurrentCaption(), std::string("Summary"));
  Click("SimpleSummaryDlg", "btnNext");
  WaitForRunEnd();
  // Run again from the reopened session, the same 100 rows are added: 200 in all.
  QCOMPARE(MongoCount("orders"), 200);
  // A No is queued for a question on closing, should one come.
  dialogs_.Answers = {false};
  Click("OutputAllDlg", "btnClose");
  QTRY_VERIFY_WITH_TIMEOUT(!Host().Busy(), Wait);
}

void WizardGuiTest::pagesKeepTheirPageWithTheirMessages() {
  StartWizard("actTablesToCollection");
  // Unticking every table leaves nothing to convert, so Next keeps the page with its message.
  QTest::mouseClick(&Control<QPushButton>(Page("SelectSourceDBSchemaDlg"), "btnSelectNone"),
                    Qt::LeftButton);
  Click("SelectSourceDBSchemaDlg", "btnNext");
  COMPARE_MESSAGES({"Please select items."});
  QCOMPARE(CurrentCaption(), std::string("Open Source"));
  Click("SelectSourceDBSchemaDlg", "btnCancel");
  QTRY_VERIFY_WITH_TIMEOUT(!Host().Busy(), Wait);

  dialogs_.Clear();
  StartWizard("actTableToCollection");
  // An unknown table is reported on Next, and the page stays.
  TypeInto(Control<QComboBox>(Page("OpenTableDlg"), "cbbSourceTable"), "no_such_table");
  Click("OpenTableDlg", "btnNext");
  TypeInto(Control<QComboBox>(Page("OpenTableDlg"), "cbbSourceTable"), "album");
  Click("OpenTableDlg", "btnNext");
  QCOMPARE(CurrentCaption(), std::string("Target"));
  QWidget& dest = Page("SetMongoCollectionDlg");
  TDataGrid& fields = Grid("SetMongoCollectionDlg", "grdFields");
  // An empty collection name is reported; then with a name but no ticked fields, the missing
  // fields are reported.
  Control<QComboBox>(dest, "cbbDestCollection").lineEdit()->clear();
  Click("SetMongoCollectionDlg", "btnNext");
  TypeInto(Control<QComboBox>(dest, "cbbDestCollection"), "checked");
  QTest::mouseClick(&Control<QPushButton>(dest, "btnSelectNone"), Qt::LeftButton);
  Click("SetMongoCollectionDlg", "btnNext");
  QTest::mouseClick(&Control<QPushButton>(dest, "btnSelectAll"), Qt::LeftButton);
  // Row index 2 given the target of row 0 is reported as field #3 against field #1, the numbers
  // counting from 1, and the grid's current row moves to the row reported.
  EditCell(fields, 2, 2, "album_id");
  Click("SetMongoCollectionDlg", "btnNext");
  QCOMPARE(fields.currentIndex().row(), 2);
  // Emptying the target of row index 1 is reported as field #2, and the current row moves there.
  EditCell(fields, 2, 1, "");
  Click("SetMongoCollectionDlg", "btnNext");
  QCOMPARE(fields.currentIndex().row(), 1);
  COMPARE_MESSAGES((std::vector<std::string>{
      "Source DB Table: \"no_such_table\" not exists.", "Input collection name",
      "please select table fields.", "field #3 should not same as field #1 please change it.",
      "please config field #2"}));
  QCOMPARE(CurrentCaption(), std::string("Target"));
  // Distinct, non-empty targets let the page go on to the summary.
  EditCell(fields, 2, 1, "title");
  EditCell(fields, 2, 2, "artist_id");
  Click("SetMongoCollectionDlg", "btnNext");
  QCOMPARE(CurrentCaption(), std::string("Summary"));

  // A log file that cannot be made is refused and the edit emptied.
  dialogs_.Clear();
  auto& log = Control<TFileNameEdit>(Page("SimpleSummaryDlg"), "edtLogFile");
  // A path under /proc cannot be created; the message carries the system's error text.
  dialogs_.Files.push_back(std::string("/proc/no-such-folder/x.log"));
  QTest::mouseClick(&log.Browse(), Qt::LeftButton);
  COMPARE_MESSAGES(
      {"Can not create log file \"/proc/no-such-folder/x.log\": No such file or "
       "directory, please select another file."});
  QVERIFY(log.Edit().text().isEmpty());
  // Cancel on any page ends the wizard, asking nothing.
  Click("SimpleSummaryDlg", "btnBack");
  Click("SetMongoCollectionDlg", "btnCancel");
  QTRY_VERIFY_WITH_TIMEOUT(!Host().Busy(), Wait);
  QVERIFY(dialogs_.Texts("yesno").empty());
  // Cancelling before the run wrote nothing into the "checked" collection.
  QCOMPARE(MongoCount("checked"), 0);
}

void WizardGuiTest::stopEndsALongRunAndClosingWaitsForIt() {
  StartWizard("actTableToCollection");
  // big_rows with all defaults: 400000 rows, long enough to stop partway.
  TypeInto(Control<QComboBox>(Page("OpenTableDlg"), "cbbSourceTable"), "big_rows");
  Click("OpenTableDlg", "btnNext");
  Click("SetMongoCollectionDlg", "btnNext");
  Click("SimpleSummaryDlg", "btnNext");
  QWidget& output = Page("OutputDlg");
  auto& bar = Control<QProgressBar>(output, "pbConvert");
  // A position above zero shows the run is under way; the bar's maximum is the table's row count.
  QTRY_VERIFY_WITH_TIMEOUT(bar.value() > 0, Wait);
  QCOMPARE(bar.maximum(), 400000);
  // While it runs only Stop works, and the window does not close.
  for (const char* name : {"btnBack", "btnClose", "btnSaveSession", "btnView"})
    QVERIFY2(!Control<QPushButton>(output, name).isEnabled(), name);
  // Closing the frame during a run is refused: the window stays and the run goes on.
  Frame().close();
  QVERIFY(Frame().isVisible());
  QVERIFY(Wizard().Running());
  Click("OutputDlg", "btnStop");
  // Stop ends the run before the click returns, so the output and the buttons are checked at once.
  QVERIFY(Control<QPlainTextEdit>(output, "memOutput").toPlainText().contains("Stopped"));
  QVERIFY(Control<QPushButton>(output, "btnClose").isEnabled());
  QVERIFY(!Control<QPushButton>(output, "btnStop").isEnabled());
  // Close during the last row: the wizard closes once the run has ended (after the question).
  dialogs_.Answers = {false};
  Click("OutputDlg", "btnClose");
  QTRY_VERIFY_WITH_TIMEOUT(!Host().Busy(), Wait);
  QCOMPARE(dialogs_.Texts("yesno").size(), 1u);
  QVERIFY(dialogs_.Texts("yesno")[0].rfind("Save changed session now?", 0) == 0);
  const int stored = MongoCount("big_rows");
  // The stopped run stored some rows, but not all 400000.
  QVERIFY2(stored > 0 && stored < 400000, std::to_string(stored).c_str());
}

void WizardGuiTest::viewShowsTheCollectionThroughTheQueryWindowHook() {
  // Without a query window "View" says so.
  SetMongoQueryViewer(nullptr);
  StartWizard("actTableToCollection");
  auto& view = Control<QPushButton>(Page("OutputDlg"), "btnView");
  QVERIFY(!view.isEnabled());
  QCOMPARE(view.toolTip(), QString::fromLatin1(NotAvailableYetText));
  Click("OpenTableDlg", "btnCancel");
  QTRY_VERIFY_WITH_TIMEOUT(!Host().Busy(), Wait);

  std::vector<std::string> shown;
  // The hook records the query text it is given instead of opening a window.
  SetMongoQueryViewer([&shown](const std::string& text) { shown.push_back(text); });
  StartWizard("actTableToCollection");
  TypeInto(Control<QComboBox>(Page("OpenTableDlg"), "cbbSourceTable"), "media_type");
  Click("OpenTableDlg", "btnNext");
  Click("SetMongoCollectionDlg", "btnNext");
  Click("SimpleSummaryDlg", "btnNext");
  WaitForRunEnd();
  Click("OutputDlg", "btnView");
  // The text passed is the find query on the converted collection.
  QCOMPARE(shown, std::vector<std::string>{"db.media_type.find()"});
  dialogs_.Answers = {false};
  Click("OutputDlg", "btnClose");
  QTRY_VERIFY_WITH_TIMEOUT(!Host().Busy(), Wait);
}

void WizardGuiTest::viewOpensTheQueryWindowOnTheConvertedCollection() {
  // The main window's own viewer: the query window, modal, with the documents just stored.
  StartWizard("actTableToCollection");
  TypeInto(Control<QComboBox>(Page("OpenTableDlg"), "cbbSourceTable"), "media_type");
  Click("OpenTableDlg", "btnNext");
  Click("SetMongoCollectionDlg", "btnNext");
  Click("SimpleSummaryDlg", "btnNext");
  WaitForRunEnd();
  QString query;
  QString result;
  bool modal = false;
  // Queued before the click, so it runs inside the query window's modal loop, which the View click
  // opens and waits on.
  QTimer::singleShot(0, this, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    QVERIFY(dialog);
    // Closed also when a check fails: the viewer returns then.
    [&] {
      modal = dialog->isModal();
      auto* editor = dialog->findChild<QsciScintilla*>(QStringLiteral("edtQuery"));
      auto* memo = dialog->findChild<QsciScintilla*>(QStringLiteral("memJson"));
      QVERIFY(editor && memo);
      // The result pane is filled after the window appears, so it is polled.
      QTRY_VERIFY_WITH_TIMEOUT(memo->text().contains(QStringLiteral("MPEG audio file")), Wait);
      query = editor->text();
      result = memo->text();
    }();
    dialog->close();
  });
  Click("OutputDlg", "btnView");
  // modal, query and result were set inside the dialog's loop, which has ended by now.
  QVERIFY(modal);
  QCOMPARE(query.trimmed(), QStringLiteral("db.media_type.find()"));
  QVERIFY2(result.contains(QStringLiteral("\"media_type_id\": 1")), qPrintable(result));
  dialogs_.Answers = {false};
  Click("OutputDlg", "btnClose");
  QTRY_VERIFY_WITH_TIMEOUT(!Host().Busy(), Wait);
}

void WizardGuiTest::createBatchFileFromTheMainWindow() {
  // Without task windows the button says it is not there.
  SetTaskScheduleStarter(nullptr);
  // A session without logon sections, in the home folder.
  const std::string session = WritePlainSession();
  bool checked = false;
  // Armed before the action, because the batch-file dialog is modal and trigger returns only once
  // it has closed.
  WhenModal(QStringLiteral("LogonBatchFileCreateDlg"), [this, &checked, session](QWidget& dialog) {
    const QString source =
        FindControl<QLabel>(dialog, QStringLiteral("lblSourceDBOptionString")).text();
    // The source logon shows its password masked and never in plain text; the schedule button is
    // disabled without a starter.
    checked = FindControl<QLabel>(dialog, QStringLiteral("lblSourceDBType"))
                  .text()
                  .endsWith(QStringLiteral(" (Source DB)")) &&
              source.contains(QStringLiteral("******")) &&
              !source.contains(Q(Env("VOD_TEST_PG_PASSWORD"))) &&
              !FindControl<QPushButton>(dialog, QStringLiteral("btnScheduleTask")).isEnabled();
    auto& ok = FindControl<QPushButton>(dialog, QStringLiteral("btnOK"));
    // OK with no session file raises the message checked below; then Browse takes the queued
    // session and OK writes the script.
    QTest::mouseClick(&ok, Qt::LeftButton);
    dialogs_.Files.push_back(session);
    QTest::mouseClick(
        &FindControl<TFileNameEdit>(dialog, QStringLiteral("edtSessionFile")).Browse(),
        Qt::LeftButton);
    QTest::mouseClick(&ok, Qt::LeftButton);
  });
  QVERIFY(form_->Action("actCreateBatchFile").isEnabled());
  form_->Action("actCreateBatchFile").trigger();
  QVERIFY(checked);
  // The script is written beside the session, named after it.
  const std::string script = suite_.Home->path().toStdString() + "/plain.sh";
  COMPARE_MESSAGES((
      std::vector<std::string>{"Please enter sessoin file name.", "File " + script + " Created."}));
  const std::string text = ReadFile(session);
  // The dialog adds both logon sections to the session file.
  QVERIFY(!SectionLines(text, "SourceDB").empty() && !SectionLines(text, "TargetDB").empty());
  test::RunShell("sh " + test::ShellQuote(script));
  // The script copies the 25 genres into genre_copy.
  QCOMPARE(MongoCount("genre_copy"), 25);
}

void WizardGuiTest::createAndScheduleTaskOpensTheTaskWizardOnTheScript() {
  const std::string session = WritePlainSession();
  const std::string script = suite_.Home->path().toStdString() + "/plain.sh";
  // What the task windows get: the window they open over and the script, once it is written.
  struct TCall {
    QString Parent;
    std::string Script;
    bool Written = false;
  };
  std::vector<TCall> calls;
  // Records the parent window's name, the script path, and whether the script already existed when
  // the starter was called.
  SetTaskScheduleStarter([&calls](QWidget* parent, const std::string& file) {
    calls.push_back({parent ? parent->objectName() : QString(), file, FileExists(file)});
  });
  bool enabled = false;
  WhenModal(QStringLiteral("LogonBatchFileCreateDlg"), [this, &enabled, session](QWidget& dialog) {
    auto& schedule = FindControl<QPushButton>(dialog, QStringLiteral("btnScheduleTask"));
    enabled = schedule.isEnabled();
    // Nothing is written, and no task started, while the dialog is not filled in.
    QTest::mouseClick(&schedule, Qt::LeftButton);
    dialogs_.Files.push_back(session);
    QTest::mouseClick(
        &FindControl<TFileNameEdit>(dialog, QStringLiteral("edtSessionFile")).Browse(),
        Qt::LeftButton);
    QTest::mouseClick(&schedule, Qt::LeftButton);
  });
  form_->Action("actCreateBatchFile").trigger();
  QVERIFY(enabled);
  // Only the second press, with a session chosen, reaches the starter.
  QCOMPARE(calls.size(), std::size_t{1});
  QCOMPARE(calls[0].Parent, QStringLiteral("LogonBatchFileCreateDlg"));
  QCOMPARE(calls[0].Script, script);
  // The script is written before the task windows are started.
  QVERIFY(calls[0].Written);
  // No "Created." message and no editor: the task wizard takes over.
  COMPARE_MESSAGES((std::vector<std::string>{"Please enter sessoin file name."}));
  QVERIFY(dialogs_.Texts("document").empty());
  QVERIFY(!SectionLines(ReadFile(session), "SourceDB").empty());
  // The batch-file dialog has closed after scheduling.
  QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void WizardGuiTest::createAndScheduleTaskWithTheTaskWindows() {
  // The task windows read the throw-away crontab of the task tests, never the tester's own.
  ::setenv("VOD_CRONTAB", VOD_CRONTAB_STAND_IN, 1);
  const std::string session = WritePlainSession();
  const std::string script = suite_.Home->path().toStdString() + "/plain.sh";
  QString application;
  bool listShown = false;
  // Three watchers are armed in a chain: each is set before the click that opens the next modal
  // dialog, because that click returns only once the dialog has closed.
  WhenModal(QStringLiteral("LogonBatchFileCreateDlg"), [this, session, &application,
                                                        &listShown](QWidget& dialog) {
    dialogs_.Files.push_back(session);
    QTest::mouseClick(
        &FindControl<TFileNameEdit>(dialog, QStringLiteral("edtSessionFile")).Browse(),
        Qt::LeftButton);
    // The task wizard comes over the batch-file dialog with the script; cancelled, the list
    // follows.
    WhenModal(QStringLiteral("NewTaskWizard"), [this, &application, &listShown](QWidget& wizard) {
      // The new-task wizard is opened with the written script as its application.
      application = FindControl<QLineEdit>(wizard, QStringLiteral("edtApplicationName")).text();
      WhenModal(QStringLiteral("TaskListForm"), [&listShown](QWidget& list) {
        listShown = true;
        // Rejecting the task list ends the last modal loop, so the chain unwinds back to trigger.
        qobject_cast<QDialog*>(&list)->reject();
      });
      QTest::mouseClick(&FindControl<QPushButton>(wizard, QStringLiteral("btnCancel")),
                        Qt::LeftButton);
    });
    QTest::mouseClick(&FindControl<QPushButton>(dialog, QStringLiteral("btnScheduleTask")),
                      Qt::LeftButton);
  });
  // Returns only after the batch-file dialog and the task windows have all closed.
  form_->Action("actCreateBatchFile").trigger();
  ::unsetenv("VOD_CRONTAB");
  // application was set inside the nested dialogs, which have ended by now.
  QCOMPARE(application, Q(script));
  QVERIFY(listShown);
  QVERIFY(FileExists(script));
  QVERIFY(QApplication::activeModalWidget() == nullptr);
}

}  // namespace vod

// Hands the test object's factory to the suite runner, which passes on argc and argv.
int main(int argc, char** argv) {
  return vod::test::RunQtTestSuite(argc, argv,
                                   [] { return std::make_unique<vod::WizardGuiTest>(); });
}

#include "WizardGuiTest.moc"

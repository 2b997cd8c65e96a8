// The SQL window, the MongoDB query window and the create-table dialog, opened from the main
// window as a user does, against the real PostgreSQL (Chinook) and FerretDB; psql and pymongo
// check what happened in the databases.
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "app/Brannoc.h"
#include "app/base/AppSettings.h"
#include "app/base/Log.h"
#include "gui/FormLookup.h"
#include "gui/GuiApplication.h"
#include "gui/ObjectTreeModel.h"
#include "gui/control/DialogFactory.h"
#include "gui/control/JobRunner.h"
#include "mainwindow/BrannocLogonForm.h"
#include "mainwindow/MDIPager.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/ObjectViews.h"
#include "mainwindow/control/MainFormController.h"
#include "mainwindow/control/MongoLogonController.h"
#include "mainwindow/control/PostgresLogonController.h"
#include "mainwindow/tools/CodeEditor.h"
#include "mainwindow/tools/CreateTableDlg.h"
#include "mainwindow/tools/DatabaseTools.h"
#include "mainwindow/tools/MongoQueryForm.h"
#include "mainwindow/tools/PanDBGrid.h"
#include "mainwindow/tools/SqlForm.h"
#include "mainwindow/tools/SqlMessageForm.h"
#include "mainwindow/tools/TextViewerForm.h"
#include "mainwindow/tools/control/CreateTableController.h"
#include "mainwindow/tools/control/MongoQueryFormController.h"
#include "mainwindow/tools/control/SqlFormController.h"
#include "mainwindow/tools/control/SqlResultSet.h"
#include "mongo/MongoLogon.h"
#include "mongo/MongoObjectFactory.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "support/FrontEndSuite.h"
#include "support/IndependentClients.h"
#include "support/QtTestMain.h"
#include "support/ScriptedDialogs.h"

namespace vod {

using test::TScriptedDialogs;

namespace {

// The timeout in milliseconds for every QTRY wait on the servers or the event loop.
constexpr int Wait = 30000;

// Converts from UTF-8, the way the expected texts are compared with Qt strings.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

std::string Env(const char* name) {
  return test::ServerEnv(name);
}

}  // namespace

// Qt test object: each slot opens a tool from the main window after init has logged on to both
// servers, and checks the outcome in the widgets and, through psql or pymongo, in the databases.
class ToolsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();

  void theToolsActionsAreAvailable();
  void viewTableDataFetchesRowsAsTheGridScrolls();
  void copyPasteAndPostReachTheTable();
  void longValuesOpenTheTextViewer();
  void scriptsShowTheirCountsAndErrors();
  void closingTheWindowDuringAQueryCancelsIt();
  void openSqlFileAndSave();
  void queryWindowShowsACollectionAndFetchesMore();
  void queryWindowForTheWizardIsModal();
  void createTableDialogCreatesTheTable();
  void viewTableStructIsReadOnly();

 private:
  void LogOn();
  TSqlForm* ActiveSqlForm() const;
  TMongoQueryForm* ActiveQueryForm() const;
  void SelectSource(const char* table);
  void SelectTarget(const char* collection);
  TCreateTableDlg* CreateDialog() const;

  // Owns the servers, the test databases and the home folder for the whole run.
  test::TFrontEndSuite suite_;
  TVodrelle* app_ = nullptr;
  // Scripted answers for file and message dialogs. Tests set Files before an action and read shown
  // texts back by kind.
  TScriptedDialogs dialogs_;
  std::unique_ptr<TMainForm> form_;
  std::string pgDatabase_;
  std::string mongoDatabase_;
};

// The extra table and the two collections are created once for all tests. blobs holds a two-line
// text and a two-byte bytea for the text viewer. albums holds 30 documents and many holds 150,
// sizes the query tests count on.
void ToolsWindowTest::initTestCase() {
  suite_.Start(dialogs_, "vod_tools");
  app_ = suite_.App.get();
  pgDatabase_ = suite_.PgDatabase;
  mongoDatabase_ = suite_.MongoDatabase;
  test::PsqlScript(pgDatabase_,
                   "CREATE TABLE public.blobs (id int primary key, memo text, data bytea);\n"
                   "INSERT INTO public.blobs VALUES (1, E'first line\\nsecond line', "
                   "'\\x0aff'::bytea);\n");
  test::PyMongo(mongoDatabase_,
                "db.albums.insert_many([{'_id': i, 'title': 'Album %d' % i} for i in range(30)])\n"
                "db.many.insert_many([{'_id': i} for i in range(150)])");
}

void ToolsWindowTest::cleanupTestCase() {
  suite_.Finish();
}

// Each test gets a fresh home, a new main form with its tools installed, and a completed log on.
void ToolsWindowTest::init() {
  QVERIFY(suite_.EnterFreshHome(dialogs_, false));
  form_ = std::make_unique<TMainForm>(*app_, dialogs_);
  form_->InstallTools();
  form_->show();
  LogOn();
}

// Destroys the form, closes the logs, drops both connections and releases the home, so the next
// init starts unconnected and finds the logon dialog again.
void ToolsWindowTest::cleanup() {
  form_.reset();
  app_->CloseLogs();
  app_->DBObjectFactory->GetLogon().Disconnect();
  app_->MongoObjectFactory->GetLogon().Logoff();
  suite_.Home.reset();
}

// Fills the source and target logon fields from the environment and waits for each connection.
// Only then does it click Connect on the dialog. It returns once both trees list the objects that
// the tests select.
void ToolsWindowTest::LogOn() {
  TMainFormController& c = form_->Controller();
  QTRY_VERIFY_WITH_TIMEOUT(form_->LogonDialog().isVisible(), Wait);
  TPostgresLogonFields& source = c.SourceLogon().Fields;
  source.Server = Env("VOD_TEST_PG_HOST");
  source.Port = std::stoi(Env("VOD_TEST_PG_PORT"));
  source.Username = Env("VOD_TEST_PG_USER");
  source.Password = Env("VOD_TEST_PG_PASSWORD");
  source.Database = pgDatabase_;
  c.SourceLogon().Connect();
  QTRY_VERIFY_WITH_TIMEOUT(c.SourceLogon().Connected(), Wait);
  TMongoLogonFields& target = c.TargetLogon().Fields;
  target.Server = Env("VOD_TEST_MONGO_HOST");
  target.Port = std::stoi(Env("VOD_TEST_MONGO_PORT"));
  target.Username = Env("VOD_TEST_MONGO_USER");
  target.Password = Env("VOD_TEST_MONGO_PASSWORD");
  target.AuthDatabase = "admin";
  target.Database = mongoDatabase_;
  c.TargetLogon().Connect();
  QTRY_VERIFY_WITH_TIMEOUT(c.TargetLogon().Connected(), Wait);
  QTest::mouseClick(&FindControl<QPushButton>(form_->LogonDialog(), QStringLiteral("btConnect")),
                    Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(c.LoggedOn(), Wait);
  QTRY_VERIFY_WITH_TIMEOUT(form_->SourceView().Model().ItemIndex(0, "track").isValid(), Wait);
  QTRY_VERIFY_WITH_TIMEOUT(form_->TargetView().Model().ItemIndex(0, "albums").isValid(), Wait);
}

// Returns null when no window is open or the active one is not an SQL window, so waits can poll
// it.
TSqlForm* ToolsWindowTest::ActiveSqlForm() const {
  return qobject_cast<TSqlForm*>(form_->Pager().ActiveChild());
}

TMongoQueryForm* ToolsWindowTest::ActiveQueryForm() const {
  return qobject_cast<TMongoQueryForm*>(form_->Pager().ActiveChild());
}

// Waits for the item, selects it, then waits until the view-data action is enabled, which shows
// the selection has reached the actions.
void ToolsWindowTest::SelectSource(const char* table) {
  TDBObjectView& view = form_->SourceView();
  QTRY_VERIFY_WITH_TIMEOUT(view.Model().ItemIndex(0, table).isValid(), Wait);
  view.Tree().setCurrentIndex(view.Model().ItemIndex(0, table));
  QTRY_VERIFY_WITH_TIMEOUT(form_->Action("actViewTableData").isEnabled(), Wait);
}

void ToolsWindowTest::SelectTarget(const char* collection) {
  TMongoObjectView& view = form_->TargetView();
  view.Tree().setCurrentIndex(view.Model().ItemIndex(0, collection));
  QTRY_VERIFY_WITH_TIMEOUT(form_->Action("actViewCollection").isEnabled(), Wait);
}

// Null when no dialog exists, which the view-struct test uses to see that closing destroyed it.
TCreateTableDlg* ToolsWindowTest::CreateDialog() const {
  return form_->findChild<TCreateTableDlg*>();
}

void ToolsWindowTest::theToolsActionsAreAvailable() {
  // Their hints, not "Not available yet"; enabled once what they work on is chosen.
  SelectSource("track");
  SelectTarget("albums");
  // Every tool action must be enabled. Its hint must differ from the "not available" text, and its
  // tooltip must equal its status tip.
  for (const char* name :
       {"actOpenSql", "actViewTableData", "actQueryTarget", "actViewCollectionData",
        "actViewCollection", "actCreateTable", "actViewTableStruct"}) {
    QAction& action = form_->Action(name);
    QVERIFY2(action.isEnabled(), name);
    QVERIFY2(action.toolTip() != QString::fromLatin1(NotAvailableYetText), name);
    QCOMPARE(action.toolTip(), action.statusTip());
  }
  QToolButton& query = FindControl<QToolButton>(*form_, QStringLiteral("btnQuery"));
  QVERIFY(query.isEnabled());
  QVERIFY(query.toolTip() != QString::fromLatin1(NotAvailableYetText));
}

// Opening track shows its select statement in the editor, the window title and the tab. Only the
// first block of 200 rows is fetched, while the status counts all 3503.
void ToolsWindowTest::viewTableDataFetchesRowsAsTheGridScrolls() {
  SelectSource("track");
  form_->Action("actViewTableData").trigger();
  QTRY_VERIFY_WITH_TIMEOUT(ActiveSqlForm(), Wait);
  TSqlForm& sql = *ActiveSqlForm();
  QCOMPARE(sql.windowTitle(),
           QStringLiteral("Source PostgreSQL: select * from \"public\".\"track\""));
  QCOMPARE(form_->Pager().Tabs().tabText(form_->Pager().ActiveIndex()), sql.windowTitle());
  QCOMPARE(Q(EditorText(sql.Editor())), QStringLiteral("select * from \"public\".\"track\""));
  TPanDBGrid& grid = sql.Grid();
  QTRY_VERIFY_WITH_TIMEOUT(grid.Model().rowCount() > 0, Wait);
  QCOMPARE(grid.Model().rowCount(), 200);
  QVERIFY2(sql.StatusText().startsWith(QStringLiteral("3503 record(s)  ")),
           qPrintable(sql.StatusText()));
  QVERIFY(FindControl<QWidget>(sql, QStringLiteral("pnlGrid")).isVisible());
  QVERIFY(!FindControl<QWidget>(sql, QStringLiteral("pnlInfo")).isVisible());
  // Column widths are capped at 200 pixels.
  for (int column = 0; column < grid.Model().columnCount(); ++column)
    QVERIFY(grid.columnWidth(column) <= 200);
  // Row headers count from 1, so the last fetched row, at index 199, shows 200.
  QCOMPARE(grid.Model().headerData(199, Qt::Vertical, Qt::DisplayRole).toInt(), 200);
  // Scrolling to the end brings the next block.
  grid.scrollToBottom();
  QTRY_VERIFY_WITH_TIMEOUT(grid.Model().rowCount() > 200, Wait);
  // "Last" brings every row.
  QTest::mouseClick(&FindControl<QToolButton>(sql, QStringLiteral("nbLast")), Qt::LeftButton);
  // nbLast fetches every row and moves the cursor to the last one, at index 3502.
  QTRY_COMPARE_WITH_TIMEOUT(grid.Model().rowCount(), 3503, Wait);
  QTRY_COMPARE_WITH_TIMEOUT(grid.currentIndex().row(), 3502, Wait);
}

// genre has 25 rows. Its names from psql are the expected column text, one per line.
void ToolsWindowTest::copyPasteAndPostReachTheTable() {
  SelectSource("genre");
  form_->Action("actViewTableData").trigger();
  QTRY_VERIFY_WITH_TIMEOUT(ActiveSqlForm() && ActiveSqlForm()->Grid().Model().rowCount() == 25,
                           Wait);
  TSqlForm& sql = *ActiveSqlForm();
  TPanDBGrid& grid = sql.Grid();
  const std::string names = test::Psql(pgDatabase_, "select name from genre order by genre_id");
  // The column title: the column.
  QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {},
                    QPoint(grid.columnViewportPosition(1) + 5, 5));
  // Clicking a column title switches to column selection, painted blue.
  QCOMPARE(grid.SelectOptions().SelectMode, TSelectMode::Column);
  QCOMPARE(grid.Model().data(grid.Model().index(0, 1), Qt::BackgroundRole).value<QColor>(),
           QColor(Qt::blue));
  // A column copy is the title plus each value, every line ending in CRLF; psql's newlines are
  // converted to match.
  grid.Copy();
  QCOMPARE(QApplication::clipboard()->text(),
           Q("name\r\n" + ReplaceAll(names, "\n", "\r\n") + "\r\n"));
  // The indicator: the row, without a line end.
  QTest::mouseClick(grid.verticalHeader()->viewport(), Qt::LeftButton, {},
                    QPoint(5, grid.rowViewportPosition(2) + grid.rowHeight(2) / 2));
  // Row index 2 is genre 3. A row copy joins the fields with a tab and has no line end.
  QCOMPARE(grid.SelectOptions().SelectMode, TSelectMode::Row);
  grid.Copy();
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("3\tMetal"));
  // A cell, then "Paste" and the navigator's post button.
  const QModelIndex cell = grid.Model().index(1, 1);
  // A cell click selects the single cell, and copying gives its text alone.
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
  QCOMPARE(grid.SelectOptions().SelectMode, TSelectMode::Cell);
  grid.Copy();
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Jazz"));
  QApplication::clipboard()->setText(QStringLiteral("Jazz 'n' Fusion"));
  // Pasting changes only the grid; the query just below shows the database still holding the old
  // name.
  sql.PasteToGrid();
  QCOMPARE(grid.Model().data(cell, Qt::DisplayRole).toString(), QStringLiteral("Jazz 'n' Fusion"));
  // Cached until posted.
  QCOMPARE(test::Psql(pgDatabase_, "select name from genre where genre_id = 2"),
           std::string("Jazz"));
  QToolButton& post = FindControl<QToolButton>(sql, QStringLiteral("nbPost"));
  QVERIFY(post.isEnabled());
  // Post writes the cached edit. The quote in the text reaches the table intact, and the button is
  // disabled again once nothing is pending.
  QTest::mouseClick(&post, Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(test::Psql(pgDatabase_, "select name from genre where genre_id = 2"),
                            std::string("Jazz 'n' Fusion"), Wait);
  QTRY_VERIFY_WITH_TIMEOUT(!post.isEnabled(), Wait);
  // The top-left corner: everything.
  grid.ClickCorner();
  // After the corner click, copying gives titles and rows with tabs and CRLF.
  grid.Copy();
  QVERIFY(QApplication::clipboard()->text().startsWith(
      QStringLiteral("genre_id\tname\r\n1\tRock\r\n")));
}

void ToolsWindowTest::longValuesOpenTheTextViewer() {
  SelectSource("blobs");
  form_->Action("actViewTableData").trigger();
  QTRY_VERIFY_WITH_TIMEOUT(ActiveSqlForm() && ActiveSqlForm()->Grid().Model().rowCount() == 1,
                           Wait);
  TSqlForm& sql = *ActiveSqlForm();
  TPanDBGrid& grid = sql.Grid();
  // Clicking the memo cell opens the viewer with the stored text, newline included.
  grid.ClickCell(grid.Model().index(0, 1));
  QTRY_VERIFY_WITH_TIMEOUT(sql.TextViewer().isVisible(), Wait);
  QCOMPARE(sql.TextViewer().windowTitle(), QStringLiteral("Text"));
  QCOMPARE(sql.TextViewer().Text(), QStringLiteral("first line\nsecond line"));
  sql.TextViewer().close();
  grid.ClickCell(grid.Model().index(0, 2));
  QTRY_VERIFY_WITH_TIMEOUT(sql.TextViewer().isVisible(), Wait);
  // A bytea value is shown as upper-case hex.
  QCOMPARE(sql.TextViewer().Text(), QStringLiteral("0AFF"));
  sql.TextViewer().close();
  // The integer id column does not open the viewer.
  grid.ClickCell(grid.Model().index(0, 0));
  QVERIFY(!sql.TextViewer().isVisible());
}

void ToolsWindowTest::scriptsShowTheirCountsAndErrors() {
  // The script defines t and then uses &&t in two updates. The first touches the 3 rows with id ≤
  // 3 and the second all 5 rows of media_type, hence "8 Affected".
  const QString file = suite_.Home->filePath(QStringLiteral("script.sql"));
  {
    std::ofstream out(file.toStdString());
    out << "DEFINE t = media_type\nupdate &&t set name = name where media_type_id <= 3;\n"
           "update &&t set name = name;\n";
  }
  // The next open dialog answers with this file.
  dialogs_.Files = {file.toStdString()};
  form_->Action("actOpenSql").trigger();
  QTRY_VERIFY_WITH_TIMEOUT(ActiveSqlForm(), Wait);
  TSqlForm& sql = *ActiveSqlForm();
  QCOMPARE(sql.windowTitle(), QStringLiteral("Source PostgreSQL: script.sql"));
  // Keys reach the active window.
  QApplication::setActiveWindow(form_.get());
  // The editor has focus so that F8 and F5 reach its window.
  sql.Editor().setFocus();
  QVERIFY(EditorText(sql.Editor()).find("DEFINE t = media_type") != std::string::npos);
  QTest::keyClick(&sql.Editor(), Qt::Key_F8);
  QTRY_VERIFY_WITH_TIMEOUT(!sql.Controller().Running(), Wait);
  // A script with no result set shows the info panel with the count and the elapsed time, and
  // hides the grid.
  QTRY_VERIFY2_WITH_TIMEOUT(sql.Info().toPlainText().startsWith(QStringLiteral("8 Affected\n")),
                            qPrintable(sql.Info().toPlainText()), Wait);
  QVERIFY(sql.Info().toPlainText().endsWith(QStringLiteral(" seconds. ")));
  QVERIFY(!FindControl<QWidget>(sql, QStringLiteral("pnlGrid")).isVisible());
  QVERIFY(sql.Info().isVisible());
  SetEditorText(sql.Editor(), "update media_type set name = name; select * from nothere;");
  // F5 runs the two statements. The error is listed before the 5 rows of the update, and the panel
  // turns red.
  QTest::keyClick(&sql.Editor(), Qt::Key_F5);
  QTRY_VERIFY_WITH_TIMEOUT(sql.Info().toPlainText().startsWith(
                               QStringLiteral("relation \"nothere\" does not exist\n\n5 Affected")),
                           Wait);
  QVERIFY(sql.Info().styleSheet().contains(QStringLiteral("red")));
  // Opening the script put it in the recent SQL file list.
  QCOMPARE(TSqlMruList().Items(), TStringList{file.toStdString()});
}

void ToolsWindowTest::closingTheWindowDuringAQueryCancelsIt() {
  SelectSource("genre");
  form_->Action("actViewTableData").trigger();
  QTRY_VERIFY_WITH_TIMEOUT(ActiveSqlForm(), Wait);
  TSqlForm& sql = *ActiveSqlForm();
  QTRY_VERIFY_WITH_TIMEOUT(!sql.Controller().Running(), Wait);
  // pg_sleep(120) keeps the server busy long enough for the window to be closed mid-query.
  SetEditorText(sql.Editor(), "select pg_sleep(120) as slept");
  sql.Run();
  QVERIFY(sql.Controller().Running());
  QCOMPARE(sql.StatusText(), QStringLiteral("Executing..."));
  // Both run and break are disabled while the query runs.
  QVERIFY(!FindControl<QToolButton>(sql, QStringLiteral("tbRun")).isEnabled());
  QVERIFY(!FindControl<QToolButton>(sql, QStringLiteral("tbBreak")).isEnabled());
  // Counts the sleeping query among active sessions of this application, to see it start and stop
  // on the server.
  const std::string active =
      "select count(*) from pg_stat_activity where state = 'active' and query like "
      "'%pg_sleep(120)%' and application_name = 'Vodrelle'";
  QTRY_COMPARE_WITH_TIMEOUT(test::Psql(pgDatabase_, active), std::string("1"), Wait);
  // The window stays responsive meanwhile.
  QApplication::processEvents();
  QVERIFY(form_->Controller().SourceBusy());
  form_->Pager().CloseActive();
  // The count drops to 0 within 10 s, well under the 120 s sleep, so the query was cancelled and
  // did not finish.
  QTRY_COMPARE_WITH_TIMEOUT(test::Psql(pgDatabase_, active), std::string("0"), 10000);
  QTRY_VERIFY_WITH_TIMEOUT(!form_->Controller().SourceBusy(), 10000);
  // The connection goes on working.
  SelectSource("genre");
  form_->Action("actViewTableData").trigger();
  QTRY_VERIFY_WITH_TIMEOUT(ActiveSqlForm() && ActiveSqlForm()->Grid().Model().rowCount() == 25,
                           Wait);
}

void ToolsWindowTest::openSqlFileAndSave() {
  // nullopt answers the open dialog as cancelled, so no window opens. The filter text is the one
  // the dialog was shown.
  dialogs_.Files = {std::nullopt};
  form_->Action("actOpenSql").trigger();
  QCOMPARE(dialogs_.Texts("open"), std::vector<std::string>{"Sql File (*.sql)|*.sql"});
  QCOMPARE(form_->Pager().Count(), 0);
  const std::string missing = suite_.Home->filePath(QStringLiteral("missing.sql")).toStdString();
  // A missing file still opens a window, and an error naming the file is shown.
  dialogs_.Files = {missing};
  form_->Action("actOpenSql").trigger();
  QTRY_VERIFY_WITH_TIMEOUT(ActiveSqlForm(), Wait);
  QTRY_VERIFY_WITH_TIMEOUT(!dialogs_.Texts("error").empty(), Wait);
  QVERIFY(dialogs_.Texts("error").back().find("missing.sql") != std::string::npos);
  TSqlForm& sql = *ActiveSqlForm();
  SetEditorText(sql.Editor(), "select 42 as answer");
  const std::string saved = suite_.Home->filePath(QStringLiteral("saved.sql")).toStdString();
  // Saving writes the editor text exactly, with no line end added, and reports the full path.
  dialogs_.Files = {saved};
  QTest::mouseClick(&FindControl<QToolButton>(sql, QStringLiteral("tbSave")), Qt::LeftButton);
  QCOMPARE(dialogs_.Texts("message").back(), "Sql File \"" + saved + "\" Saved");
  std::ifstream in(saved);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  QCOMPARE(content, std::string("select 42 as answer"));
  // Clear empties the editor, then Load reads the saved file back.
  QTest::mouseClick(&FindControl<QToolButton>(sql, QStringLiteral("tbClear")), Qt::LeftButton);
  QCOMPARE(EditorText(sql.Editor()), std::string());
  dialogs_.Files = {saved};
  QTest::mouseClick(&FindControl<QToolButton>(sql, QStringLiteral("tbLoad")), Qt::LeftButton);
  QCOMPARE(EditorText(sql.Editor()), std::string("select 42 as answer"));
  // One click on wrap switches to word wrapping.
  QToolButton& wrap = FindControl<QToolButton>(sql, QStringLiteral("btnWrap"));
  QTest::mouseClick(&wrap, Qt::LeftButton);
  QCOMPARE(sql.Editor().wrapMode(), QsciScintilla::WrapWord);
}

// Viewing a collection runs find().limit(20). With ids 0 to 29 that shows Album 0 to Album 19. The
// More button stays off, because the limit in the query leaves nothing further to fetch.
void ToolsWindowTest::queryWindowShowsACollectionAndFetchesMore() {
  SelectTarget("albums");
  form_->Action("actViewCollection").trigger();
  QTRY_VERIFY_WITH_TIMEOUT(ActiveQueryForm(), Wait);
  TMongoQueryForm& query = *ActiveQueryForm();
  QCOMPARE(query.windowTitle(), QStringLiteral(" db.albums.find().limit(20)"));
  QTRY_VERIFY_WITH_TIMEOUT(query.StatusText().startsWith(QStringLiteral("First 20 records in ")),
                           Wait);
  QVERIFY(query.Results().text().contains(QStringLiteral("\"title\": \"Album 19\"")));
  QVERIFY(!query.Results().text().contains(QStringLiteral("Album 20")));
  QVERIFY(!FindControl<QToolButton>(query, QStringLiteral("tbMore")).isEnabled());

  // The query action opens a second, empty window instead of reusing the first.
  form_->Action("actQueryTarget").trigger();
  QTRY_VERIFY_WITH_TIMEOUT(ActiveQueryForm() && ActiveQueryForm() != &query, Wait);
  TMongoQueryForm& typed = *ActiveQueryForm();
  QCOMPARE(typed.windowTitle(), QStringLiteral("MongoDB:  Query"));
  SetEditorText(typed.Editor(), "db.many.find().sort({_id: -1})");
  QApplication::setActiveWindow(form_.get());
  typed.Editor().setFocus();
  // F8 runs the typed query. Without a limit the first 100 documents arrive and More is enabled.
  QTest::keyClick(&typed.Editor(), Qt::Key_F8);
  QTRY_VERIFY2_WITH_TIMEOUT(typed.StatusText().startsWith(QStringLiteral("100 records in ")),
                            qPrintable(typed.StatusText()), Wait);
  QToolButton& more = FindControl<QToolButton>(typed, QStringLiteral("tbMore"));
  QTRY_VERIFY_WITH_TIMEOUT(more.isEnabled(), Wait);
  // Sorted by descending _id, document 0 is last and so not yet shown.
  QVERIFY(!typed.Results().text().contains(QStringLiteral("\"_id\": 0\n")));
  // More fetches the remaining 50. Document 0 then closes the result, and More is disabled.
  QTest::mouseClick(&more, Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(typed.StatusText().startsWith(QStringLiteral("150 records in ")), Wait);
  QVERIFY(typed.Results().text().contains(QStringLiteral("\"_id\": 0\n}")));
  QVERIFY(!more.isEnabled());
  // An insert is not run. The window answers with what it understands, and the count from pymongo
  // stays 150.
  SetEditorText(typed.Editor(), "db.many.insertOne({_id: 1000})");
  QTest::keyClick(&typed.Editor(), Qt::Key_F5);
  QTRY_VERIFY_WITH_TIMEOUT(typed.Results().text().contains(QStringLiteral("Understood are:")),
                           Wait);
  QCOMPARE(test::PyMongo(mongoDatabase_, "print(db.many.count_documents({}))"), std::string("150"));
}

void ToolsWindowTest::queryWindowForTheWizardIsModal() {
  // The wizards hold the viewer as a function of the shell text alone.
  const std::function<void(const std::string&)> viewer = [this](const std::string& text) {
    // Opens the query window modally and returns only when it is closed.
    ShowMongoQueryModal(form_.get(), dialogs_, *app_->MongoObjectFactory, form_->TargetRunner(),
                        text);
  };
  struct TCase {
    std::string text;
    QString status;  // the status bar starts with it (empty: the status bar is)
    QString result;  // the result memo holds it
    bool whole;      // ... and nothing else
  };
  const std::vector<TCase> cases = {
      {"db.albums.find()", QStringLiteral("30 records in "), QStringLiteral("\"Album 29\""), false},
      {"db.albums.countDocuments({_id: {$lt: 7}})", QStringLiteral("First "), QStringLiteral("7"),
       true},
      {"db.albums.insertOne({_id: 99})", QString(), QStringLiteral("Understood are:"), false},
  };
  // Runs each text through the modal viewer and compares the editor text, the status and the
  // result collected from inside the dialog.
  for (const TCase& c : cases) {
    bool modal = false;
    QString shown;
    QString status;
    QString result;
    // The timer fires once the modal dialog's own event loop runs, since viewer below blocks until
    // the dialog closes.
    QTimer::singleShot(0, this, [&] {
      // A QVERIFY failure only returns from the lambda it is in. The checks run in an inner lambda
      // so that close below is still reached, which lets viewer return.
      QWidget* window = QApplication::activeModalWidget();
      QVERIFY(window);
      // Closed also when a check fails: the viewer returns then.
      [&] {
        auto* dialog = qobject_cast<QDialog*>(window);
        QVERIFY(dialog);
        modal = dialog->isModal();
        auto* query = dialog->findChild<TMongoQueryForm*>();
        QVERIFY(query);
        // Waits until the query has finished and shown a result before the texts are read.
        QTRY_VERIFY_WITH_TIMEOUT(
            !query->Controller().Running() && !query->Results().text().isEmpty(), Wait);
        shown = Q(EditorText(query->Editor()));
        status = query->StatusText();
        result = query->Results().text();
      }();
      // Closing ends the modal loop, so viewer returns and the checks below can run.
      window->close();
    });
    viewer(c.text);
    QVERIFY2(modal, c.text.c_str());
    QCOMPARE(shown, Q(c.text));
    // An empty expected status means the status bar must itself be empty.
    if (c.status.isEmpty())
      QVERIFY2(status.isEmpty(), qPrintable(status));
    else
      QVERIFY2(status.startsWith(c.status), qPrintable(status));
    // whole demands the exact result text: the count of ids 0 to 6 is 7.
    QVERIFY2(c.whole ? result == c.result : result.contains(c.result), qPrintable(result));
  }
  // The insert case left albums at its 30 documents.
  QCOMPARE(test::PyMongo(mongoDatabase_, "print(db.albums.count_documents({}))"),
           std::string("30"));
}

void ToolsWindowTest::createTableDialogCreatesTheTable() {
  TDBObjectView& view = form_->SourceView();
  // Selecting the first tree item is enough to enable create-table.
  view.Tree().setCurrentIndex(view.Model().index(0, 0));
  QTRY_VERIFY_WITH_TIMEOUT(form_->Action("actCreateTable").isEnabled(), Wait);
  form_->Action("actCreateTable").trigger();
  QTRY_VERIFY_WITH_TIMEOUT(CreateDialog() && CreateDialog()->isVisible(), Wait);
  TCreateTableDlg& dialog = *CreateDialog();
  QCOMPARE(dialog.windowTitle(), QStringLiteral("Create Table"));
  QComboBox& schema = FindControl<QComboBox>(dialog, QStringLiteral("cbbSchema"));
  QCOMPARE(schema.currentText(), QStringLiteral("public"));
  // Item 0 of the mode list is "Auto Detect", so item 1 is the first preset.
  QCOMPARE(FindControl<QComboBox>(dialog, QStringLiteral("cbbFieldTypeMode")).itemText(1),
           QStringLiteral("varchar(255)"));
  QTableWidget& columns = FindControl<QTableWidget>(dialog, QStringLiteral("grdColumns"));
  // The auto-increment column is hidden because the source does not show auto-increment.
  QVERIFY(columns.isColumnHidden(TCreateTableController::ColAutoIncrement));
  // Every column's title is seen without scrolling.
  QTRY_VERIFY(columns.horizontalHeader()->length() <= columns.viewport()->width());
  // Each visible title must be narrower than its column.
  for (int column = 0; column < TCreateTableController::ColAutoIncrement; ++column) {
    const QString title = columns.horizontalHeaderItem(column)->text().trimmed();
    QVERIFY2(columns.columnWidth(column) > columns.fontMetrics().horizontalAdvance(title),
             qPrintable(title));
  }
  // The messages arrive in the same validation order the unit tests check.
  QTest::mouseClick(&FindControl<QPushButton>(dialog, QStringLiteral("OKBtn")), Qt::LeftButton);
  QCOMPARE(dialogs_.Texts("message").back(), std::string("Please input Table Name"));
  QTest::keyClicks(&FindControl<QLineEdit>(dialog, QStringLiteral("edtTableName")),
                   QStringLiteral("tools_made"));
  QTest::mouseClick(&FindControl<QPushButton>(dialog, QStringLiteral("OKBtn")), Qt::LeftButton);
  QCOMPARE(dialogs_.Texts("message").back(), std::string("No Field, Please add"));
  QPushButton& insert = FindControl<QPushButton>(dialog, QStringLiteral("btnInsertColumn"));
  QTest::mouseClick(&insert, Qt::LeftButton);
  QTest::mouseClick(&insert, Qt::LeftButton);
  QCOMPARE(columns.rowCount(), 2);
  // Two inserts give two rows, with the second current.
  QCOMPARE(columns.currentRow(), 1);
  // The new row's name is being edited.
  QVERIFY(columns.viewport()->findChild<QLineEdit*>());
  // Column 4 is the key check box, column 2 the default and column 1 the type.
  columns.setCurrentCell(0, 3);  // leaves the editor
  columns.item(0, 0)->setText(QStringLiteral("id"));
  columns.item(0, 1)->setText(QStringLiteral("integer"));
  columns.item(0, 4)->setCheckState(Qt::Checked);
  columns.item(1, 0)->setText(QStringLiteral("Label"));
  columns.item(1, 2)->setText(QStringLiteral("none"));
  QTest::mouseClick(&FindControl<QPushButton>(dialog, QStringLiteral("OKBtn")), Qt::LeftButton);
  // The missing type of row 2 is reported, and the grid moves to that row.
  QCOMPARE(dialogs_.Texts("message").back(), std::string("Please select Data Type, Row: 2"));
  QCOMPARE(columns.currentRow(), 1);
  columns.item(1, 1)->setText(QStringLiteral("varchar(40)"));
  QTabWidget& pages = FindControl<QTabWidget>(dialog, QStringLiteral("pcTable"));
  // Page 1 holds the index grid.
  pages.setCurrentIndex(1);
  QTest::mouseClick(&FindControl<QPushButton>(dialog, QStringLiteral("btnInsertIndex")),
                    Qt::LeftButton);
  QTableWidget& indexes = FindControl<QTableWidget>(dialog, QStringLiteral("grdIndexes"));
  indexes.setCurrentCell(0, 2);
  indexes.item(0, 0)->setText(QStringLiteral("ix_label"));
  indexes.item(0, 1)->setText(QStringLiteral("Label"));
  // The SQL view shows the built statements with plain line ends, one statement after another.
  // "Label" keeps its case in quotes, while the index name gets the table suffix.
  dialog.ShowSql();
  QsciScintilla& sql = FindControl<QsciScintilla>(dialog, QStringLiteral("synSql"));
  QCOMPARE(sql.text(), QStringLiteral("create table \"public\".\"tools_made\" (\n"
                                      "\"id\" integer not null ,\n"
                                      "\"Label\" varchar(40) DEFAULT 'none' ,\n"
                                      "CONSTRAINT pk_tools_made PRIMARY KEY(\"id\")\n"
                                      ")\n"
                                      "create index ix_label_tools_made on "
                                      "\"public\".\"tools_made\" (\"Label\")"));
  QCOMPARE(FindControl<QToolButton>(dialog, QStringLiteral("btnChangeView")).text(),
           QStringLiteral("View SQL"));
  dialog.ShowForm();
  // OK with a valid form creates the table, closes the dialog and opens a message window with the
  // statements.
  QTest::mouseClick(&FindControl<QPushButton>(dialog, QStringLiteral("OKBtn")), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(!CreateDialog() || !CreateDialog()->isVisible(), Wait);
  QTRY_VERIFY_WITH_TIMEOUT(form_->findChild<TSqlMessageForm*>(), Wait);
  TSqlMessageForm& message = *form_->findChild<TSqlMessageForm*>();
  QCOMPARE(message.windowTitle(), QStringLiteral("Sql Message"));
  QVERIFY(message.Text().startsWith(QStringLiteral("Table created.\n\ncreate table")));
  message.close();
  // The catalogue shows the key column not null and Label nullable.
  QCOMPARE(test::Psql(pgDatabase_,
                      "select string_agg(column_name || ':' || data_type || ':' || is_nullable, "
                      "',' order by ordinal_position) from information_schema.columns where "
                      "table_name = 'tools_made'"),
           std::string("id:integer:NO,Label:character varying:YES"));
  // The key constraint and the suffixed index both exist on the server.
  QCOMPARE(test::Psql(pgDatabase_,
                      "select indexname from pg_indexes where tablename = "
                      "'tools_made' order by 1"),
           std::string("ix_label_tools_made\npk_tools_made"));
  // The new table appears in the source tree.
  QTRY_VERIFY_WITH_TIMEOUT(view.Model().ItemIndex(0, "tools_made").isValid(), Wait);
}

void ToolsWindowTest::viewTableStructIsReadOnly() {
  SelectSource("album");
  QTRY_VERIFY_WITH_TIMEOUT(form_->Action("actViewTableStruct").isEnabled(), Wait);
  form_->Action("actViewTableStruct").trigger();
  QTRY_VERIFY_WITH_TIMEOUT(CreateDialog() && CreateDialog()->isVisible(), Wait);
  TCreateTableDlg& dialog = *CreateDialog();
  // Viewing a structure opens the same dialog read-only, filled from the catalogue.
  QVERIFY(dialog.ViewOnly());
  QCOMPARE(FindControl<QLineEdit>(dialog, QStringLiteral("edtTableName")).text(),
           QStringLiteral("album"));
  QTableWidget& columns = FindControl<QTableWidget>(dialog, QStringLiteral("grdColumns"));
  QCOMPARE(columns.rowCount(), 3);
  QCOMPARE(columns.item(0, 0)->text(), QStringLiteral("album_id"));
  QCOMPARE(columns.item(0, 1)->text(), QStringLiteral("integer"));
  QCOMPARE(columns.item(0, 4)->checkState(), Qt::Checked);
  // The type is shown as the catalogue reports it, not turned back into varchar.
  QCOMPARE(columns.item(1, 1)->text(), QStringLiteral("character varying(160)"));
  // Cells are not editable, and the buttons that add or remove columns are hidden.
  QVERIFY(!(columns.item(0, 0)->flags() & Qt::ItemIsEditable));
  QVERIFY(!FindControl<QPushButton>(dialog, QStringLiteral("btnInsertColumn")).isVisible());
  QVERIFY(!FindControl<QPushButton>(dialog, QStringLiteral("btnDeleteColumn")).isVisible());
  QTableWidget& indexes = FindControl<QTableWidget>(dialog, QStringLiteral("grdIndexes"));
  QCOMPARE(indexes.rowCount(), 1);
  QCOMPARE(indexes.item(0, 0)->text(), QStringLiteral("album_artist_id_idx"));
  QCOMPARE(indexes.item(0, 1)->text(), QStringLiteral("artist_id"));
  QCOMPARE(indexes.item(0, 2)->text(), QStringLiteral("NON_UNIQUE"));
  // OK in view-only mode destroys the dialog, and the table still has its 347 rows.
  QTest::mouseClick(&FindControl<QPushButton>(dialog, QStringLiteral("OKBtn")), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(!CreateDialog(), Wait);
  QCOMPARE(test::Psql(pgDatabase_, "select count(*) from album"), std::string("347"));
}

}  // namespace vod

// Runs the Qt test slots with a test object made by the given factory.
int main(int argc, char** argv) {
  return vod::test::RunQtTestSuite(argc, argv,
                                   [] { return std::make_unique<vod::ToolsWindowTest>(); });
}

#include "ToolsWindowTest.moc"

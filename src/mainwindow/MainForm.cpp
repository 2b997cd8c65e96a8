/*
 * Builds and runs the application's main window: one QAction per controller action spec, the
 * menus, a tool bar, and a splitter with the source and target object trees on the left and the
 * child-window pager on the right. Each command goes from its QAction to
 * TMainFormController::Execute by name. The controller answers through OnStateChanged and its
 * other hooks, which refresh enabled states, captions and trees. Source and target work each run
 * on their own TThreadJobRunner, and both runners are handed to the controller at construction.
 * Actions must be built before the central area, menus and tool bar, because those look them up by
 * name.
 */
#include "mainwindow/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <fstream>

#include "app/Brannoc.h"
#include "app/Usage.h"
#include "app/base/Exception.h"
#include "app/base/Folders.h"
#include "gui/Icons.h"
#include "gui/ThreadJobRunner.h"
#include "gui/control/DialogFactory.h"
#include "mainwindow/BrannocInfoDlg.h"
#include "mainwindow/BrannocLogonForm.h"
#include "mainwindow/LogForm.h"
#include "mainwindow/MDIPager.h"
#include "mainwindow/ObjectViews.h"
#include "mainwindow/StartTaskDlg.h"
#include "mainwindow/control/DBObjectTreeController.h"
#include "mainwindow/control/MainFormController.h"
#include "mainwindow/control/SessionKinds.h"
#include "mainwindow/control/StartTaskController.h"
#include "mainwindow/tools/DatabaseTools.h"
#include "tasks/gui/TaskListForm.h"

namespace vod {

// The runners are created before the controller because its constructor takes references to them,
// and the member order in the header keeps this order.
TMainForm::TMainForm(TBrannoc& app, TDialogFactory& dialogs, QWidget* parent)
    : QMainWindow(parent),
      app_(app),
      dialogs_(dialogs),
      sourceRunner_(std::make_unique<TThreadJobRunner>("vod-source")),
      targetRunner_(std::make_unique<TThreadJobRunner>("vod-target")),
      controller_(
          std::make_unique<TMainFormController>(app, *sourceRunner_, *targetRunner_, dialogs)) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Vodrelle"));
  // Actions come first because BuildCentral, BuildMenus and BuildToolBar fetch them through
  // Action(), which throws for a name that does not exist yet.
  BuildActions();
  BuildCentral();
  BuildMenus();
  BuildToolBar();
  // The busy label must exist before the first RefreshActions call, which writes its text.
  lblBusy_ = new QLabel(this);
  lblBusy_->setObjectName(QStringLiteral("lblBusy"));
  statusBar()->addPermanentWidget(lblBusy_);
  // One logon dialog is kept for the window's whole life and reopened by actLogon; every close of
  // it, accepted or not, reaches AfterLogonDialog.
  logonDialog_ = new TBrannocLogonForm(*controller_, this);
  connect(logonDialog_, &QDialog::finished, this, [this] { AfterLogonDialog(); });
  BindHandlers();

  // The controller hooks are set only after every widget they touch exists, so a callback cannot
  // reach a null view or form manager.
  controller_->OnStateChanged = [this] { RefreshActions(); };
  controller_->OnSourceTreeChanged = [this] { sourceView_->ShowContent(); };
  controller_->OnTargetTreeChanged = [this] { targetView_->ShowContent(); };
  // On log-off, the child windows of both form managers close and the logon dialog resets its
  // forms.
  controller_->OnLoggedOff = [this] {
    dbForms_->CloseAll();
    mongoForms_->CloseAll();
    logonDialog_->InitForms();
  };
  // Controller errors go to the application's exception handler as an Exception that carries the
  // message.
  controller_->OnError = [this](const std::string& message) {
    app_.HandleException(Exception(message));
  };

  // A window that fills most of the screen, also without a window manager that maximises it.
  if (QScreen* screen = QApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // Integer arithmetic; for example, an available area of 1920 x 1040 gives a 1728 x 936 window,
    // which the next line centres on that area.
    resize(area.width() * 9 / 10, area.height() * 9 / 10);
    move(area.center() - rect().center());
  }
  // Sets every action's starting enabled state and the captions before the window is first shown.
  RefreshActions();
}

TMainForm::~TMainForm() {
  // The child windows close first: a SQL window that still runs a statement cancels it on the
  // server, so that stopping the runners does not wait for the statement to end.
  dbForms_->CloseAll();
  mongoForms_->CloseAll();
  // No connection work may outlive the objects its results go to.
  sourceRunner_->Stop();
  targetRunner_->Stop();
  // The hooks capture this; clearing them keeps a controller call made after this point from
  // running a lambda on a window that is being destroyed.
  controller_->OnStateChanged = nullptr;
  controller_->OnSourceTreeChanged = nullptr;
  controller_->OnTargetTreeChanged = nullptr;
  controller_->OnLoggedOff = nullptr;
  controller_->OnError = nullptr;
  // The windows show the controller's state: they go before it does.
  qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

TJobRunner& TMainForm::SourceRunner() const {
  return *sourceRunner_;
}

TJobRunner& TMainForm::TargetRunner() const {
  return *targetRunner_;
}

TStartTaskDlg* TMainForm::StartDialog() const {
  return startDialog_.data();
}

TBrannocInfoDlg* TMainForm::InfoDialog() const {
  return infoDialog_.data();
}

TLogForm* TMainForm::LogWindow() const {
  return logWindow_.data();
}

// Looks the action up in actions_ by name. An unknown name throws; for example, Action("actFoo")
// throws with the text Can not find 'actFoo' in 'MainForm'.
QAction& TMainForm::Action(const QString& name) const {
  QAction* action = actions_.value(name);
  if (!action) throw Exception("Can not find '" + name.toStdString() + "' in 'MainForm'");
  return *action;
}

// Creates one QAction per spec, owned by the window and keyed by name in actions_. A duplicate
// name would replace the earlier map entry, while both actions stay children of the window.
void TMainForm::BuildActions() {
  for (const TActionSpec& spec : TMainFormController::Actions()) {
    auto* action = new QAction(QString::fromStdString(spec.Caption), this);
    const QString name = QString::fromStdString(spec.Name);
    action->setObjectName(name);
    action->setStatusTip(QString::fromStdString(spec.Hint));
    // The lambda holds its own copy of the std::string name, so it does not depend on the spec's
    // lifetime.
    connect(action, &QAction::triggered, this,
            [this, name = spec.Name] { controller_->Execute(name); });
    actions_.insert(name, action);
  }
  Action("actLogon").setIcon(AppIcon(TIconKind::Logon));
  Action("actLogoff").setIcon(AppIcon(TIconKind::Logoff));
  Action("actSelectTask").setIcon(AppIcon(TIconKind::TaskList));
  Action("actDatabaseInfo").setIcon(AppIcon(TIconKind::Information));
  Action("actRefreshSource").setIcon(AppIcon(TIconKind::Refresh));
  Action("actRefreshTarget").setIcon(AppIcon(TIconKind::Refresh));
  Action("actDropTable").setIcon(AppIcon(TIconKind::Drop));
  Action("actDropCollection").setIcon(AppIcon(TIconKind::Drop));
  Action("actQueryTarget").setIcon(AppIcon(TIconKind::Query));
  // Every session kind's session action gets the same session icon.
  for (const TSessionKind& kind : SessionKinds())
    Action(QString::fromStdString(kind.SessionAction)).setIcon(AppIcon(TIconKind::Session));
  Action("actExit").setShortcut(QKeySequence::Quit);
  Action("actWindowClose").setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
  // The tree commands answer keys where their tree has the focus.
  for (const char* name : {"actRefreshSource", "actRefreshTarget"}) {
    Action(name).setShortcut(Qt::Key_F5);
    Action(name).setShortcutContext(Qt::WidgetShortcut);
  }
  // Delete likewise drops a table or collection only from the tree that has the focus, not while
  // another widget has it.
  for (const char* name : {"actDropTable", "actDropCollection"}) {
    Action(name).setShortcut(QKeySequence::Delete);
    Action(name).setShortcutContext(Qt::WidgetShortcut);
  }
}

// Tab 0 holds the source tree and tab 1 the target tree; RefreshActions relies on these indices
// for the tab captions. Both form managers share the one pager on the right.
void TMainForm::BuildCentral() {
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("splMain"));
  auto* pnlBg = new QWidget(splitter);
  pnlBg->setObjectName(QStringLiteral("pnlBg"));
  pgDBs_ = new QTabWidget(pnlBg);
  pgDBs_->setObjectName(QStringLiteral("pgDBs"));
  sourceView_ = new TDBObjectView(controller_->SourceTree(), pgDBs_);
  sourceView_->setObjectName(QStringLiteral("tsSourceDB"));
  targetView_ = new TMongoObjectView(controller_->TargetTree(), pgDBs_);
  targetView_->setObjectName(QStringLiteral("tsTargetDB"));
  pgDBs_->addTab(sourceView_, QStringLiteral("Source DB"));
  pgDBs_->addTab(targetView_, QStringLiteral("Target MongoDB"));
  auto* left = new QVBoxLayout(pnlBg);
  left->setContentsMargins(4, 4, 0, 4);
  left->addWidget(pgDBs_);
  pager_ = new TMDIPager(dialogs_, splitter);
  dbForms_ = new TMDIFormManager(*pager_, QStringLiteral("DBConvertFormManager"), this);
  mongoForms_ = new TMDIFormManager(*pager_, QStringLiteral("MongoConvertFormManager"), this);
  splitter->addWidget(pnlBg);
  splitter->addWidget(pager_);
  // A stretch of 0 on the left and 1 on the right means that resizing the window changes only the
  // pager's width; setSizes gives the starting split.
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({340, 900});
  setCentralWidget(splitter);

  // Each tree's context menu gets its own commands, then a separator and every session kind's
  // wizard action. The same QAction objects also sit in the menus and tool bar, so enabling one
  // updates every place it appears.
  QMenu& sourcePopup = sourceView_->Popup();
  for (const char* name : {"actRefreshSource", "actCreateTable", "actDropTable",
                           "actViewTableStruct", "actViewTableData"})
    sourcePopup.addAction(&Action(name));
  QMenu& targetPopup = targetView_->Popup();
  for (const char* name : {"actRefreshTarget", "actDropCollection", "actViewCollection"})
    targetPopup.addAction(&Action(name));
  for (QMenu* popup : {&sourcePopup, &targetPopup}) {
    popup->addSeparator();
    for (const TSessionKind& kind : SessionKinds())
      popup->addAction(&Action(QString::fromStdString(kind.WizardAction)));
  }
  // Adding these actions to the tree widget itself is what lets their WidgetShortcut keys work
  // there.
  for (const char* name : {"actRefreshSource", "actDropTable"})
    sourceView_->Tree().addAction(&Action(name));
  for (const char* name : {"actRefreshTarget", "actDropCollection"})
    targetView_->Tree().addAction(&Action(name));
  // A double click or Enter on a node runs that side's data viewer command; RefreshActions decides
  // whether a double click also expands the node.
  connect(sourceView_, &TObjectView::NodeActivated, this,
          [this] { controller_->Execute("actViewTableData"); });
  connect(targetView_, &TObjectView::NodeActivated, this,
          [this] { controller_->Execute("actViewCollectionData"); });
}

void TMainForm::BuildMenus() {
  // An empty string in the name list stands for a separator; for example, {"actLogon", "",
  // "actDatabaseInfo"} gives two items with a line between them.
  const auto add = [this](QMenu* menu, std::initializer_list<const char*> names) {
    for (const char* name : names) {
      if (*name)
        menu->addAction(&Action(name));
      else
        menu->addSeparator();
    }
  };
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("mnuFile"));
  add(file, {"actTableToCollection", "actQueryToCollection", "actTablesToCollections",
             "actTablesToCollection", "", "actQueryTarget", "actOpenSql", ""});
  // RefreshActions finds this submenu by its object name, mnuOpenSession, to enable or disable it
  // as a whole.
  QMenu* openSession = file->addMenu(QStringLiteral("Open Session"));
  openSession->setObjectName(QStringLiteral("mnuOpenSession"));
  openSession->setIcon(AppIcon(TIconKind::Session));
  for (const TSessionKind& kind : SessionKinds())
    openSession->addAction(&Action(QString::fromStdString(kind.SessionAction)));
  add(file, {"", "actExit"});
  QMenu* database = menuBar()->addMenu(QStringLiteral("&Database"));
  database->setObjectName(QStringLiteral("mnuDatabase"));
  add(database, {"actLogon", "actLogoff", "", "actDatabaseInfo"});
  QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
  tools->setObjectName(QStringLiteral("mnuTools"));
  add(tools, {"actCreateBatchFile", "actScheduledTasks"});
  QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
  window->setObjectName(QStringLiteral("mnuWindow"));
  add(window, {"actWindowClose", "", "actWindowCascade", "actWindowTileHorizontal",
               "actWindowTileVertical", "actWindowMinimizeAll", "actWindowArrange"});
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("mnuHelp"));
  add(help, {"actHelpContent", "actShowLog", "actOpenExceptionFile", "", "actHomepage",
             "actSupportEmail", "actCheckUpdate", "", "actAbout"});
  // findChildren searches recursively, so nested menus such as Open Session also show their
  // actions' tool tips, which RefreshActions sets.
  for (QMenu* menu : menuBar()->findChildren<QMenu*>()) menu->setToolTipsVisible(true);
}

// Builds a tool button with its text under the icon; with a menu, InstantPopup opens that menu on
// any click. Every button is kept in menuButtons_ so that RefreshMenuButton can derive its enabled
// state.
QToolButton* TMainForm::NewMenuButton(const QString& name, const QString& text, const QString& hint,
                                      QMenu* menu, const QIcon& icon) {
  auto* button = new QToolButton(this);
  button->setObjectName(name);
  button->setText(text);
  button->setStatusTip(hint);
  button->setIcon(icon);
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setPopupMode(QToolButton::InstantPopup);
  if (menu) {
    menu->setToolTipsVisible(true);
    button->setMenu(menu);
  }
  menuButtons_.append(button);
  return button;
}

void TMainForm::BuildToolBar() {
  QToolBar* bar = addToolBar(QStringLiteral("Main"));
  bar->setObjectName(QStringLiteral("tlbMain"));
  bar->setMovable(false);
  bar->setIconSize(QSize(32, 32));
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  bar->addAction(&Action("actLogon"));
  // widgetForAction gives the QToolButton the bar made for the action an object name.
  bar->widgetForAction(&Action("actLogon"))->setObjectName(QStringLiteral("btnLogon"));
  bar->addAction(&Action("actLogoff"));
  bar->widgetForAction(&Action("actLogoff"))->setObjectName(QStringLiteral("btnLogoff"));
  bar->addSeparator();

  auto* wizards = new QMenu(this);
  wizards->setObjectName(QStringLiteral("pmWizards"));
  for (const TSessionKind& kind : SessionKinds())
    wizards->addAction(&Action(QString::fromStdString(kind.WizardAction)));
  bar->addWidget(NewMenuButton(QStringLiteral("btnExport"), QStringLiteral("Import"),
                               QStringLiteral("Import"), wizards, AppIcon(TIconKind::Import)));
  auto* queries = new QMenu(this);
  queries->setObjectName(QStringLiteral("pmQuery"));
  queries->addAction(&Action("actQueryTarget"));
  bar->addWidget(NewMenuButton(QStringLiteral("btnQuery"), QStringLiteral("Sql Query"),
                               QStringLiteral("Sql Query"), queries, AppIcon(TIconKind::Query)));
  auto* sessions = new QMenu(this);
  sessions->setObjectName(QStringLiteral("pmSessions"));
  for (const TSessionKind& kind : SessionKinds())
    sessions->addAction(&Action(QString::fromStdString(kind.SessionAction)));
  bar->addWidget(NewMenuButton(QStringLiteral("btnSession"), QStringLiteral("Open Session"),
                               QStringLiteral("Open Session File"), sessions,
                               AppIcon(TIconKind::Session)));
  // This button is created with a null menu, so a click runs actSelectTask directly, and
  // RefreshMenuButton takes the button's state from that action.
  QToolButton* tasks =
      NewMenuButton(QStringLiteral("btnTaskList"), QStringLiteral("Select Task"),
                    QStringLiteral("Select Task"), nullptr, AppIcon(TIconKind::TaskList));
  tasks->setPopupMode(QToolButton::DelayedPopup);
  connect(tasks, &QToolButton::clicked, this, [this] { controller_->Execute("actSelectTask"); });
  bar->addWidget(tasks);
}

// Registers window-side handlers for the action names whose work needs this window's widgets or
// dialogs, such as the pager's window arrangements.
void TMainForm::BindHandlers() {
  TMainFormController& c = *controller_;
  c.SetActionHandler("actLogon", [this] { logonDialog_->open(); });
  c.SetActionHandler("actExit", [this] { close(); });
  c.SetActionHandler("actWindowClose", [this] { pager_->CloseActive(); });
  c.SetActionHandler("actWindowCascade", [this] { pager_->Cascade(); });
  c.SetActionHandler("actWindowTileHorizontal", [this] { pager_->TileHorizontally(); });
  c.SetActionHandler("actWindowTileVertical", [this] { pager_->TileVertically(); });
  c.SetActionHandler("actWindowMinimizeAll", [this] { pager_->MinimizeAll(); });
  c.SetActionHandler("actWindowArrange", [this] { pager_->Arrange(); });
  c.SetActionHandler("actDatabaseInfo", [this] { ShowDatabaseInfo(); });
  c.SetActionHandler("actSelectTask", [this] { ShowStartDialog(); });
  c.SetActionHandler("actShowLog", [this] { ShowLog(); });
  c.SetActionHandler("actOpenExceptionFile", [this] { OpenExceptionFile(); });
  c.SetActionHandler("actAbout", [this] { ShowAbout(); });
  c.SetActionHandler("actScheduledTasks", [this] { ShowTaskScheduler(this, dialogs_); });
}

// A button with a menu is enabled when at least one action in its menu is enabled; for example, if
// every session action is disabled, the session button is disabled too.
void TMainForm::RefreshMenuButton(QToolButton* button) {
  bool any = false;
  if (button->menu()) {
    for (QAction* action : button->menu()->actions()) any = any || action->isEnabled();
  } else {
    any = controller_->IsEnabled("actSelectTask");
  }
  button->setEnabled(any);
  // When logged on and nothing in the button is enabled, the tool tip shows NotAvailableYetText;
  // otherwise it shows the status tip set in NewMenuButton.
  const bool available = controller_->LoggedOn() && !any;
  button->setToolTip(available ? QString::fromLatin1(NotAvailableYetText) : button->statusTip());
}

// Runs once at construction and again on every OnStateChanged call from the controller.
void TMainForm::RefreshActions() {
  // Each action's enabled state comes from IsEnabled and its tool tip from IsAvailable: an
  // available action shows its hint, an unavailable one shows NotAvailableYetText.
  for (auto it = actions_.cbegin(); it != actions_.cend(); ++it) {
    const std::string name = it.key().toStdString();
    QAction* action = it.value();
    action->setEnabled(controller_->IsEnabled(name));
    action->setToolTip(controller_->IsAvailable(name) ? action->statusTip()
                                                      : QString::fromLatin1(NotAvailableYetText));
  }
  for (QToolButton* button : menuButtons_) RefreshMenuButton(button);
  // The Open Session submenu needs both a logon and CanOpenSession.
  if (QMenu* open = menuBar()->findChild<QMenu*>(QStringLiteral("mnuOpenSession")))
    open->setEnabled(controller_->LoggedOn() && controller_->CanOpenSession());
  setWindowTitle(QString::fromStdString(controller_->Caption()));
  pgDBs_->setTabText(0, QString::fromStdString(controller_->SourceTabCaption()));
  pgDBs_->setTabText(1, QString::fromStdString(controller_->TargetTabCaption()));
  // The schema box is usable only while logged on and while the source side is not busy.
  sourceView_->SetSchemaEnabled(controller_->LoggedOn() && !controller_->SourceBusy());
  // Double-click opens the data once that window exists; until then it folds the node.
  sourceView_->Tree().setExpandsOnDoubleClick(!controller_->IsAvailable("actViewTableData"));
  targetView_->Tree().setExpandsOnDoubleClick(!controller_->IsAvailable("actViewCollectionData"));
  // For example, when both sides are busy the label reads Working on the source database and
  // MongoDB ...; when neither is busy it is cleared.
  QStringList busy;
  if (controller_->SourceBusy()) busy << QStringLiteral("source database");
  if (controller_->TargetBusy()) busy << QStringLiteral("MongoDB");
  lblBusy_->setText(
      busy.isEmpty() ? QString() : QStringLiteral("Working on the %1 ...").arg(busy.join(" and ")));
}

// Hands the tools module pointers to the application's object factories, the two runners, the
// dialogs and the controller. SQL windows open through dbForms_, query windows open through
// mongoForms_, and errors go to the application's exception handler. Both form managers are
// created in the constructor, so this is called after it.
void TMainForm::InstallTools() {
  TToolsHost host;
  host.Source = app_.DBObjectFactory.get();
  host.Target = app_.MongoObjectFactory.get();
  host.SourceRunner = sourceRunner_.get();
  host.TargetRunner = targetRunner_.get();
  host.Dialogs = &dialogs_;
  host.Controller = controller_.get();
  host.OpenSqlWindow = [this](const std::function<QWidget*()>& factory) {
    return dbForms_->Open(factory);
  };
  host.OpenQueryWindow = [this](const std::function<QWidget*()>& factory) {
    return mongoForms_->Open(factory);
  };
  host.ReportError = [this](const std::string& message) {
    app_.HandleException(Exception(message));
  };
  host.Parent = this;
  InstallDatabaseTools(host);
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first show acts; later show events run just the base handler.
  if (shown_) return;
  shown_ = true;
  // First show: log on unless both databases already are.
  QTimer::singleShot(0, this, [this] {
    if (!controller_->LoggedOn()) controller_->Execute("actLogon");
  });
}

// Called on every finish of the logon dialog. It does nothing until the controller reports the
// logon dialog as closed; then it focuses the source tree and opens the start dialog only if
// TakeStartTurn grants it.
void TMainForm::AfterLogonDialog() {
  if (!controller_->LogonDialogClosed()) return;
  sourceView_->Tree().setFocus();
  if (controller_->StartTask().TakeStartTurn()) ShowStartDialog();
}

void TMainForm::ShowStartDialog() {
  // QPointer becomes null when WA_DeleteOnClose deletes the dialog. So a call while the dialog is
  // open only raises it, and a call after it closed builds a new one.
  if (startDialog_) {
    startDialog_->raise();
    return;
  }
  startDialog_ = new TStartTaskDlg(*controller_, this);
  startDialog_->setAttribute(Qt::WA_DeleteOnClose);
  startDialog_->open();
}

void TMainForm::ShowDatabaseInfo() {
  // Same single-instance pattern as ShowStartDialog, through the infoDialog_ QPointer.
  if (infoDialog_) {
    infoDialog_->raise();
    return;
  }
  infoDialog_ = new TBrannocInfoDlg(*controller_, this);
  infoDialog_->setAttribute(Qt::WA_DeleteOnClose);
  infoDialog_->open();
}

void TMainForm::ShowLog() {
  // The log window is a pager child; a second call selects its tab by scanning the pager's
  // children instead of making another window.
  if (logWindow_) {
    for (int i = 0; i < pager_->Count(); ++i)
      if (pager_->Child(i) == logWindow_) pager_->Tabs().setCurrentIndex(i);
    return;
  }
  // The cast holds because the factory given here builds a TLogForm.
  logWindow_ = static_cast<TLogForm*>(pager_->CreateChild([] { return new TLogForm(); }));
}

void TMainForm::OpenExceptionFile() {
  const std::string path = ApplicationDataFolder(app_.AppName) + "exception.log";
  // Nothing went wrong yet: an empty file opens as well as a full one.
  if (!FileExists(path)) std::ofstream(path, std::ios::app);
  // When the dialog factory finds no program to open the file, an error message names the path.
  if (!dialogs_.OpenDocument(path))
    dialogs_.ShowError("Cannot open \"" + path + "\": no program to show it was found.");
}

void TMainForm::ShowAbout() {
  auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("About Vodrelle"),
                              QStringLiteral("<b>Vodrelle</b> %1<br><br>Migrates PostgreSQL data "
                                             "into MongoDB.")
                                  .arg(QString::fromStdString(VersionText()).section(' ', 1)),
                              QMessageBox::Ok, this);
  box->setObjectName(QStringLiteral("AboutBox"));
  // The box deletes itself when closed, and open() shows it without blocking.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

}  // namespace vod

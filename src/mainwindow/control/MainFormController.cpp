/*
 * Runs the main window's logic without touching any widget: it owns the source and Mongo logon
 * controllers, their two object trees and the start-task controller, and keeps a map from action
 * name to handler over the static action table. An action is enabled only when Actions() lists it,
 * a handler is set for it, and its TActionRule holds for the logged-on flag, the runner's busy
 * flag and the tree selection. Tree, selection and runner-busy notifications all end in
 * StateChanged, so the view re-reads enabled states and captions. LogonDialogClosed moves the
 * window to logged on once both connections are open, and Logoff waits for both disconnects before
 * it clears anything.
 */
#include "mainwindow/control/MainFormController.h"

#include "app/Brannoc.h"
#include "app/base/Exception.h"
#include "gui/control/DialogFactory.h"
#include "gui/control/JobRunner.h"
#include "mainwindow/control/DBObjectTreeController.h"
#include "mainwindow/control/MongoLogonController.h"
#include "mainwindow/control/MongoObjectTreeController.h"
#include "mainwindow/control/PostgresLogonController.h"
#include "mainwindow/control/SessionKinds.h"
#include "mainwindow/control/StartTaskController.h"
#include "mongo/MongoObjectFactory.h"
#include "session/SessionObjectFactory.h"
#include "source/DBObjectFactory.h"

namespace vod {

// Built once on first call and never changed afterwards, so pointers returned by FindAction stay
// valid. Names are the keys of handlers_; captions may repeat, as the two "View Table Data"
// entries for the source and target trees do.
const std::vector<TActionSpec>& TMainFormController::Actions() {
  using R = TActionRule;
  static const std::vector<TActionSpec> actions = {
      {"actLogon", "Logon", "Logon", R::LoggedOff},
      {"actLogoff", "Logoff", "Logoff", R::LoggedOn},
      {"actTableToCollection", "TableToCollection", "TableToCollection", R::LoggedOn},
      {"actQueryToCollection", "Query To Collection", "Query To Collection", R::LoggedOn},
      {"actTablesToCollections", "Tables To Collections", "Tables To Collections", R::LoggedOn},
      {"actTablesToCollection", "Tables To 1 Collection", "Tables To 1 Collection", R::LoggedOn},
      {"actTableToCollectionSession", "Table To Collection Session", "Table To Collection Session",
       R::LoggedOn},
      {"actQueryToCollectionSession", "Query To Collection Session", "Query To Collection Session",
       R::LoggedOn},
      {"actTablesToCollectionsSession", "Tables To Collections Session",
       "Tables To Collections Session", R::LoggedOn},
      {"actTablesToCollectionSession", "Similar Tables To 1 Collection Session",
       "Similar Tables To 1 Collection Session", R::LoggedOn},
      {"actQueryTarget", "Mongo Query", "Mongo Query", R::LoggedOn},
      {"actOpenSql", "Open Sql File", "Open Sql File", R::LoggedOn},
      {"actCreateBatchFile", "Create Batch File", "Create Batch File", R::LoggedOn},
      {"actExit", "Exit", "Exit", R::Always},
      {"actViewTableData", "View Table Data", "View Table Data", R::SourceTree},
      {"actViewCollectionData", "View Table Data", "View Table Data", R::TargetTree},
      {"actWindowClose", "C&lose", "Close", R::Always},
      {"actWindowCascade", "&Cascade", "Cascade", R::Always},
      {"actWindowTileHorizontal", "Tile &Horizontally", "Tile Horizontally", R::Always},
      {"actWindowTileVertical", "&Tile Vertically", "Tile Vertically", R::Always},
      {"actWindowMinimizeAll", "&Minimize All", "Minimize All", R::Always},
      {"actWindowArrange", "&Arrange", "Arrange", R::Always},
      {"actDatabaseInfo", "Database Information", "Database Information", R::LoggedOn},
      {"actScheduledTasks", "Scheduled Tasks", "Scheduled Tasks", R::LoggedOn},
      {"actSelectTask", "Select Task", "Select Task", R::LoggedOn},
      {"actHelpContent", "Content", "Content", R::Always},
      {"actShowLog", "Show Log", "Show Log", R::Always},
      {"actOpenExceptionFile", "Open Exception File", "Open Exception File", R::Always},
      {"actHomepage", "Homepage", "Homepage", R::Always},
      {"actSupportEmail", "Support Email", "Support Email", R::Always},
      {"actCheckUpdate", "Check Update", "Check Update", R::Always},
      {"actAbout", "About", "About", R::Always},
      {"actRefreshSource", "Refresh", "Refresh Object Tree", R::SourceTree},
      {"actCreateTable", "Create Table", "Create New Table", R::SourceTree},
      {"actDropTable", "Drop Table", "Drop Table", R::SourceTable},
      {"actViewTableStruct", "View Table Struct", "View Table Struct", R::SourceTable},
      {"actRefreshTarget", "Refresh", "Refresh Object Tree", R::TargetTree},
      {"actDropCollection", "Drop Collection", "Drop Collection", R::TargetCollection},
      {"actViewCollection", "View Collection", "View Collection", R::TargetCollection},
  };
  return actions;
}

// Linear search over the table; an unknown name gives nullptr, which IsEnabled turns into false.
const TActionSpec* TMainFormController::FindAction(const std::string& name) {
  for (const TActionSpec& action : Actions())
    if (action.Name == name) return &action;
  return nullptr;
}

TMainFormController::TMainFormController(TBrannoc& app, TJobRunner& sourceRunner,
                                         TJobRunner& targetRunner, TDialogFactory& dialogs)
    : app_(app), sourceRunner_(sourceRunner), targetRunner_(targetRunner), dialogs_(dialogs) {
  // Each logon controller wraps the factory's own logon object, so a connect on the form opens the
  // connection that the trees and jobs later use.
  sourceLogon_ = std::make_unique<TPostgresLogonController>(app.DBObjectFactory->GetLogon(),
                                                            sourceRunner, dialogs);
  targetLogon_ = std::make_unique<TMongoLogonController>(app.MongoObjectFactory->GetLogon(),
                                                         targetRunner, dialogs);
  sourceTree_ =
      std::make_unique<TDBObjectTreeController>(*app.DBObjectFactory, sourceRunner, dialogs);
  targetTree_ =
      std::make_unique<TMongoObjectTreeController>(*app.MongoObjectFactory, targetRunner, dialogs);
  startTask_ = std::make_unique<TStartTaskController>(*app.SessionObjectFactory);
  // Catalogue-read and drop failures of both trees go through ReportError, so OnError sees them
  // when it is set and a dialog shows them otherwise.
  const auto report = [this](const std::string& message) { ReportError(message); };
  sourceTree_->OnError = report;
  targetTree_->OnError = report;
  // The feature hook runs before StateChanged, so a listener sees the new tree content before
  // enabled states are re-read.
  sourceTree_->OnChanged = [this] {
    if (OnSourceTreeChanged) OnSourceTreeChanged();
    StateChanged();
  };
  targetTree_->OnChanged = [this] {
    if (OnTargetTreeChanged) OnTargetTreeChanged();
    StateChanged();
  };
  sourceTree_->OnSelectionChanged = [this] { StateChanged(); };
  targetTree_->OnSelectionChanged = [this] { StateChanged(); };
  // SourceTree, SourceTable, TargetTree and TargetCollection rules depend on the runner's busy
  // flag, so each busy change must re-evaluate them.
  sourceRunner_.OnBusyChanged = [this](bool) { StateChanged(); };
  targetRunner_.OnBusyChanged = [this](bool) { StateChanged(); };

  // Only these five handlers exist from the start; every other action stays unavailable, and so
  // disabled, until a feature sets its handler.
  SetActionHandler("actLogoff", [this] { Logoff(); });
  SetActionHandler("actRefreshSource", [this] { sourceTree_->Refresh(); });
  SetActionHandler("actDropTable", [this] { sourceTree_->DropTable(); });
  SetActionHandler("actRefreshTarget", [this] { targetTree_->Refresh(); });
  SetActionHandler("actDropCollection", [this] { targetTree_->DropCollection(); });
}

// The runners are only referenced, and their busy callbacks capture this, so they are cleared
// before the controller goes away.
TMainFormController::~TMainFormController() {
  sourceRunner_.OnBusyChanged = nullptr;
  targetRunner_.OnBusyChanged = nullptr;
}

// An empty handler removes the entry, which makes the action unavailable; either way StateChanged
// fires so the view updates its enabled state.
void TMainFormController::SetActionHandler(const std::string& name, std::function<void()> handler) {
  if (handler)
    handlers_[name] = std::move(handler);
  else
    handlers_.erase(name);
  StateChanged();
}

bool TMainFormController::IsAvailable(const std::string& name) const {
  return handlers_.count(name) > 0;
}

bool TMainFormController::SourceBusy() const {
  return sourceRunner_.Busy();
}

bool TMainFormController::TargetBusy() const {
  return targetRunner_.Busy();
}

// Every rule other than Always and LoggedOff also needs loggedOn_.
bool TMainFormController::RuleHolds(TActionRule rule) const {
  switch (rule) {
    case TActionRule::Always:
      return true;
    case TActionRule::LoggedOff:
      return !loggedOn_;
    case TActionRule::LoggedOn:
      return loggedOn_;
    case TActionRule::SourceTree:
      return loggedOn_ && !SourceBusy();
    case TActionRule::SourceTable:
      return loggedOn_ && !SourceBusy() && sourceTree_->TableSelected();
    case TActionRule::TargetTree:
      return loggedOn_ && !TargetBusy();
    case TActionRule::TargetCollection:
      return loggedOn_ && !TargetBusy() && targetTree_->CollectionSelected();
  }
  // Reached only for a value outside the enum; such a rule never holds.
  return false;
}

// Example: "actDropTable" is enabled only when it is in the table, has the handler set in the
// constructor, the window is logged on, the source runner is idle and a table is selected.
bool TMainFormController::IsEnabled(const std::string& name) const {
  const TActionSpec* action = FindAction(name);
  return action && IsAvailable(name) && RuleHolds(action->Rule);
}

bool TMainFormController::Execute(const std::string& name) {
  if (!IsEnabled(name)) return false;
  // A copy: the handler may replace itself.
  const std::function<void()> handler = handlers_.at(name);
  // The boundary of a user's action: what fails is reported, and the window goes on.
  try {
    // Exceptions other than EAbort and std::exception are not caught here and leave Execute.
    handler();
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    // EAbort ends the action silently; other std::exception messages go to ReportError. Either way
    // the action counts as run and true is returned.
    ReportError(error.what());
  }
  return true;
}

void TMainFormController::SetWizardStarter(
    std::function<void(const std::string& convertType)> start) {
  startWizard_ = std::move(start);
  // One wizard action per session kind. convertType is copied per iteration so each handler keeps
  // its own kind, and an empty starter removes all of them.
  for (const TSessionKind& kind : SessionKinds()) {
    const std::string convertType = kind.ConvertType;
    SetActionHandler(kind.WizardAction, startWizard_ ? std::function<void()>([this, convertType] {
                       StartWizard(convertType);
                     })
                                                     : std::function<void()>());
  }
}

void TMainFormController::SetSessionOpener(
    std::function<void(const std::string& convertType, const std::string& fileName)> open) {
  openSession_ = std::move(open);
  for (const TSessionKind& kind : SessionKinds()) {
    const std::string convertType = kind.ConvertType;
    // Same pattern as the wizard hook: one open action per session kind, removed when the opener
    // is empty.
    SetActionHandler(kind.SessionAction, openSession_ ? std::function<void()>([this, convertType] {
                       OpenSessionWithDialog(convertType);
                     })
                                                      : std::function<void()>());
  }
}

void TMainFormController::SetTableDataViewer(
    std::function<void(const std::string& schema, const std::string& object)> view) {
  // view is captured by value, so the handler keeps working after the caller's function object is
  // gone; nothing is shown when CheckObjectSelected returns false.
  SetActionHandler("actViewTableData", view ? std::function<void()>([this, view] {
                     if (sourceTree_->CheckObjectSelected())
                       view(sourceTree_->Schema(), sourceTree_->Selected().Name);
                   })
                                            : std::function<void()>());
}

void TMainFormController::SetTableStructViewer(
    std::function<void(const std::string& schema, const std::string& table)> view) {
  SetActionHandler("actViewTableStruct", view ? std::function<void()>([this, view] {
                     if (sourceTree_->CheckTableSelected())
                       view(sourceTree_->Schema(),
                            sourceTree_->SelectedIn(TDBObjectTreeController::TablesGroup));
                   })
                                              : std::function<void()>());
}

void TMainFormController::SetTableCreator(std::function<void(const std::string& schema)> create) {
  SetActionHandler("actCreateTable", create ? std::function<void()>([this, create] {
                     // The tree is refilled only when create returns normally; if it throws,
                     // Execute reports the error and the refresh is skipped.
                     create(sourceTree_->Schema());
                     sourceTree_->Refresh();
                   })
                                            : std::function<void()>());
}

void TMainFormController::SetCollectionDataViewer(
    std::function<void(const std::string& collection)> view) {
  // One handler serves both the "View Table Data" action on the target tree and "View Collection",
  // so both stay in step when the viewer is set or cleared.
  std::function<void()> handler;
  if (view) {
    handler = [this, view] {
      if (targetTree_->CheckCollectionSelected())
        view(targetTree_->SelectedIn(TMongoObjectTreeController::CollectionsGroup));
    };
  }
  SetActionHandler("actViewCollectionData", handler);
  SetActionHandler("actViewCollection", handler);
}

void TMainFormController::StartWizard(const std::string& convertType) {
  // Ignored while logged off even if the hook is set, because the wizards need both connections.
  if (startWizard_ && loggedOn_) startWizard_(convertType);
}

void TMainFormController::OpenSession(const std::string& convertType, const std::string& fileName) {
  if (openSession_ && loggedOn_) openSession_(convertType, fileName);
}

void TMainFormController::OpenSessionWithDialog(const std::string& convertType) {
  const TSessionKind* kind = FindSessionKind(convertType);
  // An unknown kind or no opener does nothing; a cancelled dialog gives no file, and OpenSession
  // then also requires the window to be logged on.
  if (!kind || !openSession_) return;
  TFileDialogRequest request;
  request.Caption = "Open";
  request.Filter = kind->OpenFilter;
  request.DefaultExt = kind->DefaultExt;
  if (const auto file = dialogs_.AskOpenFileName(request)) OpenSession(convertType, *file);
}

const std::string& TMainFormController::ProviderName() const {
  return sourceTree_->ProviderName();
}

std::string TMainFormController::SourceTabCaption() const {
  return loggedOn_ ? ProviderName() + " (Source)" : "Source DB";
}

std::string TMainFormController::TargetTabCaption() const {
  return loggedOn_ ? "Mongo (Target)" : "Target MongoDB";
}

bool TMainFormController::LogonDialogClosed() {
  // With either connection not open, nothing changes and the window stays logged off.
  if (!sourceLogon_->Connected() || !targetLogon_->Connected()) return false;
  loggedOn_ = true;
  // Example: logon names "src" and "dst" give "Vodrelle -- Source PostgreSQL: src  Target Mongo:
  // dst" when the provider name is "PostgreSQL".
  caption_ = "Vodrelle -- Source " + ProviderName() + ": " + sourceLogon_->LogonName() +
             "  Target Mongo" + ": " + targetLogon_->LogonName();
  sourceTree_->Fill();
  targetTree_->Fill();
  StateChanged();
  return true;
}

void TMainFormController::Logoff() {
  // The shared counter lets both disconnect callbacks share one count. The second callback to
  // arrive does the clearing, whichever runner finishes first.
  auto closed = std::make_shared<int>(0);
  const auto bothClosed = [this, closed] {
    if (++*closed < 2) return;
    // If either connection is still open after both closes ran, nothing is cleared and loggedOn_
    // stays true.
    if (sourceLogon_->Connected() || targetLogon_->Connected()) return;
    loggedOn_ = false;
    caption_ = "Vodrelle -- Not Logged On";
    sourceTree_->Clear();
    targetTree_->Clear();
    if (OnLoggedOff) OnLoggedOff();
    StateChanged();
  };
  targetLogon_->Disconnect(bothClosed);
  sourceLogon_->Disconnect(bothClosed);
}

void TMainFormController::ReadDatabaseInfo(std::function<void(const std::string& text)> done) {
  struct TInfo {
    std::string source;
    std::string target;
    int pending = 2;
  };
  // pending starts at 2; the success and the failure callback of each job both call finish, so
  // done runs once, after both jobs have ended.
  auto info = std::make_shared<TInfo>();
  // The operating system and locale lines touch no connection.
  const std::string base = app_.TConvertApp::GetSystemInfo();
  const auto finish = [info, base, done] {
    if (--info->pending > 0) return;
    std::string text = base;
    // A version line that failed stays empty and is skipped. Example: the source fails, so the
    // text is base + "\r\n" + target line.
    for (const std::string& line : {info->source, info->target})
      if (!line.empty()) text += "\r\n" + line;
    if (done) done(text);
  };
  // A plain pointer is captured so the job lambdas can be copied to the runners without copying
  // the application object.
  TBrannoc* app = &app_;
  RunJob<std::string>(
      sourceRunner_, [app] { return app->SourceVersionLine(); },
      [info, finish](std::string line) {
        info->source = std::move(line);
        finish();
      },
      [finish](const std::string&) { finish(); });
  RunJob<std::string>(
      targetRunner_, [app] { return app->TargetVersionLine(); },
      [info, finish](std::string line) {
        info->target = std::move(line);
        finish();
      },
      [finish](const std::string&) { finish(); });
}

void TMainFormController::StateChanged() {
  if (OnStateChanged) OnStateChanged();
}

void TMainFormController::ReportError(const std::string& message) {
  // With no OnError hook set, the message is only shown, not logged.
  if (OnError)
    OnError(message);
  else
    dialogs_.ShowError(message);
}

}  // namespace vod

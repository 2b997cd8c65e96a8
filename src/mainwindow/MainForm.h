#pragma once

#include <QMainWindow>
#include <QMap>
#include <QPointer>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class QToolButton;

namespace vod {

class TBrannoc;
class TBrannocInfoDlg;
class TBrannocLogonForm;
class TDialogFactory;
class TJobRunner;
class TThreadJobRunner;
class TLogForm;
class TMainFormController;
class TMDIFormManager;
class TMDIPager;
class TDBObjectView;
class TMongoObjectView;
class TStartTaskDlg;

// The main window "MainForm": menus, the tool bar "tlbMain", the source and target trees on
// "pgDBs", and the child windows on "pgcChild". Its logic is TMainFormController's; each
// connection's work runs on its own thread (SourceRunner, TargetRunner), and what would touch a
// busy connection is disabled meanwhile.
//
// Later windows plug in through the controller's hooks (Controller().SetWizardStarter(...),
// SetSessionOpener, SetTableDataViewer, SetCollectionDataViewer, SetTableCreator,
// SetTableStructViewer, SetActionHandler for the others) and open child windows through
// DBFormManager() / MongoFormManager().Open(factory).
class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  TMainForm(TBrannoc& app, TDialogFactory& dialogs, QWidget* parent = nullptr);
  TBrannoc& App() const { return app_; }
  ~TMainForm() override;

  TMainFormController& Controller() const { return *controller_; }
  TJobRunner& SourceRunner() const;
  TJobRunner& TargetRunner() const;
  TMDIPager& Pager() const { return *pager_; }
  TMDIFormManager& DBFormManager() const { return *dbForms_; }
  TMDIFormManager& MongoFormManager() const { return *mongoForms_; }
  TBrannocLogonForm& LogonDialog() const { return *logonDialog_; }
  TDBObjectView& SourceView() const { return *sourceView_; }
  TMongoObjectView& TargetView() const { return *targetView_; }
  QAction& Action(const QString& name) const;
  // The open start dialog, information dialog and log window, if any.
  TStartTaskDlg* StartDialog() const;
  TBrannocInfoDlg* InfoDialog() const;
  TLogForm* LogWindow() const;

  // Reads every enabled state and caption again.
  void RefreshActions();
  // Makes the database tools available: "Open Sql File", "View Table Data", "Mongo Query",
  // "View Collection", "Create Table", "View Table Struct" (mainwindow/tools).
  void InstallTools();
  void ShowStartDialog();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildActions();
  void BuildMenus();
  void BuildToolBar();
  void BuildCentral();
  void BindHandlers();
  QToolButton* NewMenuButton(const QString& name, const QString& text, const QString& hint,
                             QMenu* menu, const QIcon& icon);
  void AfterLogonDialog();
  void ShowDatabaseInfo();
  void ShowLog();
  void OpenExceptionFile();
  void ShowAbout();
  void RefreshMenuButton(QToolButton* button);

  TBrannoc& app_;
  TDialogFactory& dialogs_;
  std::unique_ptr<TThreadJobRunner> sourceRunner_;
  std::unique_ptr<TThreadJobRunner> targetRunner_;
  std::unique_ptr<TMainFormController> controller_;
  QMap<QString, QAction*> actions_;
  QList<QToolButton*> menuButtons_;
  TBrannocLogonForm* logonDialog_ = nullptr;
  TMDIPager* pager_ = nullptr;
  TMDIFormManager* dbForms_ = nullptr;
  TMDIFormManager* mongoForms_ = nullptr;
  QTabWidget* pgDBs_ = nullptr;
  TDBObjectView* sourceView_ = nullptr;
  TMongoObjectView* targetView_ = nullptr;
  QLabel* lblBusy_ = nullptr;
  QPointer<TStartTaskDlg> startDialog_;
  QPointer<TBrannocInfoDlg> infoDialog_;
  QPointer<TLogForm> logWindow_;
  bool shown_ = false;
};

}  // namespace vod

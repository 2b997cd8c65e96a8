#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vod {

class TBrannoc;
class TDialogFactory;
class TJobRunner;
class TPostgresLogonController;
class TMongoLogonController;
class TDBObjectTreeController;
class TMongoObjectTreeController;
class TStartTaskController;

// When an action of the main window may run.
enum class TActionRule {
  Always,            // Exit, the Window actions, the Help menu
  LoggedOff,         // Logon
  LoggedOn,          // everything that needs both databases
  SourceTree,        // logged on and the source connection idle
  SourceTable,       // ... and a table under "Tables" selected
  TargetTree,        // logged on and the MongoDB connection idle
  TargetCollection,  // ... and a collection selected
};

struct TActionSpec {
  std::string Name;     // the control's name ("actLogon")
  std::string Caption;  // its caption ("Logon")
  std::string Hint;     // its hint, shown as tool tip while it is available
  TActionRule Rule;
};

// The main window's logic: the two logons, the two trees, the start dialog, and every action
// with the rule that enables it. An action is available once a handler is set for it; the
// windows of later features (wizards, SQL and query windows, create-table dialog, batch file
// dialog, task list) plug in by setting theirs. Until then their controls stay disabled.
class TMainFormController {
 public:
  TMainFormController(TBrannoc& app, TJobRunner& sourceRunner, TJobRunner& targetRunner,
                      TDialogFactory& dialogs);
  ~TMainFormController();
  TMainFormController(const TMainFormController&) = delete;
  TMainFormController& operator=(const TMainFormController&) = delete;

  // Every action of the main window, its menus, tool bar and tree popups.
  static const std::vector<TActionSpec>& Actions();
  static const TActionSpec* FindAction(const std::string& name);

  void SetActionHandler(const std::string& name, std::function<void()> handler);
  bool IsAvailable(const std::string& name) const;
  bool IsEnabled(const std::string& name) const;
  // Runs the action's handler when it is enabled; false otherwise. A failure of the handler goes
  // to OnError (the application's error handler).
  bool Execute(const std::string& name);

  // Hooks of later features; each makes its actions available.
  // The four wizard actions and the start dialog's wizard links.
  void SetWizardStarter(std::function<void(const std::string& convertType)> start);
  // The four open-session actions (the open dialog is this window's) and the start dialog's
  // saved sessions.
  void SetSessionOpener(
      std::function<void(const std::string& convertType, const std::string& fileName)> open);
  // "View Table Data" on a table or view of the source tree (checked here first).
  void SetTableDataViewer(
      std::function<void(const std::string& schema, const std::string& object)> view);
  // "View Table Struct" on a table of the source tree (checked here first).
  void SetTableStructViewer(
      std::function<void(const std::string& schema, const std::string& table)> view);
  // "Create Table" in a schema; the tree is refilled after it.
  void SetTableCreator(std::function<void(const std::string& schema)> create);
  // "View Collection" / double-click on a collection (checked here first).
  void SetCollectionDataViewer(std::function<void(const std::string& collection)> view);

  bool CanStartWizard() const { return static_cast<bool>(startWizard_); }
  bool CanOpenSession() const { return static_cast<bool>(openSession_); }
  void StartWizard(const std::string& convertType);
  void OpenSession(const std::string& convertType, const std::string& fileName);
  // The open dialog of a kind, then OpenSession with the chosen file.
  void OpenSessionWithDialog(const std::string& convertType);

  // Called when the logon dialog closes. With both connections open the window is logged on:
  // both trees fill and the captions change. Returns whether it is logged on.
  bool LogonDialogClosed();
  // Logs off MongoDB and the source; once both are closed: logged off, trees cleared, caption
  // "Vodrelle -- Not Logged On", OnLoggedOff (which closes the child windows).
  void Logoff();
  bool LoggedOn() const { return loggedOn_; }
  bool SourceBusy() const;
  bool TargetBusy() const;

  // "Vodrelle"; after logon "Vodrelle -- Source <provider>: <source>  Target Mongo: <target>";
  // after logoff "Vodrelle -- Not Logged On".
  std::string Caption() const { return caption_; }
  // "Source DB" / "<provider> (Source)" once logged on; "Target MongoDB" / "Mongo (Target)".
  std::string SourceTabCaption() const;
  std::string TargetTabCaption() const;
  // "PostgreSQL" for this source.
  const std::string& ProviderName() const;

  // The system information of "Database Information": the operating system and locale lines,
  // then the version of each database read on its own connection's runner.
  void ReadDatabaseInfo(std::function<void(const std::string& text)> done);

  TPostgresLogonController& SourceLogon() { return *sourceLogon_; }
  TMongoLogonController& TargetLogon() { return *targetLogon_; }
  TDBObjectTreeController& SourceTree() { return *sourceTree_; }
  TMongoObjectTreeController& TargetTree() { return *targetTree_; }
  TStartTaskController& StartTask() { return *startTask_; }
  TDialogFactory& Dialogs() { return dialogs_; }

  // Enabled states or captions may have changed.
  std::function<void()> OnStateChanged;
  // A tree's content changed (before OnStateChanged).
  std::function<void()> OnSourceTreeChanged;
  std::function<void()> OnTargetTreeChanged;
  // Logged off: the child windows of both managers close.
  std::function<void()> OnLoggedOff;
  // A failure of a tree's catalogue read or drop, or of a handler: the application's error
  // handler (logged and shown). By default only shown.
  std::function<void(const std::string& message)> OnError;

 private:
  bool RuleHolds(TActionRule rule) const;
  void StateChanged();
  void ReportError(const std::string& message);

  TBrannoc& app_;
  TJobRunner& sourceRunner_;
  TJobRunner& targetRunner_;
  TDialogFactory& dialogs_;
  std::unique_ptr<TPostgresLogonController> sourceLogon_;
  std::unique_ptr<TMongoLogonController> targetLogon_;
  std::unique_ptr<TDBObjectTreeController> sourceTree_;
  std::unique_ptr<TMongoObjectTreeController> targetTree_;
  std::unique_ptr<TStartTaskController> startTask_;
  std::map<std::string, std::function<void()>> handlers_;
  std::function<void(const std::string&)> startWizard_;
  std::function<void(const std::string&, const std::string&)> openSession_;
  bool loggedOn_ = false;
  std::string caption_ = "Vodrelle";
};

}  // namespace vod

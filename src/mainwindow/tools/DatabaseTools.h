#pragma once

#include <functional>
#include <string>

class QWidget;

namespace vod {

class TCreateTableDlg;
class TDBObjectFactory;
class TDialogFactory;
class TJobRunner;
class TMainFormController;
class TMongoObjectFactory;
class TMongoQueryForm;
class TSqlForm;

// What the database tools need of the main window. The tools open their windows through
// OpenSqlWindow / OpenQueryWindow (the main window's managers of SQL and query windows), run
// connection work on the connections' runners and report failures through ReportError (the
// application's error handler).
struct TToolsHost {
  TDBObjectFactory* Source = nullptr;
  TMongoObjectFactory* Target = nullptr;
  TJobRunner* SourceRunner = nullptr;
  TJobRunner* TargetRunner = nullptr;
  TDialogFactory* Dialogs = nullptr;
  TMainFormController* Controller = nullptr;
  // Creates a child window with the factory and shows it on its own tab; null when it failed.
  std::function<QWidget*(const std::function<QWidget*()>& factory)> OpenSqlWindow;
  std::function<QWidget*(const std::function<QWidget*()>& factory)> OpenQueryWindow;
  std::function<void(const std::string& message)> ReportError;
  QWidget* Parent = nullptr;  // of the dialogs
};

// Makes the main window's tools available: "Open Sql File", "View Table Data", "Mongo Query",
// "View Collection", "Create Table" and "View Table Struct". The host must outlive the main
// window's use of them (it is copied).
void InstallDatabaseTools(const TToolsHost& host);

// A SQL window titled title + " " + the file's name (without folder), the file in its editor.
TSqlForm* OpenSqlFileWindow(const TToolsHost& host, const std::string& fileName,
                            const std::string& title);
// A SQL window titled title + " " + statement that runs the statement at once.
TSqlForm* OpenSqlResultWindow(const TToolsHost& host, const std::string& statement,
                              const std::string& title);
// A query window titled name + " Query".
TMongoQueryForm* OpenQueryWindow(const TToolsHost& host, const std::string& name);
// A query window titled name + " " + text that runs the text at once.
TMongoQueryForm* OpenQueryWindowAndRun(const TToolsHost& host, const std::string& text,
                                       const std::string& name);
// "Create Table" in schema: the editable dialog (once the catalogue's schemas are read); the
// statements run on the source runner, then onCreated (the tree is refilled there).
void ShowCreateTable(const TToolsHost& host, const std::string& schema,
                     std::function<void()> onCreated);
// "View Table Struct": the catalogue's description of the table in the read-only dialog.
void ShowTableStruct(const TToolsHost& host, const std::string& schema, const std::string& table);

// The shell text that shows a collection: db.<name>.find() with a suffix such as ".limit(20)"
// (db.getCollection("<name>") for names the shell cannot write after "db.").
std::string CollectionFindText(const std::string& collection, const std::string& suffix = "");

// The query window shown modally over parent (centred on the screen): shellText (such as
// "db.<collection>.find()", the wizards' "View" of a destination collection) is put in, run on
// the MongoDB connection's runner and its result shown; returns when the user closes the window.
void ShowMongoQueryModal(QWidget* parent, TDialogFactory& dialogs, TMongoObjectFactory& target,
                         TJobRunner& targetRunner, const std::string& shellText);

}  // namespace vod

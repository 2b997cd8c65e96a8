/*
 * Wires the main window's tool actions to SQL windows, MongoDB query windows and the table design
 * dialog. Each window opener gives the host's OpenSqlWindow or OpenQueryWindow a factory that
 * builds a form on the host's connection, runner and dialogs, then may run the form's text at
 * once. The two table tools first read the catalogue as a job on the source runner. When that job
 * finishes, they build a TCreateTableController from the result and open the dialog, which deletes
 * itself on close. For Create Table, the dialog's OnCreate posts the creator's statements back to
 * the source runner and reports the outcome through done and onCreated.
 */
#include "mainwindow/tools/DatabaseTools.h"

#include <QWidget>

#include <memory>

#include "app/base/Exception.h"
#include "gui/control/DialogFactory.h"
#include "gui/control/JobRunner.h"
#include "mainwindow/control/DBObjectTreeController.h"
#include "mainwindow/control/MainFormController.h"
#include "mainwindow/tools/CreateTableDlg.h"
#include "mainwindow/tools/MongoQueryForm.h"
#include "mainwindow/tools/SqlForm.h"
#include "mainwindow/tools/control/CreateTableController.h"
#include "mongo/MongoObjectFactory.h"
#include "source/DBDictionary.h"
#include "source/DBObjectFactory.h"
#include "source/SqlExecutor.h"

namespace vod {
namespace {

// Keeps only the text after the last '/', so "a/b/c.sql" becomes "c.sql"; a path with no slash is
// returned whole.
std::string FileNameOnly(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The SQL form works on the source connection and runner, and it reports its errors through the
// host's ReportError.
TSqlForm* NewSqlForm(const TToolsHost& host) {
  auto* form = new TSqlForm(host.Source->GetConnection(), *host.SourceRunner, *host.Dialogs);
  form->OnError = host.ReportError;
  return form;
}

// Query forms use the target (MongoDB) connection and the target runner instead.
TMongoQueryForm* NewQueryForm(const TToolsHost& host) {
  auto* form = new TMongoQueryForm(host.Target->GetConnection(), *host.TargetRunner, *host.Dialogs);
  form->OnError = host.ReportError;
  return form;
}

// What the dialog needs of the catalogue.
struct TCatalogueView {
  // Left empty when the dictionary does not support schemas.
  TStringList schemas;
  // The dictionary's CurrentSchema, or the requested schema when CurrentSchema is empty.
  std::string current;
  std::string fallback;
  bool supportsSchemas = true;
  // Set only when a table name was given, so it stays null for Create Table.
  std::shared_ptr<TTableInfo> table;
};

// Called only inside jobs posted to the source runner, so every dictionary query runs there and
// not in the dialog.
TCatalogueView ReadCatalogue(TDBObjectFactory& source, const std::string& schema,
                             const std::string& table) {
  TDBDictionary& dictionary = source.GetDictionary();
  TCatalogueView view;
  view.supportsSchemas = dictionary.SupportsSchemas();
  if (view.supportsSchemas) view.schemas = dictionary.GetSchemas();
  view.current = dictionary.CurrentSchema.empty() ? schema : dictionary.CurrentSchema;
  view.fallback = dictionary.GetDefaultSchema();
  if (!table.empty()) view.table = dictionary.GetTableInfo(schema, table);
  return view;
}

std::unique_ptr<TCreateTableController> NewDialogController(const TToolsHost& host,
                                                            const TCatalogueView& view) {
  // The creator is chosen by the source's kind name and runs through the source's SQL executor;
  // the controller holds it, and the dialog takes the controller.
  auto controller = std::make_unique<TCreateTableController>(
      NewTableCreator(host.Source->GetKindName(), &host.Source->GetSqlExecutor()));
  controller->SetSchemas(view.schemas, view.current, view.fallback);
  controller->SetShowSchema(view.supportsSchemas);
  return controller;
}

TCreateTableDlg* OpenDialog(const TToolsHost& host,
                            std::unique_ptr<TCreateTableController> controller) {
  auto* dialog = new TCreateTableDlg(std::move(controller), *host.Dialogs, host.Parent);
  // Together with open(), which returns at once, this makes the dialog free itself and its
  // controller when closed, so the returned pointer is only good until then.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}

}  // namespace

// The dot form is used only for a non-empty name made of ASCII letters, digits, '_', '$', '.' or
// '-'. "orders" with ".limit(20)" gives db.orders.find().limit(20), while "my coll" gives
// db.getCollection("my coll").find(), with '"' and '\' escaped by a backslash.
std::string CollectionFindText(const std::string& collection, const std::string& suffix) {
  bool plain = !collection.empty();
  for (char c : collection)
    plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '$' || c == '.' || c == '-');
  if (plain) return "db." + collection + ".find()" + suffix;
  std::string quoted;
  for (char c : collection) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return "db.getCollection(\"" + quoted + "\").find()" + suffix;
}

TSqlForm* OpenSqlFileWindow(const TToolsHost& host, const std::string& fileName,
                            const std::string& title) {
  QWidget* window = host.OpenSqlWindow([&host, &fileName, &title]() -> QWidget* {
    TSqlForm* form = NewSqlForm(host);
    form->setWindowTitle(QString::fromStdString(title + " " + FileNameOnly(fileName)));
    form->LoadFromFile(fileName);
    return form;
  });
  // A null window, when opening failed, stays null through the cast, and the cast relies on the
  // factory having built a TSqlForm.
  return static_cast<TSqlForm*>(window);
}

TSqlForm* OpenSqlResultWindow(const TToolsHost& host, const std::string& statement,
                              const std::string& title) {
  QWidget* window = host.OpenSqlWindow([&host, &statement, &title]() -> QWidget* {
    TSqlForm* form = NewSqlForm(host);
    form->setWindowTitle(QString::fromStdString(title + " " + statement));
    form->SetSqlText(statement);
    return form;
  });
  auto* form = static_cast<TSqlForm*>(window);
  // The statement runs only when a window was created; a null result is passed back unchanged.
  if (form) form->Run();
  return form;
}

TMongoQueryForm* OpenQueryWindow(const TToolsHost& host, const std::string& name) {
  QWidget* window = host.OpenQueryWindow([&host, &name]() -> QWidget* {
    TMongoQueryForm* form = NewQueryForm(host);
    form->setWindowTitle(QString::fromStdString(name + " Query"));
    return form;
  });
  return static_cast<TMongoQueryForm*>(window);
}

TMongoQueryForm* OpenQueryWindowAndRun(const TToolsHost& host, const std::string& text,
                                       const std::string& name) {
  QWidget* window = host.OpenQueryWindow([&host, &text, &name]() -> QWidget* {
    TMongoQueryForm* form = NewQueryForm(host);
    form->setWindowTitle(QString::fromStdString(name + " " + text));
    form->SetQueryText(text);
    return form;
  });
  auto* form = static_cast<TMongoQueryForm*>(window);
  if (form) form->Run();
  return form;
}

void ShowCreateTable(const TToolsHost& host, const std::string& schema,
                     std::function<void()> onCreated) {
  TDBObjectFactory* source = host.Source;
  // If the catalogue read fails, the error goes to host.ReportError and no dialog opens.
  RunJob<TCatalogueView>(
      *host.SourceRunner, [source, schema] { return ReadCatalogue(*source, schema, ""); },
      [host, onCreated](TCatalogueView view) {
        TCreateTableDlg* dialog = OpenDialog(host, NewDialogController(host, view));
        // The pointer refers into the controller that the dialog now owns, so it is valid only
        // while the dialog exists.
        TTableCreator* creator = &dialog->Controller().Creator();
        dialog->OnCreate = [host, creator, onCreated](
                               std::function<void(const std::optional<std::string>&)> done) {
          host.SourceRunner->Post([creator] { creator->ExecuteStatements(); },
                                  [host, done, onCreated](const std::optional<std::string>& error) {
                                    // The error is reported before done, which keeps the dialog
                                    // open on an error and closes it otherwise. onCreated, the
                                    // tree refresh, runs only on success and only after done.
                                    if (error && host.ReportError) host.ReportError(*error);
                                    done(error);
                                    if (!error && onCreated) onCreated();
                                  });
        };
      },
      host.ReportError);
}

void ShowTableStruct(const TToolsHost& host, const std::string& schema, const std::string& table) {
  TDBObjectFactory* source = host.Source;
  RunJob<TCatalogueView>(
      *host.SourceRunner, [source, schema, table] { return ReadCatalogue(*source, schema, table); },
      [host](TCatalogueView view) {
        std::unique_ptr<TCreateTableController> controller = NewDialogController(host, view);
        // ViewOnly is set before FillFrom and before the dialog is built, so the dialog starts in
        // read-only mode.
        controller->ViewOnly = true;
        controller->FillFrom(*view.table);
        OpenDialog(host, std::move(controller));
      },
      host.ReportError);
}

void ShowMongoQueryModal(QWidget* parent, TDialogFactory& dialogs, TMongoObjectFactory& target,
                         TJobRunner& targetRunner, const std::string& shellText) {
  ShowQueryModal(parent, target.GetConnection(), targetRunner, dialogs, shellText);
}

void InstallDatabaseTools(const TToolsHost& host) {
  // The tool classes are registered before any handler below can open a window.
  RegisterToolClasses();
  TMainFormController& controller = *host.Controller;
  // The provider name is read on each call, so titles follow the current provider; the controller
  // is captured by reference, so it must outlive the handlers.
  const auto sourceTitle = [&controller] { return "Source " + controller.ProviderName() + ":"; };
  controller.SetTableDataViewer(
      [host, sourceTitle](const std::string& schema, const std::string& object) {
        // Uses the dictionary's select-all statement for the object, and the window runs it at
        // once.
        const std::string statement = host.Source->GetDictionary().GetSelectAllSQL(schema, object);
        OpenSqlResultWindow(host, statement, sourceTitle());
      });
  controller.SetActionHandler("actOpenSql", [host, sourceTitle] {
    TFileDialogRequest request;
    request.Caption = "Open";
    request.Filter = "Sql File (*.sql)|*.sql";
    request.DefaultExt = "sql";
    // A cancelled file dialog gives no value, so nothing opens.
    if (const auto file = host.Dialogs->AskOpenFileName(request))
      OpenSqlFileWindow(host, *file, sourceTitle());
  });
  controller.SetActionHandler("actQueryTarget", [host] { OpenQueryWindow(host, "MongoDB: "); });
  controller.SetCollectionDataViewer([host](const std::string& collection) {
    // The name is empty, so the title is " " followed by the find text.
    OpenQueryWindowAndRun(host, CollectionFindText(collection, ".limit(20)"), "");
  });
  // The creation callback refreshes the source tree through this pointer once the statements
  // succeed.
  TMainFormController* owner = &controller;
  controller.SetTableCreator([host, owner](const std::string& schema) {
    ShowCreateTable(host, schema, [owner] { owner->SourceTree().Refresh(); });
  });
  controller.SetTableStructViewer([host](const std::string& schema, const std::string& table) {
    ShowTableStruct(host, schema, table);
  });
}

}  // namespace vod

#include "mainwindow/control/DBObjectTreeController.h"

#include "gui/control/DialogFactory.h"
#include "gui/control/JobRunner.h"
#include "source/DBDictionary.h"
#include "source/DBObjectFactory.h"
#include "source/SqlExecutor.h"
#include "source/UniConnection.h"

namespace vod {

// What one catalogue read gives the tree.
struct TDBObjectTreeController::TFill {
  TObjectTreeContent content;
  TStringList schemas;
  std::string schema;
  bool supportsSchemas = true;
};

namespace {

// Images: 0 the database, 1 "Tables", 2 "Views", 3 a table, 4 a view.
TObjectTreeContent SourceTree(std::string rootText, TStringList tables, TStringList views) {
  SortObjectNames(tables);
  SortObjectNames(views);
  TObjectTreeContent content;
  content.RootText = std::move(rootText);
  content.RootImage = 0;
  content.Groups.push_back({"Tables", 1, 3, std::move(tables)});
  content.Groups.push_back({"Views", 2, 4, std::move(views)});
  return content;
}

}  // namespace

TDBObjectTreeController::TDBObjectTreeController(TDBObjectFactory& factory, TJobRunner& runner,
                                                 TDialogFactory& dialogs)
    : TObjectTreeController(runner, dialogs),
      factory_(factory),
      // A plain field of the connection, set when the logon was built.
      providerName_(factory.GetConnection().ProviderName) {}

void TDBObjectTreeController::Fill() {
  Load(true, "");
}

void TDBObjectTreeController::Refresh() {
  if (!Filled()) return;
  Load(false, Content().RootText);
}

void TDBObjectTreeController::Clear() {
  schemas_.clear();
  schema_.clear();
  TObjectTreeController::Clear();
}

// Reads the catalogue on the runner. With withSchemas the schema list and the current schema are
// read too, and the root shows the connection's logon name; otherwise rootText stays.
void TDBObjectTreeController::Load(bool withSchemas, std::string rootText) {
  TDBObjectFactory* factory = &factory_;
  const std::string schema = schema_;
  RunJob<TFill>(
      runner_,
      [factory, withSchemas, schema, rootText] {
        TDBDictionary& dictionary = factory->GetDictionary();
        TFill fill;
        fill.schema = schema;
        fill.supportsSchemas = dictionary.SupportsSchemas();
        if (withSchemas) {
          // A new logon starts in the server's default schema; what was chosen on an earlier
          // connection may not exist on this one.
          dictionary.CurrentSchema.clear();
          dictionary.CurrentObject.clear();
          if (fill.supportsSchemas) fill.schemas = dictionary.GetSchemas();
          fill.schema = dictionary.GetDefaultSchema();
        }
        fill.content =
            SourceTree(withSchemas ? dictionary.GetConnectionName() : rootText,
                       dictionary.GetTables(fill.schema), dictionary.GetViews(fill.schema));
        return fill;
      },
      [this, withSchemas](TFill fill) {
        if (withSchemas) {
          schemas_ = std::move(fill.schemas);
          supportsSchemas_ = fill.supportsSchemas;
        }
        schema_ = fill.schema;
        SetContent(std::move(fill.content));
      },
      [this](const std::string& error) { ReportError(error); });
}

void TDBObjectTreeController::SelectSchema(const std::string& schema) {
  if (!Filled() || schema.empty()) return;
  schema_ = schema;
  TDBObjectFactory* factory = &factory_;
  runner_.Post(
      [factory, schema] {
        // The search path names exactly this schema; the server quotes the name.
        factory->GetConnection().Execute("select set_config('search_path', quote_ident($1), false)",
                                         {schema});
        factory->GetDictionary().CurrentSchema = schema;
      },
      [this](const std::optional<std::string>& error) {
        if (error) ReportError(*error);
      });
  Load(false, schema);
}

void TDBObjectTreeController::Select(const TObjectTreeNode& node) {
  TObjectTreeController::Select(node);
  if (node.Level != 3) return;
  TDBObjectFactory* factory = &factory_;
  const std::string name = node.Name;
  runner_.PostQuiet([factory, name] { factory->GetDictionary().CurrentObject = name; });
}

bool TDBObjectTreeController::CheckTableSelected() {
  if (TableSelected()) return true;
  dialogs_.ShowMessage("Please select a table.");
  return false;
}

bool TDBObjectTreeController::CheckObjectSelected() {
  if (ObjectSelected()) return true;
  dialogs_.ShowMessage("Please select a " + providerName_ + " table or view.");
  return false;
}

void TDBObjectTreeController::DropTable() {
  if (!CheckTableSelected()) return;
  const std::string table = SelectedIn(TablesGroup);
  if (!ConfirmDrop("table", table)) return;
  TDBObjectFactory* factory = &factory_;
  const std::string schema = schema_;
  runner_.Post(
      [factory, schema, table] {
        factory->GetSqlExecutor().Execute(factory->GetDictionary().GetDropTableSQL(schema, table));
      },
      [this](const std::optional<std::string>& error) {
        if (error) ReportError(*error);
        Refresh();
      });
}

}  // namespace vod

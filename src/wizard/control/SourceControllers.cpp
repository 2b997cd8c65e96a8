/*
 * Controllers and views for the wizard's source pages: one table of a schema, a typed query,
 * several ticked tables of a schema, and a wrapper that previews sample rows. Each controller's
 * CreateView builds its view over the UI package and hooks control events. LoadFromModel and
 * SaveToModel then copy between the controls and the options object that Model must be, and
 * Options() throws if it is not. Handlers that rewrite controls do so with events muted and then
 * report a single Changed. Set controllers own sub-controllers made by the session factory, give
 * them a part of the model and of the UI package, and forward their changes.
 */
#include "wizard/control/SourceControllers.h"

#include <algorithm>

#include "app/base/Utf8.h"
#include "gui/control/DialogFactory.h"
#include "session/SessionObjectFactory.h"
#include "session/SourceSetOptions.h"
#include "source/DBDictionary.h"
#include "source/DBObjectFactory.h"
#include "source/QuerySourceOptions.h"
#include "source/SchemaChoiceOptions.h"
#include "source/SourceItemsOptions.h"
#include "source/SourceSchemaOptions.h"
#include "source/SourceTableOptions.h"
#include "source/TableSourceOptions.h"

namespace vod {
namespace {

// Columns of the table-set grid, in the order given to SetColumns in TSchemaChoiceView: the
// "Include" check box, then the table name.
constexpr int IncludeColumn = 0;
constexpr int NameColumn = 1;
// Caps only the width that cell text can grow a preview column to; header widths come from the
// name length uncapped.
constexpr int MaxPreviewWidth = 200;

// Exact string comparison through std::find, so a name differing only in letter case is not
// contained.
bool Contains(const TStringList& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// Fills a combo box's entries and keeps its text.
void SetItemsKeepText(TComboControl& combo, const TStringList& items) {
  // The text is read before SetItems because replacing the items may change it. If it is not one
  // of the new items it is put back as free text.
  const std::string text = combo.Text();
  combo.SetItems(items);
  if (!combo.Select(text)) combo.SetText(text);
}

}  // namespace

TDBDictionary& SourceDictionary() {
  return RequireSourceObjectFactory().GetDictionary();
}

// Schema part.

TSourceSchemaView::TSourceSchemaView(TSourceSchemaUIPackage& package) : package_(package) {
  // When the database has no schemas, the combo and its label are hidden; Schema() then yields ""
  // and Validate passes without looking at the text.
  TDBDictionary& dictionary = SourceDictionary();
  const bool schemas = dictionary.SupportsSchemas();
  package_.cbbSourceSchema->SetVisible(schemas);
  package_.lblSourceSchema->SetVisible(schemas);
  if (schemas) package_.cbbSourceSchema->SetItems(dictionary.GetSchemas());
}

void TSourceSchemaView::ShowSchema(TDataConvertView& view, const std::string& schema,
                                   bool showViews) {
  // The check box is set even when the schema list is hidden.
  package_.chkShowViews->SetChecked(showViews);
  if (!package_.cbbSourceSchema->Visible()) return;
  // An unknown schema stays as the combo's text so the user sees it; an empty one is set silently.
  if (package_.cbbSourceSchema->Select(schema)) return;
  package_.cbbSourceSchema->SetText(schema);
  if (!schema.empty()) view.ShowMessage("Source DB Schema: \"" + schema + "\" not exists.");
}

bool TSourceSchemaView::Validate(TDataConvertView& view) const {
  TComboControl& combo = *package_.cbbSourceSchema;
  // Passes when the list is hidden, when it has no items, or when the text is non-blank. The text
  // is not checked against the list here, unlike the table name below.
  if (!combo.Visible() || combo.Items().empty() || !Trim(combo.Text()).empty()) return true;
  view.ShowMessage("choice or input schema name");
  combo.SetFocus();
  return false;
}

bool TSourceSchemaView::Known() const {
  // Lets the OnChange handlers skip partial input. For example, typing "sales" gives "s", "sa",
  // "sal" and "sale" (not listed), so only the fifth keystroke triggers SchemaChanged.
  return Contains(package_.cbbSourceSchema->Items(), Trim(package_.cbbSourceSchema->Text()));
}

std::string TSourceSchemaView::Schema() const {
  return package_.cbbSourceSchema->Visible() ? Trim(package_.cbbSourceSchema->Text()) : "";
}

bool TSourceSchemaView::ShowViews() const {
  return package_.chkShowViews->Checked();
}

// Table page.

TTableSourceView::TTableSourceView(TTableSourceUIPackage& package)
    : TDataConvertView(package), Schema(package.Schema), parts_(package) {}

bool TTableSourceView::Validate() {
  // The schema is checked first, so focus lands on the schema combo before the table combo.
  if (!Schema.Validate(*this)) return false;
  TComboControl& table = *parts_.Table.cbbSourceTable;
  const std::string name = Trim(table.Text());
  if (name.empty()) {
    ShowMessage("choice or input table name");
    table.SetFocus();
    return false;
  }
  if (!Contains(table.Items(), name)) {
    ShowMessage("Source DB Table: \"" + name + "\" not exists.");
    table.SetFocus();
    return false;
  }
  return true;
}

TTableSourceOptions& TTableSourceController::Options() const {
  // Every member that reaches the options goes through here, so a model of another type fails with
  // a named exception rather than a null dereference.
  auto* options = dynamic_cast<TTableSourceOptions*>(Model);
  if (!options) throw Exception(ClassName() + ": the model is not a table source");
  return *options;
}

void TTableSourceController::CreateView() {
  // A reference dynamic_cast throws std::bad_cast if the package is of another type.
  auto& package = dynamic_cast<TTableSourceUIPackage&>(*UIPackage);
  auto view = std::make_unique<TTableSourceView>(package);
  // The raw pointer is taken before ownership moves into View; the lambdas capture it and rely on
  // View keeping the object alive.
  TTableSourceView* v = view.get();
  View = std::move(view);
  // A name being typed is read once it names a schema or table of the lists (or when the page
  // is left): its first letters name none.
  v->RegisterEvent(*package.Schema.cbbSourceSchema, "OnChange", [this, v] {
    if (v->Schema.Known()) SchemaChanged();
  });
  v->RegisterEvent(*package.Schema.chkShowViews, "OnClick", [this] { SchemaChanged(); });
  v->RegisterEvent(*package.Table.cbbSourceTable, "OnChange", [this, v] {
    TComboControl& table = *v->Parts().Table.cbbSourceTable;
    // pending_ stays true while the text is not a listed table, and HasPendingChanges returns it.
    // Only a complete, listed name is reported through Changed.
    pending_ = !Contains(table.Items(), Trim(table.Text()));
    if (!pending_) v->Changed(&table);
  });
  package.Table.btnShowSourceTableData->Event("OnClick") = [this, v] {
    // Blank text does nothing; otherwise the dictionary's select-all SQL for the current schema
    // and table is handed to ShowSourceData when that service is set.
    const std::string table = Trim(v->Parts().Table.cbbSourceTable->Text());
    if (table.empty()) return;
    TPageServices& services = v->Services();
    if (services.ShowSourceData)
      services.ShowSourceData(SourceDictionary().GetSelectAllSQL(v->Schema.Schema(), table));
  };
  // A new page shows the schema the session starts with and its tables.
  if (Model) LoadFromModel();
}

void TTableSourceController::ShowTables() {
  // Replaces the combo's items with the schema's tables while keeping what the user typed.
  SetItemsKeepText(*PageView().Parts().Table.cbbSourceTable, Options().SchemaOptions().Tables);
}

void TTableSourceController::SchemaChanged() {
  TTableSourceOptions& options = Options();
  // Schema and ShowViews are written into the options before RefreshTables, so the refresh reads
  // the tables with the new values. TableOptions mirrors the same ShowViews flag.
  options.SetSchema(PageView().Schema.Schema());
  options.SchemaOptions().ShowViews = PageView().Schema.ShowViews();
  options.TableOptions().ShowViews = options.SchemaOptions().ShowViews;
  options.SchemaOptions().RefreshTables();
  {
    // Muted so that refilling and clearing the table combo do not run its OnChange handler.
    TMutedEvents muted(View.get());
    ShowTables();
    // A table of the old schema is no table of this one.
    TComboControl& table = *PageView().Parts().Table.cbbSourceTable;
    // For example, with "orders" typed and the new schema listing only "customers", the text is
    // cleared.
    if (!Contains(table.Items(), Trim(table.Text()))) table.SetText("");
  }
  // Outside the muted block, so the schema change is reported once, with no sender.
  View->Changed(nullptr);
}

void TTableSourceController::LoadFromModel() {
  TTableSourceOptions& options = Options();
  TTableSourceView& view = PageView();
  TMutedEvents muted(&view);
  view.Schema.ShowSchema(view, options.SchemaOptions().Schema, options.SchemaOptions().ShowViews);
  ShowTables();
  TComboControl& table = *view.Parts().Table.cbbSourceTable;
  // A saved table missing from the list is kept as text, as with the schema.
  if (!table.Select(options.Table())) table.SetText(options.Table());
  // One table of a session of many: the set decides the schema and the table.
  const bool single = SetType == SetType1To1;
  view.Parts().Schema.cbbSourceSchema->SetEnabled(single);
  table.SetEnabled(single);
  view.Parts().Schema.chkShowViews->SetVisible(single);
}

void TTableSourceController::SaveToModel() {
  // The typed text is about to be in the model, so nothing is pending any more.
  pending_ = false;
  TTableSourceOptions& options = Options();
  TTableSourceView& view = PageView();
  options.SetSchema(view.Schema.Schema());
  options.SchemaOptions().ShowViews = view.Schema.ShowViews();
  options.TableOptions().ShowViews = options.SchemaOptions().ShowViews;
  options.SetItemName(Trim(view.Parts().Table.cbbSourceTable->Text()));
}

bool TTableSourceController::CanRefreshModel() const {
  // A refresh needs a table name; blank or whitespace-only names refuse it.
  return !Trim(Options().Table()).empty();
}

// Query page.

TQuerySourceView::TQuerySourceView(TSourceQueryUIPackage& package)
    : TDataConvertView(package), parts_(package) {}

bool TQuerySourceView::Validate() {
  if (!Trim(parts_.edtSql->Text()).empty()) return true;
  ShowMessage("Please input query.");
  parts_.edtSql->SetFocus();
  return false;
}

TQuerySourceOptions& TQuerySourceController::Options() const {
  auto* options = dynamic_cast<TQuerySourceOptions*>(Model);
  if (!options) throw Exception(ClassName() + ": the model is not a query source");
  return *options;
}

void TQuerySourceController::CreateView() {
  auto& package = dynamic_cast<TSourceQueryUIPackage&>(*UIPackage);
  auto view = std::make_unique<TQuerySourceView>(package);
  TQuerySourceView* v = view.get();
  View = std::move(view);
  // Typing is not reading: the query runs when asked ("Show Data") or when the page is left.
  v->RegisterEvent(*package.edtSql, "OnChange", [this] { pending_ = true; });
  v->RegisterEvent(*package.btnGetFields, "OnClick");
  package.btnRun->Event("OnClick") = [v] {
    const std::string sql = Trim(v->Parts().edtSql->Text());
    TPageServices& services = v->Services();
    // The trimmed text runs only when non-empty and the ShowSourceData service is set. The model
    // is not updated by this.
    if (!sql.empty() && services.ShowSourceData) services.ShowSourceData(QueryStatement(sql));
  };
}

void TQuerySourceController::LoadFromModel() {
  // Muted so that SetText does not run the OnChange handler; pending_ is reset afterwards because
  // the text now matches the model.
  TMutedEvents muted(View.get());
  static_cast<TQuerySourceView&>(*View).Parts().edtSql->SetText(Options().Sql());
  pending_ = false;
}

void TQuerySourceController::SaveToModel() {
  // Stored untrimmed; CanRefreshModel trims when it checks for emptiness.
  Options().SetSql(static_cast<TQuerySourceView&>(*View).Parts().edtSql->Text());
  pending_ = false;
}

bool TQuerySourceController::CanRefreshModel() const {
  return !Trim(Options().Sql()).empty();
}

// Data-showing wrapper.

TShowDataSourceController::TShowDataSourceController(const std::string& originType)
    : wrapped_(TakeAs<TSourceController>(
          GlobalSessionObjectFactory().NewSourceController(originType), "TSourceController")) {
  // Listed as a sub-controller; ownership stays with wrapped_.
  SubControllers.push_back(wrapped_.get());
}

TShowDataSourceController::~TShowDataSourceController() = default;

void TShowDataSourceController::SetModel(TDataConvertModel* model) {
  // The base model is set first so SourceOptions() can reach the options whose WithSampleRows flag
  // is turned on. SetType is copied before the wrapped SetModel so the wrapped controller has it
  // when its model arrives.
  TSourceController::SetModel(model);
  // The preview shows sample rows: the source's structure refresh reads them too.
  if (TSourceOptions* options = SourceOptions()) options->WithSampleRows = true;
  wrapped_->SetType = SetType;
  wrapped_->SetModel(model);
}

void TShowDataSourceController::InitUIForSubControllers() {
  auto& package = dynamic_cast<TShowDataSourceUIPackage&>(*UIPackage);
  wrapped_->SetUIPackage(&package.Wrapped());
  // Each change of the wrapped page first redraws the preview, then passes the same sender on to
  // this controller's listener, if any.
  wrapped_->OnChange = [this](TControl* sender) {
    ShowData();
    if (OnChange) OnChange(sender);
  };
  ShowData();
}

void TShowDataSourceController::LoadFromModel() {
  ShowData();
}

void TShowDataSourceController::ShowData() {
  auto& package = dynamic_cast<TShowDataSourceUIPackage&>(*UIPackage);
  TSourceOptions* options = SourceOptions();
  // none is an lvalue like SampleRows, so the conditional binds a const reference to either
  // without copying the rows.
  static const std::vector<TStringList> none;
  FillPreviewGrid(*package.grdData, options ? options->SourceColumnNames : TStringList{},
                  options ? options->SampleRows : none);
}

void FillPreviewGrid(TGridControl& grid, const TStringList& columns,
                     const std::vector<TStringList>& rows) {
  // Widths scale with the font. With font 10, the row-number column is 40, the placeholder column
  // for no source columns is 80, and a header "Name" is 40.
  const int font = grid.FontSize();
  std::vector<TGridColumn> layout;
  layout.push_back({"", TGridColumnKind::ReadOnly, true, false, font * 4});
  if (columns.empty()) layout.push_back({"", TGridColumnKind::ReadOnly, true, false, font * 8});
  for (const std::string& name : columns) {
    const int width = font * static_cast<int>(utf8::Length(name));
    layout.push_back({name, TGridColumnKind::ReadOnly, true, false, width});
  }
  // At most SampleRowCount rows are shown, whatever the options hold.
  const std::size_t shown = std::min<std::size_t>(rows.size(), TSourceOptions::SampleRowCount);
  grid.SetColumns(layout);
  // A source with no rows still gets one empty row.
  grid.SetRowCount(shown == 0 ? 1 : static_cast<int>(shown));
  for (std::size_t r = 0; r < shown; ++r) {
    const int row = static_cast<int>(r);
    grid.SetCell(0, row, std::to_string(r + 1));
    // Stops at the shorter of the header and the row, so short rows leave blank cells and extra
    // values are dropped.
    for (std::size_t c = 0; c < columns.size() && c < rows[r].size(); ++c) {
      const int column = static_cast<int>(c) + 1;
      grid.SetCell(column, row, rows[r][c]);
      const int width =
          std::min(MaxPreviewWidth, font * static_cast<int>(utf8::Length(rows[r][c])));
      // Widths only grow. With font 10, "Stockholm" (9 characters) widens a 40 column to 90, while
      // a 30-character value is capped at 200. layout tracks the current widths so SetColumnWidth
      // is called only on growth.
      if (width > layout[static_cast<std::size_t>(column)].Width) {
        layout[static_cast<std::size_t>(column)].Width = width;
        grid.SetColumnWidth(column, width);
      }
    }
  }
}

// Table-set page.

TSchemaChoiceView::TSchemaChoiceView(TSchemaChoiceUIPackage& package)
    : TDataConvertView(package), Schema(package.Schema), parts_(package) {
  parts_.Items.grdTableList->SetColumns({{"Include", TGridColumnKind::Check, true, false, 60},
                                         {"Table", TGridColumnKind::Button, true, false, 0}});
}

bool TSchemaChoiceView::Validate() {
  if (!Schema.Validate(*this)) return false;
  if (!TickedItems().empty()) return true;
  ShowMessage("Please select items.");
  parts_.Items.grdTableList->SetFocus();
  return false;
}

void TSchemaChoiceView::ShowTables(const TStringList& tables) {
  TGridControl& grid = *parts_.Items.grdTableList;
  // Every listed table starts ticked, which drops any earlier ticks.
  grid.SetRowCount(static_cast<int>(tables.size()));
  for (std::size_t i = 0; i < tables.size(); ++i) {
    grid.SetChecked(IncludeColumn, static_cast<int>(i), true);
    grid.SetCell(NameColumn, static_cast<int>(i), tables[i]);
  }
}

TStringList TSchemaChoiceView::TickedItems() const {
  TGridControl& grid = *parts_.Items.grdTableList;
  TStringList items;
  for (int row = 0; row < grid.RowCount(); ++row)
    if (grid.Checked(IncludeColumn, row)) items.push_back(grid.Cell(NameColumn, row));
  return items;
}

void TSchemaChoiceView::TickExactly(const TStringList& items) {
  TGridControl& grid = *parts_.Items.grdTableList;
  for (int row = 0; row < grid.RowCount(); ++row)
    grid.SetChecked(IncludeColumn, row, Contains(items, grid.Cell(NameColumn, row)));
}

void TSchemaChoiceView::TickAll(bool ticked) {
  TGridControl& grid = *parts_.Items.grdTableList;
  for (int row = 0; row < grid.RowCount(); ++row) grid.SetChecked(IncludeColumn, row, ticked);
}

TSchemaChoiceOptions& TSchemaChoiceController::Options() const {
  auto* options = dynamic_cast<TSchemaChoiceOptions*>(Model);
  if (!options) throw Exception(ClassName() + ": the model is not a schema choice");
  return *options;
}

void TSchemaChoiceController::CreateView() {
  auto& package = dynamic_cast<TSchemaChoiceUIPackage&>(*UIPackage);
  auto view = std::make_unique<TSchemaChoiceView>(package);
  TSchemaChoiceView* v = view.get();
  View = std::move(view);
  v->RegisterEvent(*package.Schema.cbbSourceSchema, "OnChange", [this, v] {
    if (v->Schema.Known()) SchemaChanged();
  });
  v->RegisterEvent(*package.Schema.chkShowViews, "OnClick", [this] { SchemaChanged(); });
  // Ticks are read when the page is left: ticking reads nothing from the databases.
  package.Items.btnSelectAll->Event("OnClick") = [v] { v->TickAll(true); };
  package.Items.btnSelectNone->Event("OnClick") = [v] { v->TickAll(false); };
  TGridControl& grid = *package.Items.grdTableList;
  // EventRow below zero or a button outside the name column is ignored; a name button previews
  // that table's select-all SQL.
  grid.Event("OnButtonClick") = [v, &grid] {
    if (grid.EventRow < 0 || grid.EventColumn != NameColumn) return;
    TPageServices& services = v->Services();
    if (services.ShowSourceData)
      services.ShowSourceData(SourceDictionary().GetSelectAllSQL(
          v->Schema.Schema(), grid.Cell(NameColumn, grid.EventRow)));
  };
  if (Model) LoadFromModel();
}

void TSchemaChoiceController::SchemaChanged() {
  TSchemaChoiceOptions& options = Options();
  options.SchemaOptions().Schema = PageView().Schema.Schema();
  options.SchemaOptions().ShowViews = PageView().Schema.ShowViews();
  options.SchemaOptions().RefreshTables();
  {
    TMutedEvents muted(View.get());
    // Re-ticks every table of the new schema; the ticks are then reported once as a change after
    // the mute ends.
    PageView().ShowTables(options.SchemaOptions().Tables);
  }
  View->Changed(nullptr);
}

void TSchemaChoiceController::LoadFromModel() {
  TSchemaChoiceOptions& options = Options();
  TSchemaChoiceView& view = PageView();
  TMutedEvents muted(&view);
  view.Schema.ShowSchema(view, options.SchemaOptions().Schema, options.SchemaOptions().ShowViews);
  view.ShowTables(options.SchemaOptions().Tables);
  // An empty saved list leaves every table ticked. For example, a session with no items loads with
  // all tables of the schema selected.
  if (!options.ItemsOptions().Items.empty()) view.TickExactly(options.ItemsOptions().Items);
}

void TSchemaChoiceController::SaveToModel() {
  TSchemaChoiceOptions& options = Options();
  options.SchemaOptions().Schema = PageView().Schema.Schema();
  options.SchemaOptions().ShowViews = PageView().Schema.ShowViews();
  // Only ticked rows are saved; the schema and ShowViews are taken from the page at the same time.
  options.ItemsOptions().Items = PageView().TickedItems();
}

// Source sets.

T1ItemSourceSetController::T1ItemSourceSetController(const std::string& itemType)
    : item_(TakeAs<TSourceController>(GlobalSessionObjectFactory().NewSourceController(itemType),
                                      "TSourceController")) {
  SubControllers.push_back(item_.get());
}

T1ItemSourceSetController::~T1ItemSourceSetController() = default;

void T1ItemSourceSetController::SetModel(TDataConvertModel* model) {
  TDataConvertController::SetModel(model);
  // Only a TSourceSetOptions model reaches the item controller, together with its SetType. Any
  // other model leaves the item with whatever it had before.
  if (auto* set = dynamic_cast<TSourceSetOptions*>(model)) {
    item_->SetType = set->SourceOptions().SetType;
    item_->SetModel(&set->SourceOptions());
  }
}

void T1ItemSourceSetController::InitUIForSubControllers() {
  // The item controller drives the same package as the set, not a part of it.
  item_->SetUIPackage(UIPackage);
  ForwardChanges(*item_);
}

TNItemSourceSetController::TNItemSourceSetController(const std::string& itemType,
                                                     std::string setType)
    : choice_(TakeAs<TDataConvertController>(
          GlobalSessionObjectFactory().NewSourceSetChoiceController(itemType),
          "TDataConvertController")),
      setType_(std::move(setType)) {
  SubControllers.push_back(choice_.get());
}

TNItemSourceSetController::~TNItemSourceSetController() = default;

void TNItemSourceSetController::SetModel(TDataConvertModel* model) {
  TDataConvertController::SetModel(model);
  // The choice controller receives only the set's Choice() part, and only when the model is a
  // TNItemSourceSetOptions.
  if (auto* set = dynamic_cast<TNItemSourceSetOptions*>(model)) choice_->SetModel(&set->Choice());
}

void TNItemSourceSetController::InitUIForSubControllers() {
  auto& package = dynamic_cast<TNItemSourceSetUIPackage&>(*UIPackage);
  // Unlike the one-item set, the choice controller is bound to the package's Choice() part.
  choice_->SetUIPackage(&package.Choice());
  ForwardChanges(*choice_);
}

}  // namespace vod

/*
 * Drives the item map page of many-to-many conversions: a grid with one row per chosen source
 * table, where each row is ticked or not, given a destination collection or the to-be-created
 * marker, and given a field map. TNToNItemMapController owns three column controllers, gives them
 * the same model and view, and passes SourceChanged to source, destination and fields in that
 * order, so rows exist before destinations are proposed and destinations exist before field maps
 * are built. Field maps are name-value entries keyed by source table name in the destination
 * column options, built or edited through a lazily made TFieldsMapper around the Map Fields
 * dialog. Bulk grid rewrites run inside a TMutedEvents scope.
 */
#include "wizard/control/ItemMap.h"

#include <algorithm>

#include "mongo/MongoCollectionItemMapDestColumnOptions.h"
#include "mongo/MongoCollectionsContainOptions.h"
#include "session/DestOptions.h"
#include "session/DestSetOptions.h"
#include "session/ItemMapOptions.h"
#include "session/SessionObjectFactory.h"
#include "session/SourceSetOptions.h"
#include "source/DBDictionary.h"
#include "source/SchemaChoiceOptions.h"
#include "source/SourceSchemaOptions.h"
#include "wizard/control/FieldMap.h"
#include "wizard/control/SourceControllers.h"

namespace vod {
namespace {

// Exact match through operator==, unlike the SameText checks used against the marker elsewhere in
// this file.
bool Contains(const TStringList& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

template <class T>
T& ModelAs(TDataConvertModel* model, const char* what) {
  // dynamic_cast yields null both for a null model and for one of another type, so either case
  // throws; for example, Options() on a model that is not TNToNItemMapOptions throws "The item
  // map's model is missing".
  auto* typed = dynamic_cast<T*>(model);
  if (!typed) throw Exception(std::string("The item map's ") + what + " is missing");
  return *typed;
}

}  // namespace

// View.

TItemMapView::TItemMapView(TItemMapUIPackage& package)
    : TDataConvertView(package), parts_(package) {
  using K = TGridColumnKind;
  // The order here must match TItemMapColumnConfig's defaults (Include 0 through Rows 5), because
  // every cell access goes through those indices.
  Grid().SetColumns({{"Include", K::Check, false, false, 60},
                     {"Source Item", K::Button, true, false, 240},
                     {"Destination Item", K::PickList, true, false, 240},
                     {"Fields", K::Image, true, false, 60},
                     {"Result", K::ReadOnly, false, false, 90},
                     {"Rows", K::ReadOnly, false, false, 90}});
}

bool TItemMapView::HasExistingDest(int row) const {
  const std::string dest = DestName(row);
  // An empty cell and the marker both give false, so only a real collection name lets fields be
  // mapped for the row.
  return !dest.empty() && !SameText(dest, ToBeCreatedMarker);
}

void TItemMapView::ShowResults() {
  Grid().SetColumnVisible(Columns().Result, true);
  Grid().SetColumnVisible(Columns().Rows, true);
}

// Always returns false so that validators can end with return Refuse(...); a row of -1 leaves the
// selection as it is.
bool TItemMapView::Refuse(const std::string& message, int row) {
  ShowMessage(message);
  if (row >= 0) Grid().SetSelectedRow(row);
  Grid().SetFocus();
  return false;
}

// Column controllers.

TNToNItemMapOptions& TItemMapColumnController::Options() const {
  return ModelAs<TNToNItemMapOptions>(Model, "model");
}

TNItemSourceSetOptions& TItemMapColumnController::SourceSet() const {
  // Each call goes through Options(), so every access re-checks the model's type and throws if it
  // no longer fits.
  return ModelAs<TNItemSourceSetOptions>(&Options().SourceSet(), "source set");
}

TNItemDestSetOptions& TItemMapColumnController::DestSet() const {
  return ModelAs<TNItemDestSetOptions>(&Options().DestSet(), "destination set");
}

// Rebuilds the grid from the source set's chosen items: 3 chosen tables give 3 rows, all ticked,
// with destination and result cells blanked, so any destinations shown before are lost until the
// destination controller fills them again.
void TTableItemMapSourceColumnController::FillRows() {
  TItemMapView& view = *ItemView;
  TGridControl& grid = view.Grid();
  const TStringList names = SourceSet().ChosenItems();
  grid.SetRowCount(static_cast<int>(names.size()));
  for (std::size_t i = 0; i < names.size(); ++i) {
    const int row = static_cast<int>(i);
    grid.SetChecked(view.Columns().Include, row, true);
    grid.SetCell(view.Columns().Source, row, names[i]);
    for (int column : {view.Columns().Dest, view.Columns().Result, view.Columns().Rows})
      grid.SetCell(column, row, "");
    grid.SetCell(view.Columns().Fields, row, "...");
  }
}

void TTableItemMapSourceColumnController::SourceChanged() {
  TMutedEvents muted(ItemView);
  FillRows();
}

void TTableItemMapSourceColumnController::LoadFromModel() {
  TMutedEvents muted(ItemView);
  FillRows();
}

void TTableItemMapSourceColumnController::SaveToModel() {
  bool all = true;
  // A grid with zero rows leaves all true.
  for (int row = 0; row < ItemView->RowCount(); ++row) all = all && ItemView->Included(row);
  Options().SourceColumns().IncludeAllSourceItems = all;
}

bool TTableItemMapSourceColumnController::Validate() {
  for (int row = 0; row < ItemView->RowCount(); ++row)
    if (ItemView->Included(row)) return true;
  return ItemView->Refuse("please select items", -1);
}

// When the destination container is not Mongo collections options, the list holds only the marker.
// The marker always goes last, which AfterRun relies on when inserting new names.
void TMongoCollectionItemMapDestColumnController::FillDestList() {
  auto* contain = dynamic_cast<TMongoCollectionsContainOptions*>(&DestSet().Contain());
  TStringList list;
  if (contain) {
    contain->RefreshCollectionNames();
    list = contain->CollectionNames;
  }
  list.push_back(ToBeCreatedMarker);
  ItemView->Grid().SetPickList(ItemView->Columns().Dest, list);
}

void TMongoCollectionItemMapDestColumnController::ProposeDestinations() {
  TItemMapView& view = *ItemView;
  TGridControl& grid = view.Grid();
  // The marker is removed from this copy so that MatchCollection only ever sees real collection
  // names.
  TStringList collections = grid.PickList(view.Columns().Dest);
  collections.erase(std::remove(collections.begin(), collections.end(), ToBeCreatedMarker),
                    collections.end());
  for (int row = 0; row < grid.RowCount(); ++row) {
    grid.SetChecked(view.Columns().Include, row, true);
    // Overwrites every row's destination and re-ticks it, discarding earlier choices.
    grid.SetCell(view.Columns().Dest, row, MatchCollection(view.SourceName(row), collections));
  }
}

void TMongoCollectionItemMapDestColumnController::SourceChanged() {
  TMutedEvents muted(ItemView);
  // FillDestList always adds the marker, so an empty pick list means it was never filled; later
  // source changes reuse the loaded collection names instead of reading them again.
  if (ItemView->Grid().PickList(ItemView->Columns().Dest).empty()) FillDestList();
  ProposeDestinations();
}

void TMongoCollectionItemMapDestColumnController::DestChanged() {
  TMutedEvents muted(ItemView);
  FillDestList();
  ProposeDestinations();
}

void TMongoCollectionItemMapDestColumnController::LoadFromModel() {
  TItemMapView& view = *ItemView;
  TGridControl& grid = view.Grid();
  TMutedEvents muted(&view);
  FillDestList();
  const TStringList list = grid.PickList(view.Columns().Dest);
  const TItemMapItems& items = Options().Items;
  // Rows come from an earlier FillRows; a row whose table has no stored item is unticked, and a
  // stored destination missing from the list is shown blank.
  for (int row = 0; row < grid.RowCount(); ++row) {
    const std::string source = view.SourceName(row);
    // The first stored item with exactly the row's source name wins.
    const auto item = std::find_if(items.begin(), items.end(), [&source](const TItemMapItem& i) {
      return i.SourceName == source;
    });
    if (item == items.end()) {
      grid.SetChecked(view.Columns().Include, row, false);
      continue;
    }
    grid.SetChecked(view.Columns().Include, row, item->Included);
    std::string dest = item->DestName;
    // A collection made by an earlier run is the one to fill now.
    if (SameText(dest, ToBeCreatedMarker) && Contains(list, source)) dest = source;
    // For example, a stored marker for table orders, with orders now in the list, shows orders; a
    // stored name no longer in the list shows an empty cell.
    grid.SetCell(view.Columns().Dest, row, Contains(list, dest) ? dest : "");
  }
}

void TMongoCollectionItemMapDestColumnController::SaveToModel() {
  TItemMapView& view = *ItemView;
  TItemMapItems& items = Options().Items;
  // The whole list is rebuilt in grid order, so items for tables no longer shown are dropped.
  items.clear();
  for (int row = 0; row < view.RowCount(); ++row)
    items.push_back({view.Included(row), view.SourceName(row), view.DestName(row)});
}

bool TMongoCollectionItemMapDestColumnController::Validate() {
  TItemMapView& view = *ItemView;
  bool any = false;
  for (int row = 0; row < view.RowCount(); ++row) {
    if (!view.Included(row)) continue;
    any = true;
    if (Trim(view.DestName(row)).empty())
      return view.Refuse("please config dest collection #" + std::to_string(row + 1), row);
  }
  // Refuse returns false, so this is true only when some row was ticked.
  return any || view.Refuse("please select collections", -1);
}

void TMongoCollectionItemMapDestColumnController::AfterRun() {
  TItemMapView& view = *ItemView;
  TGridControl& grid = view.Grid();
  TMutedEvents muted(&view);
  TStringList list = grid.PickList(view.Columns().Dest);
  for (int row = 0; row < grid.RowCount(); ++row) {
    // Only ticked rows still on the marker are changed; the run named their new collections.
    if (!view.Included(row) || !SameText(view.DestName(row), ToBeCreatedMarker)) continue;
    const std::string made = SourceSet().DestNameFor(view.SourceName(row));
    if (!Contains(list, made)) {
      // Inserting before the last element keeps the marker last; an empty list just appends.
      list.insert(list.end() - (list.empty() ? 0 : 1), made);
      // The pick list is reset only when a new name was added.
      grid.SetPickList(view.Columns().Dest, list);
    }
    grid.SetCell(view.Columns().Dest, row, made);
  }
}

// Fields mapper.

TFieldsMapper::TFieldsMapper(TPageServices& services) {
  // The dialog gets services before the package binds its controls, and the controller receives
  // the package only after it is bound.
  dialog_ = TakeAs<TModalPage>(
      TConvertSessionObjectFactory::CreateUIObject("MapFieldsDlg", TUIClassArgs{}), "TModalPage");
  dialog_->SetServices(&services);
  package_ = std::make_unique<TFieldMapUIPackage>();
  package_->Bind(*dialog_);
  controller_ = std::make_unique<TMongoCollectionFieldMapController>();
  controller_->DialogStyle = true;
  controller_->SetUIPackage(package_.get());
}

TFieldsMapper::~TFieldsMapper() {
  // The view goes before the dialog whose controls it holds.
  controller_.reset();
}

void TFieldsMapper::Prepare(const std::string& tableName, const TStringList& fieldsMaps) {
  const std::string stored = NameValueOf(fieldsMaps, tableName);
  // Without a stored map, DestChanged builds the automatic mapping from the options set earlier.
  if (stored.empty()) {
    controller_->DestChanged();
    return;
  }
  {
    // The rows and destination fields are filled muted; events resume before the stored map is
    // decoded over them.
    TMutedEvents muted(controller_->View.get());
    controller_->FillSourceRows();
    controller_->FillDestFields();
  }
  controller_->DecodeIntoView(stored);
}

std::string TFieldsMapper::AutoMapped() {
  // Relies on SetOptions having been called first, as PointAt does.
  controller_->DestChanged();
  return controller_->EncodeView();
}

bool TFieldsMapper::Edit(const std::string& tableName, const TStringList& fieldsMaps) {
  Prepare(tableName, fieldsMaps);
  return dialog_->ShowModal();
}

std::string TFieldsMapper::EncodeView() const {
  return controller_->EncodeView();
}

// Fields column.

TMongoCollectionItemMapFiledsConfigColumnController::
    ~TMongoCollectionItemMapFiledsConfigColumnController() = default;

TMongoCollectionItemMapDestColumnOptions&
TMongoCollectionItemMapFiledsConfigColumnController::DestColumns() const {
  return ModelAs<TMongoCollectionItemMapDestColumnOptions>(&Options().DestColumns(), "field maps");
}

TFieldsMapper& TMongoCollectionItemMapFiledsConfigColumnController::Mapper() {
  // The dialog is only built on first use; ItemView must already be set, which
  // InitUIForSubControllers does.
  if (!mapper_) mapper_ = std::make_unique<TFieldsMapper>(ItemView->Services());
  return *mapper_;
}

void TMongoCollectionItemMapFiledsConfigColumnController::PointAt(int row) {
  TNItemSourceSetOptions& source = SourceSet();
  // Both sets select the row's items before SourceOptions and DestOptions are read, so the mapper
  // sees this row's table and collection.
  source.SelectItem(source.IndexOfItem(ItemView->SourceName(row)));
  DestSet().SelectItem(TReferableItems{ItemView->DestName(row)});
  Mapper().Controller().SetOptions(&source.SourceOptions(), &DestSet().DestOptions());
}

void TMongoCollectionItemMapFiledsConfigColumnController::StoreAutoMap(int row) {
  PointAt(row);
  // Replaces any entry already stored under the row's source name.
  SetNameValue(DestColumns().FieldsMaps, ItemView->SourceName(row), Mapper().AutoMapped());
}

void TMongoCollectionItemMapFiledsConfigColumnController::Recompute() {
  // Ticked or not, each row with an existing collection loses its edited map to the automatic one.
  for (int row = 0; row < ItemView->RowCount(); ++row)
    if (ItemView->HasExistingDest(row)) StoreAutoMap(row);
}

void TMongoCollectionItemMapFiledsConfigColumnController::EnsureMap(int row) {
  // The bounds check matters because the grid's OnChange handler passes EventRow unchecked.
  if (row < 0 || row >= ItemView->RowCount() || !ItemView->HasExistingDest(row)) return;
  if (NameValueOf(DestColumns().FieldsMaps, ItemView->SourceName(row)).empty()) StoreAutoMap(row);
}

void TMongoCollectionItemMapFiledsConfigColumnController::LoadFromModel() {
  for (int row = 0; row < ItemView->RowCount(); ++row) EnsureMap(row);
}

void TMongoCollectionItemMapFiledsConfigColumnController::EditRow(int row) {
  if (row < 0 || row >= ItemView->RowCount()) return;
  if (!ItemView->HasExistingDest(row)) {
    ItemView->ShowMessage("You need choice a destination item before config fields.");
    return;
  }
  PointAt(row);
  const std::string table = ItemView->SourceName(row);
  // The map is stored only when the dialog was closed with OK; on cancel the stored entry stays as
  // it was.
  if (Mapper().Edit(table, DestColumns().FieldsMaps))
    SetNameValue(DestColumns().FieldsMaps, table, Mapper().EncodeView());
}

bool TMongoCollectionItemMapFiledsConfigColumnController::Validate() {
  TItemMapView& view = *ItemView;
  for (int row = 0; row < view.RowCount(); ++row) {
    if (!view.Included(row) || !view.HasExistingDest(row)) continue;
    const std::string table = view.SourceName(row);
    const std::string prefix = "please config collection #" + std::to_string(row + 1) + " " + table;
    const std::string stored = NameValueOf(DestColumns().FieldsMaps, table);
    if (stored.empty()) return view.Refuse(prefix + " fields", row);
    // A stored map is entries separated by "|", each split by ";" into a flag, a column and a
    // field; only entries whose flag reads as true are checked.
    const TStringList entries = SplitText(stored, "|");
    for (std::size_t m = 0; m < entries.size(); ++m) {
      const TStringList parts = SplitText(entries[m], ";");
      if (parts.empty() || !StrToBoolDef(parts[0], false)) continue;
      const std::string column = parts.size() > 1 ? parts[1] : "";
      const std::string field = parts.size() > 2 ? parts[2] : "";
      // m counts all entries, flagged or not; for example, row 0 of table t whose first entry has
      // a true flag, column name and an empty field gives "please config collection #1 t field #1
      // name".
      if (Trim(column).empty() || Trim(field).empty())
        return view.Refuse(prefix + " field #" + std::to_string(m + 1) + " " + column, row);
    }
  }
  return true;
}

// The page.

TNToNItemMapController::TNToNItemMapController() {
  TConvertSessionObjectFactory& factory = GlobalSessionObjectFactory();
  // TakeAs is given the expected class name to use if the factory's object is not of that type.
  source_ = TakeAs<TTableItemMapSourceColumnController>(factory.NewItemMapSourceColumnController(),
                                                        "TTableItemMapSourceColumnController");
  dest_ = TakeAs<TMongoCollectionItemMapDestColumnController>(
      factory.NewItemMapDestColumnController(), "TMongoCollectionItemMapDestColumnController");
  fields_ = TakeAs<TMongoCollectionItemMapFiledsConfigColumnController>(
      factory.NewItemMapFieldsConfigColumnController(),
      "TMongoCollectionItemMapFiledsConfigColumnController");
  // This order sets the order in which the base class visits the sub-controllers.
  SubControllers = {source_.get(), dest_.get(), fields_.get()};
}

TNToNItemMapController::~TNToNItemMapController() = default;

void TNToNItemMapController::SetModel(TDataConvertModel* model) {
  TDataConvertController::SetModel(model);
  // Every column controller shares the page's model, so each one's Options() reads the same item
  // map.
  for (TDataConvertController* sub : SubControllers) sub->SetModel(model);
}

void TNToNItemMapController::CreateView() {
  // View takes ownership; the raw pointer v stays valid for the lambdas as long as View keeps the
  // view.
  auto& package = dynamic_cast<TItemMapUIPackage&>(*UIPackage);
  auto view = std::make_unique<TItemMapView>(package);
  TItemMapView* v = view.get();
  View = std::move(view);
  TGridControl& grid = v->Grid();
  grid.Event("OnButtonClick") = [this, v, &grid] {
    const int row = grid.EventRow;
    // Events without a valid row are ignored.
    if (row < 0 || row >= grid.RowCount()) return;
    if (grid.EventColumn == v->Columns().Fields) {
      fields_->EditRow(row);
    } else if (grid.EventColumn == v->Columns().Source) {
      TPageServices& services = v->Services();
      auto* choice = dynamic_cast<TSchemaChoiceOptions*>(&source_->SourceSet().Choice());
      // A source choice that is not a schema choice gives an empty schema.
      const std::string schema = choice ? choice->SchemaOptions().Schema : "";
      // ShowSourceData may be unset, in which case the click does nothing.
      if (services.ShowSourceData)
        services.ShowSourceData(SourceDictionary().GetSelectAllSQL(schema, v->SourceName(row)));
    }
  };
  // A collection chosen for a table that has no map yet gets the automatic one.
  v->RegisterEvent(grid, "OnChange", [this, v, &grid] {
    if (grid.EventColumn == v->Columns().Dest) fields_->EnsureMap(grid.EventRow);
  });
  // Ticking runs muted, so the per-row changes fire no OnChange events.
  const auto tick = [v](bool included) {
    TMutedEvents muted(v);
    for (int row = 0; row < v->RowCount(); ++row)
      v->Grid().SetChecked(v->Columns().Include, row, included);
  };
  v->RegisterEvent(*package.btnSelectAll, "OnClick", [tick] { tick(true); });
  v->RegisterEvent(*package.btnSelectNone, "OnClick", [tick] { tick(false); });
}

void TNToNItemMapController::InitUIForSubControllers() {
  // The static_cast holds because CreateView made a TItemMapView, so this must run after
  // CreateView.
  auto* view = static_cast<TItemMapView*>(View.get());
  for (TItemMapColumnController* sub : std::initializer_list<TItemMapColumnController*>{
           source_.get(), dest_.get(), fields_.get()}) {
    sub->ItemView = view;
    sub->SetUIPackage(UIPackage);
  }
}

void TNToNItemMapController::SourceChanged() {
  // Source first rebuilds the rows that the other two then fill.
  source_->SourceChanged();
  dest_->SourceChanged();
  fields_->SourceChanged();
}

void TNToNItemMapController::DestChanged() {
  // The source column has nothing that depends on the destination.
  dest_->DestChanged();
  fields_->DestChanged();
}

void TNToNItemMapController::AfterRun() {
  dest_->AfterRun();
}

}  // namespace vod

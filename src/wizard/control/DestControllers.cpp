/*
 * Builds the wizard's destination controllers for a MongoDB target: a view and controller for one
 * collection, a view and controller for all collections of the target database under one load
 * type, and two set controllers that each own and wrap one inner controller. The set controllers
 * pass their model, source set, UI package, source changes and data requests on to the inner
 * controller. The one-collection controller keeps its two combo boxes and its options in step
 * through LoadFromModel and SaveToModel, and renames the collection after the source item when
 * that item changes. Both views read the collection names from the Mongo object factory's
 * dictionary when they are constructed.
 */
#include "wizard/control/DestControllers.h"

#include "app/base/TextUtils.h"
#include "mongo/MongoCollectionDestOptions.h"
#include "mongo/MongoCollectionsContainOptions.h"
#include "mongo/MongoDictionary.h"
#include "mongo/MongoGlobals.h"
#include "mongo/MongoObjectFactory.h"
#include "session/DestSetOptions.h"
#include "session/SessionObjectFactory.h"
#include "session/SourceSetOptions.h"
#include "wizard/control/SourceControllers.h"

namespace vod {
namespace {

// Grid column that holds the collection names; the view's fill loop and the controller's button
// handler both read it.
constexpr int CollectionColumn = 0;

// Sends the find-all text to the page's query window, for example "orders" gives
// "db.orders.find()"; nothing happens when the page offers no ShowMongoQuery service or the name
// is empty.
void ShowMongoQuery(TDataConvertView& view, const std::string& collection) {
  TPageServices& services = view.Services();
  if (services.ShowMongoQuery && !collection.empty())
    services.ShowMongoQuery(FindAllText(collection));
}

}  // namespace

TMongoDictionary& TargetDictionary() {
  return RequireMongoObjectFactory().GetDictionary();
}

std::string FindAllText(const std::string& collection) {
  return "db." + collection + ".find()";
}

// One collection.

TMongoCollectionDestView::TMongoCollectionDestView(TMongoCollectionDestUIPackage& package)
    : TDataConvertView(package), parts_(package) {
  // The names are read once, so collections created later appear only in a newly built view.
  parts_.cbbDestCollection->SetItems(TargetDictionary().GetCollectionNames());
  parts_.cbbLoadType->SetItems({"Append", "Replace"});
  // "Append" is the default until LoadFromModel selects the stored type.
  parts_.cbbLoadType->SetItemIndex(0);
}

bool TMongoCollectionDestView::Validate() {
  // A name of only blanks counts as empty.
  if (!Trim(parts_.cbbDestCollection->Text()).empty()) return true;
  ShowMessage("Input collection name");
  parts_.cbbDestCollection->SetFocus();
  return false;
}

TMongoCollectionDestOptions& TMongoCollectionDestController::Options() const {
  // Throws unless Model is a collection destination, so every method below that calls it needs
  // SetModel to have run with such a model.
  auto* options = dynamic_cast<TMongoCollectionDestOptions*>(Model);
  if (!options) throw Exception(ClassName() + ": the model is not a collection destination");
  return *options;
}

void TMongoCollectionDestController::CreateView() {
  // The reference dynamic_cast throws std::bad_cast when the package is of another type.
  auto& package = dynamic_cast<TMongoCollectionDestUIPackage&>(*UIPackage);
  auto view = std::make_unique<TMongoCollectionDestView>(package);
  // No handler is passed here, unlike the load type below, which saves straight into the model.
  view->RegisterEvent(*package.cbbDestCollection, "OnChange");
  // The load type is no new destination: it is kept, and the field map stays as it is.
  view->RegisterEvent(*package.cbbLoadType, "OnChange", [this] { SaveToModel(); });
  View = std::move(view);
}

void TMongoCollectionDestController::LoadFromModel() {
  TMongoCollectionDestOptions& options = Options();
  // The static_cast relies on View having been made by CreateView.
  TMongoCollectionDestUIPackage& parts = static_cast<TMongoCollectionDestView&>(*View).Parts();
  // Events stay muted while the controls are set, so the load type handler does not call
  // SaveToModel halfway through loading.
  TMutedEvents muted(View.get());
  // Recording the current source item here means a later SourceChanged overwrites the collection
  // only when the item really differs, not right after a stored model is loaded.
  if (SourceSet) lastSourceName_ = SourceSet->SourceOptions().GetItemText();
  // A stored name missing from the list is still shown as typed text.
  if (!parts.cbbDestCollection->Select(options.Collection))
    parts.cbbDestCollection->SetText(options.Collection);
  const TStringList types = parts.cbbLoadType->Items();
  int index = 0;
  // The match ignores case, and the last match wins; an empty or unknown stored type keeps index
  // 0, for example "replace" gives 1 and "" gives 0.
  for (std::size_t i = 0; i < types.size(); ++i)
    if (SameText(types[i], options.LoadType)) index = static_cast<int>(i);
  parts.cbbLoadType->SetItemIndex(index);
}

void TMongoCollectionDestController::SaveToModel() {
  TMongoCollectionDestOptions& options = Options();
  TMongoCollectionDestUIPackage& parts = static_cast<TMongoCollectionDestView&>(*View).Parts();
  // The collection is stored trimmed, the load type exactly as the combo box shows it.
  options.Collection = Trim(parts.cbbDestCollection->Text());
  options.LoadType = parts.cbbLoadType->Text();
}

void TMongoCollectionDestController::SourceChanged() {
  if (!SourceSet) return;
  // A query is always the same item ("Data"): its collection is named once.
  const std::string name = SourceSet->SourceOptions().GetItemText();
  // An unchanged item name returns early, so a collection name the user typed is kept.
  if (name == lastSourceName_) return;
  lastSourceName_ = name;
  TMongoCollectionDestUIPackage& parts = static_cast<TMongoCollectionDestView&>(*View).Parts();
  {
    // Muting is limited to this block, so the Changed call below reports the new name exactly
    // once.
    TMutedEvents muted(View.get());
    if (!parts.cbbDestCollection->Select(name)) parts.cbbDestCollection->SetText(name);
  }
  // An empty name clears the text but reports no change.
  if (!name.empty()) View->Changed(parts.cbbDestCollection);
}

void TMongoCollectionDestController::ShowDestData() {
  // Queries the stored collection, not the combo box text, so an edit not yet saved is not shown.
  ShowMongoQuery(*View, Options().Collection);
}

// The collections of a database.

TMongoCollectionsContainView::TMongoCollectionsContainView(
    TMongoCollectionsContainUIPackage& package)
    : TDataConvertView(package), parts_(package) {
  TGridControl& grid = *parts_.grdCollectionList;
  grid.SetColumns({{"Collection", TGridColumnKind::Button, true, false, 0}});
  const TStringList names = TargetDictionary().GetCollectionNames();
  // One row per catalogue name; an empty catalogue gives zero rows.
  grid.SetRowCount(static_cast<int>(names.size()));
  for (std::size_t i = 0; i < names.size(); ++i)
    grid.SetCell(CollectionColumn, static_cast<int>(i), names[i]);
  // Selects the first load type when the radio group has none selected.
  if (parts_.rgConvertType->ItemIndex() < 0) parts_.rgConvertType->SetItemIndex(0);
}

TMongoCollectionsContainOptions& TMongoCollectionsContainController::Options() const {
  auto* options = dynamic_cast<TMongoCollectionsContainOptions*>(Model);
  if (!options) throw Exception(ClassName() + ": the model is not a collection set");
  return *options;
}

void TMongoCollectionsContainController::CreateView() {
  auto& package = dynamic_cast<TMongoCollectionsContainUIPackage&>(*UIPackage);
  auto view = std::make_unique<TMongoCollectionsContainView>(package);
  // The button handler keeps this raw pointer; View owns the view after the move below.
  TMongoCollectionsContainView* v = view.get();
  // The load type is no new destination: the item and field maps stay as they are.
  view->RegisterEvent(*package.rgConvertType, "OnClick", [this] { SaveToModel(); });
  TGridControl& grid = *package.grdCollectionList;
  // A negative EventRow is ignored, so only a row's button shows its collection.
  grid.Event("OnButtonClick") = [v, &grid] {
    if (grid.EventRow >= 0) ShowMongoQuery(*v, grid.Cell(CollectionColumn, grid.EventRow));
  };
  View = std::move(view);
}

void TMongoCollectionsContainController::LoadFromModel() {
  TMutedEvents muted(View.get());
  TRadioGroupControl& group =
      *static_cast<TMongoCollectionsContainView&>(*View).Parts().rgConvertType;
  const TStringList types = group.Items();
  int index = 0;
  // Same case-insensitive, last-match rule as the one-collection controller, with item 0 as the
  // default.
  for (std::size_t i = 0; i < types.size(); ++i)
    if (SameText(types[i], Options().LoadType)) index = static_cast<int>(i);
  group.SetItemIndex(index);
}

void TMongoCollectionsContainController::SaveToModel() {
  // Storing the selected caption lets LoadFromModel find the item again by text.
  Options().LoadType =
      static_cast<TMongoCollectionsContainView&>(*View).Parts().rgConvertType->SelectedCaption();
}

// Destination sets.

T1ItemDestSetController::T1ItemDestSetController(const std::string& itemType)
    : item_(TakeAs<TDestController>(GlobalSessionObjectFactory().NewDestController(itemType),
                                    "TDestController")) {
  // The list holds a raw pointer; item_ owns the controller for the lifetime of this set
  // controller.
  SubControllers.push_back(item_.get());
}

T1ItemDestSetController::~T1ItemDestSetController() = default;

void T1ItemDestSetController::SetModel(TDataConvertModel* model) {
  TDestController::SetModel(model);
  // Only a destination set model reaches the item; any other model leaves the item's model as it
  // was.
  if (auto* set = dynamic_cast<TDestSetOptions*>(model)) item_->SetModel(&set->DestOptions());
}

void T1ItemDestSetController::SetSourceSet(TSourceSetOptions* sourceSet) {
  SourceSet = sourceSet;
  // The field is assigned directly, so an override of SetSourceSet in the item's class is not
  // called.
  item_->SourceSet = sourceSet;
}

void T1ItemDestSetController::InitUIForSubControllers() {
  // The item works on the same package as the set.
  item_->SetUIPackage(UIPackage);
  ForwardChanges(*item_);
}

void T1ItemDestSetController::SourceChanged() {
  item_->SourceChanged();
}

void T1ItemDestSetController::ShowDestData() {
  item_->ShowDestData();
}

TNItemDestSetController::TNItemDestSetController(const std::string& itemType)
    : contain_(TakeAs<TDestController>(
          GlobalSessionObjectFactory().NewDestSetContainController(itemType), "TDestController")) {
  SubControllers.push_back(contain_.get());
}

TNItemDestSetController::~TNItemDestSetController() = default;

void TNItemDestSetController::SetModel(TDataConvertModel* model) {
  TDestController::SetModel(model);
  // The container is given the set's Contain part as its model.
  if (auto* set = dynamic_cast<TNItemDestSetOptions*>(model)) contain_->SetModel(&set->Contain());
}

void TNItemDestSetController::SetSourceSet(TSourceSetOptions* sourceSet) {
  SourceSet = sourceSet;
  contain_->SourceSet = sourceSet;
}

void TNItemDestSetController::InitUIForSubControllers() {
  auto& package = dynamic_cast<TNItemDestSetUIPackage&>(*UIPackage);
  // The container gets the Contain part of the set's package; the cast throws when the package is
  // not a many-item set package.
  contain_->SetUIPackage(&package.Contain());
  ForwardChanges(*contain_);
}

void TNItemDestSetController::SourceChanged() {
  contain_->SourceChanged();
}

void TNItemDestSetController::ShowDestData() {
  // Shows the collection stored in the set's DestOptions in the container's view; nothing is shown
  // when the model is not a many-item set, its destination is not a Mongo collection, or the
  // container has no view.
  auto* set = dynamic_cast<TNItemDestSetOptions*>(Model);
  auto* dest = set ? dynamic_cast<TMongoCollectionDestOptions*>(&set->DestOptions()) : nullptr;
  if (dest && contain_->View) ShowMongoQuery(*contain_->View, dest->Collection);
}

}  // namespace vod

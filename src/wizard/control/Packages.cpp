/*
 * Binds named page controls into the typed pointer fields of each package, builds a wizard's
 * composite package from the session factory, and connects the item map grid to the execute part.
 * Each Bind calls TUIPackage::Bind first and then looks up its own controls by name, while
 * composite packages pass the same page on to their nested or wrapped packages. TConvertUIPackage
 * binds every other part, calls ItemMapBound, and binds Execute last, so the batch variant can
 * give the item map's grid to the execute package before it chooses which progress controls to
 * bind.
 */
#include "wizard/control/Packages.h"

#include "engine/ProgressDisplay.h"
#include "session/ConvertTypeOptions.h"
#include "session/SessionObjectFactory.h"

namespace vod {
namespace {

// A control the page may lack (the progress part of a page of many items).
template <class T>
T* FindOptional(TPage& page, const std::string& name) {
  // The control is bound only when the lookup finds it, so a page without it yields null.
  TControl* control = page.FindPageControl(name);
  return control ? &BindControl<T>(page, name) : nullptr;
}

// The factory's package, or the empty package where a kind has none.
std::unique_ptr<TUIPackage> PartOf(std::unique_ptr<TObject> object) {
  // A null object gives an empty TPartUIPackage, so callers can bind every part without null
  // checks.
  if (!object) return std::make_unique<TPartUIPackage>();
  auto* package = dynamic_cast<TUIPackage*>(object.get());
  // On throw, object still owns the instance and frees it.
  if (!package)
    throw Exception("Cast Error: TUIPackage to " + object->ClassName() +
                    ", Real type: " + object->ClassName());
  // Ownership is released before it is rewrapped, so the object is not owned twice.
  object.release();
  return std::unique_ptr<TUIPackage>(package);
}

}  // namespace

void TSourceSchemaUIPackage::Bind(TPage& page) {
  TUIPackage::Bind(page);
  cbbSourceSchema = &BindControl<TComboControl>(page, "cbbSourceSchema");
  chkShowViews = &BindControl<TCheckControl>(page, "chkShowViews");
  lblSourceSchema = &BindControl<TTextControl>(page, "lblSourceSchema");
}

void TSourceTableUIPackage::Bind(TPage& page) {
  TUIPackage::Bind(page);
  cbbSourceTable = &BindControl<TComboControl>(page, "cbbSourceTable");
  lblSourceTable = &BindControl<TTextControl>(page, "lblSourceTable");
  btnShowSourceTableData = &BindControl<TButtonControl>(page, "btnShowSourceTableData");
}

void TTableSourceUIPackage::Bind(TPage& page) {
  TUIPackage::Bind(page);
  Schema.Bind(page);
  Table.Bind(page);
}

void TSourceQueryUIPackage::Bind(TPage& page) {
  TUIPackage::Bind(page);
  edtSql = &BindControl<TTextControl>(page, "edtSql");
  btnGetFields = &BindControl<TButtonControl>(page, "btnGetFields");
  btnRun = &BindControl<TButtonControl>(page, "btnRun");
}

TShowDataSourceUIPackage::TShowDataSourceUIPackage(std::unique_ptr<TUIPackage> wrapped)
    : wrapped_(std::move(wrapped)) {}

void TShowDataSourceUIPackage::Bind(TPage& page) {
  TUIPackage::Bind(page);
  grdData = &BindControl<TGridControl>(page, "grdData");
  // The wrapped page's controls are bound after the preview grid, on the same page.
  wrapped_->Bind(page);
}

void TSourceItemsUIPackage::Bind(TPage& page) {
  TUIPackage::Bind(page);
  grdTableList = &BindControl<TGridControl>(page, "grdTableList");
  btnSelectAll = &BindControl<TButtonControl>(page, "btnSelectAll");
  btnSelectNone = &BindControl<TButtonControl>(page, "btnSelectNone");
}

void TSchemaChoiceUIPackage::Bind(TPage& page) {
  TUIPackage::Bind(page);
  Schema.Bind(page);
  Items.Bind(page);
}

TNItemSourceSetUIPackage::TNItemSourceSetUIPackage(std::unique_ptr<TUIPackage> choice,
                                                   std::string setType)
    : choice_(std::move(choice)), setType_(std::move(setType)) {}

void TNItemSourceSetUIPackage::Bind(TPage& page) {
  TUIPackage::Bind(page);
  // Only the choice's controls are bound; setType_ plays no part in binding.
  choice_->Bind(page);
}

void TMongoCollectionDestUIPackage::Bind(TPage& page) {
  TUIPackage::Bind(page);
  cbbDestCollection = &BindControl<TComboControl>(page, "cbbDestCollection");
  cbbLoadType = &BindControl<TComboControl>(page, "cbbLoadType");
}

void TMongoCollectionsContainUIPackage::Bind(TPage& page) {
  TUIPackage::Bind(page);
  grdCollectionList = &BindControl<TGridControl>(page, "grdCollectionList");
  rgConvertType = &BindControl<TRadioGroupControl>(page, "rgConvertType");
}

TNItemDestSetUIPackage::TNItemDestSetUIPackage(std::unique_ptr<TUIPackage> contain)
    : contain_(std::move(contain)) {}

void TNItemDestSetUIPackage::Bind(TPage& page) {
  TUIPackage::Bind(page);
  // Binding is passed on to the container package given at construction.
  contain_->Bind(page);
}

void TFieldMapUIPackage::Bind(TPage& page) {
  TUIPackage::Bind(page);
  grdFields = &BindControl<TGridControl>(page, "grdFields");
  btnSelectAll = &BindControl<TButtonControl>(page, "btnSelectAll");
  btnSelectNone = &BindControl<TButtonControl>(page, "btnSelectNone");
}

void TItemMapUIPackage::Bind(TPage& page) {
  TUIPackage::Bind(page);
  grdTables = &BindControl<TGridControl>(page, "grdTables");
  btnSelectAll = &BindControl<TButtonControl>(page, "btnSelectAll");
  btnSelectNone = &BindControl<TButtonControl>(page, "btnSelectNone");
}

void TConvertRowsSelectUIPackage::Bind(TPage& page) {
  TUIPackage::Bind(page);
  cbbConvertRows = &BindControl<TComboControl>(page, "cbbConvertRows");
  edtConvertRows = &BindControl<TSpinControl>(page, "edtConvertRows");
  edtSkipRows = &BindControl<TSpinControl>(page, "edtSkipRows");
  lblSkipRows = &BindControl<TTextControl>(page, "lblSkipRows");
}

void TConvertMiscUIPackage::Bind(TPage& page) {
  TUIPackage::Bind(page);
  edtErrorsToAllow = &BindControl<TSpinControl>(page, "edtErrorsToAllow");
  edtLogFile = &BindControl<TFileNameControl>(page, "edtLogFile");
}

void TGridPreviewUIPackage::Bind(TPage& page) {
  TUIPackage::Bind(page);
  grdPreview = &BindControl<TGridControl>(page, "grdPreview");
}

void TConvertOutputUIPackage::Bind(TPage& page) {
  TUIPackage::Bind(page);
  memOutput = &BindControl<TLogListView>(page, "memOutput");
  pbConvert = &BindControl<TProgressBarView>(page, "pbConvert");
  lblMessage = &BindControl<TLabelView>(page, "lblMessage");
  lblNotify = &BindControl<TLabelView>(page, "lblNotify");
  lblPercent = &BindControl<TLabelView>(page, "lblPercent");
}

void TConvertExecuteUIPackage::Bind(TPage& page) {
  TUIPackage::Bind(page);
  btnView = &BindControl<TButtonControl>(page, "btnView");
  Output.Bind(page);
}

void TNItemConvertExecuteUIPackage::Bind(TPage& page) {
  // The base binds btnView and the output first; ItemGrid was set before this call by
  // ItemMapBound.
  TConvertExecuteUIPackage::Bind(page);
  // With an item grid, the batch controls are hidden and left null, so code that uses them must
  // expect null.
  if (ItemGrid) {
    // Each item's result shows in the item map: the page's own item progress would stay empty.
    for (const char* unused : {"pbBatch", "lblBatchMessage", "lblBatchNotify", "lblBatchPercent"})
      if (TControl* control = FindOptional<TControl>(page, unused)) control->SetVisible(false);
    return;
  }
  // Without an item grid, pbBatch must exist on the page, while the three labels may be missing
  // and stay null.
  pbBatch = &BindControl<TProgressBarView>(page, "pbBatch");
  lblBatchMessage = FindOptional<TLabelView>(page, "lblBatchMessage");
  lblBatchNotify = FindOptional<TLabelView>(page, "lblBatchNotify");
  lblBatchPercent = FindOptional<TLabelView>(page, "lblBatchPercent");
}

TConvertUIPackage::TConvertUIPackage(const TConvertTypeOptions& typeOptions) {
  TConvertSessionObjectFactory& factory = GlobalSessionObjectFactory();
  // Parts without a factory package become empty packages; RowsSelect and Misc are always made
  // here.
  SourceArea = PartOf(factory.NewSourceAreaUIPackage(typeOptions));
  DestArea = PartOf(factory.NewDestAreaUIPackage(typeOptions));
  ItemMap = PartOf(factory.NewItemMapUIPackage(typeOptions));
  FieldMap = PartOf(factory.NewFieldMapUIPackage(typeOptions));
  Preview = PartOf(factory.NewPreviewUIPackage(typeOptions));
  RowsSelect = std::make_unique<TConvertRowsSelectUIPackage>();
  Execute = PartOf(factory.NewExecuteUIPackage(typeOptions));
  Misc = std::make_unique<TConvertMiscUIPackage>();
}

TConvertUIPackage::~TConvertUIPackage() = default;

void TConvertUIPackage::Bind(TPage& page) {
  TUIPackage::Bind(page);
  // Execute is left out of this loop so it can be bound after ItemMapBound.
  for (TUIPackage* part : {SourceArea.get(), DestArea.get(), ItemMap.get(), FieldMap.get(),
                           Preview.get(), RowsSelect.get(), Misc.get()})
    part->Bind(page);
  ItemMapBound();
  Execute->Bind(page);
}

void TBatchConvertUIPackage::ItemMapBound() {
  // Nothing is connected unless both parts have the many-item types and the grid was bound; a grid
  // that is not a TItemGridView leaves ItemGrid null, and execute then binds its own progress
  // part.
  auto* itemMap = dynamic_cast<TItemMapUIPackage*>(ItemMap.get());
  auto* execute = dynamic_cast<TNItemConvertExecuteUIPackage*>(Execute.get());
  if (!itemMap || !execute || !itemMap->grdTables) return;
  execute->ItemGrid = dynamic_cast<TItemGridView*>(itemMap->grdTables);
  // The column positions are copied by value, so later changes to the item map's Columns do not
  // reach the execute package.
  execute->ItemGridColumns = itemMap->Columns;
}

}  // namespace vod

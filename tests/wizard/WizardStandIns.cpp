#include "wizard/WizardStandIns.h"

#include <algorithm>

#include "session/SessionObjectFactory.h"
#include "wizard/control/WizardRegistration.h"

namespace vod::test {

// Set by a test before the Map Fields dialog is shown; the fixture resets it on teardown.
std::function<bool(TMemPage&)> MapFieldsAnswer;

// Setting the same text raises nothing.
void TMemText::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  Raise("OnChange");
}

// The first line goes in without a separator: "a" then "b" gives "a\nb"; each call raises OnChange
// through SetText.
void TMemText::AddLine(const std::string& line) {
  SetText(text_.empty() ? line : text_ + "\n" + line);
}

// Empty text gives no lines, not one empty line.
std::vector<std::string> TMemText::Lines() const {
  return text_.empty() ? std::vector<std::string>{} : SplitText(text_, "\n");
}

void TMemFileName::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  Raise("OnChange");
}

// A fixed-list box only takes texts from its items: text not in the list selects index -1, which
// clears the text.
void TMemCombo::SetText(const std::string& text) {
  if (!editable_) {
    const auto found = std::find(items_.begin(), items_.end(), text);
    SetItemIndex(found == items_.end() ? -1 : static_cast<int>(found - items_.begin()));
    return;
  }
  if (text == text_) return;
  text_ = text;
  Raise("OnChange");
}

void TMemCombo::SetItems(const TStringList& items) {
  // As the windowed box: the text stays, a new list raises nothing.
  items_ = items;
  // A fixed-list box whose text is missing from the new list loses the text without raising
  // OnChange.
  if (!editable_ && std::find(items_.begin(), items_.end(), text_) == items_.end()) text_.clear();
}

// The index is found from the text each time; with duplicate items the first match wins.
int TMemCombo::ItemIndex() const {
  const auto found = std::find(items_.begin(), items_.end(), text_);
  return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

// An out-of-range index, -1 included, selects empty text; the event fires only when the text
// changes.
void TMemCombo::SetItemIndex(int index) {
  const std::string text = index >= 0 && index < static_cast<int>(items_.size())
                               ? items_[static_cast<std::size_t>(index)]
                               : "";
  if (text == text_) return;
  text_ = text;
  Raise("OnChange");
}

// Typing stands for the user's keyboard, so only an editable box accepts it.
void TMemCombo::Type(const std::string& text) {
  if (!editable_) throw Exception(Name() + " cannot be typed into");
  SetText(text);
}

void TMemCheck::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  Raise("OnClick");
}

void TMemSpin::SetValue(std::int64_t value) {
  // Clamped before the comparison: with a minimum of 0, setting -3 stores 0, and raises nothing if
  // the value was already 0.
  value = std::max(value, minimum_);
  if (value == value_) return;
  value_ = value;
  Raise("OnChange");
}

void TMemRadio::SetItemIndex(int index) {
  // OnClick fires only when the selection changes.
  if (index == index_) return;
  index_ = index;
  Raise("OnClick");
}

// An out-of-range column reads as a default column instead of failing.
const TGridColumn& TMemGrid::Column(int column) const {
  static const TGridColumn none;
  return column >= 0 && column < ColumnCount() ? columns_[static_cast<std::size_t>(column)] : none;
}

// New columns blank every existing row at the new width and drop all pick lists.
void TMemGrid::SetColumns(const std::vector<TGridColumn>& columns) {
  columns_ = columns;
  for (auto& row : cells_) row.assign(columns_.size(), "");
  pickLists_.clear();
}

void TMemGrid::SetColumnVisible(int column, bool visible) {
  if (column >= 0 && column < ColumnCount())
    columns_[static_cast<std::size_t>(column)].Visible = visible;
}

void TMemGrid::SetColumnWidth(int column, int width) {
  if (column >= 0 && column < ColumnCount())
    columns_[static_cast<std::size_t>(column)].Width = width;
}

// A negative count empties the grid; existing rows keep their cells and new rows get one empty
// cell per column.
void TMemGrid::SetRowCount(int count) {
  cells_.resize(static_cast<std::size_t>(std::max(count, 0)),
                std::vector<std::string>(columns_.size()));
}

// Out-of-range reads return empty text; SetCell below ignores out-of-range writes.
std::string TMemGrid::Cell(int column, int row) const {
  if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) return "";
  return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void TMemGrid::SetCell(int column, int row, const std::string& text) {
  if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) return;
  cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text;
}

// Returns a copy, empty for a column without a list.
TStringList TMemGrid::PickList(int column) const {
  const auto found = pickLists_.find(column);
  return found == pickLists_.end() ? TStringList{} : found->second;
}

void TMemGrid::SetPickList(int column, const TStringList& items) {
  pickLists_[column] = items;
}

// Pick-list columns read as lists, button columns as buttons, all others as text.
TItemGridView::TColumnKind TMemGrid::ColumnKind(int column) const {
  switch (Column(column).Kind) {
    case TGridColumnKind::PickList:
      return TColumnKind::List;
    case TGridColumnKind::Button:
      return TColumnKind::Button;
    default:
      return TColumnKind::Text;
  }
}

// Creates the column's list if needed and never adds the same choice twice.
void TMemGrid::AddChoice(int column, const std::string& choice) {
  TStringList& list = pickLists_[column];
  if (std::find(list.begin(), list.end(), choice) == list.end()) list.push_back(choice);
}

TStringList TMemGrid::ColumnTexts(int column) const {
  TStringList texts;
  for (int row = 0; row < RowCount(); ++row) texts.push_back(Cell(column, row));
  return texts;
}

// Pages.

namespace {

enum class K { Text, File, Combo, EditCombo, Check, Button, Spin, Steps, Progress, Grid };

struct TControlSpec {
  const char* Name;
  K Kind;
};

// Built once; the navigation and output sets are shared by several pages, and 'with' appends a
// shared set to a page's own controls.
const std::map<std::string, std::vector<TControlSpec>>& PageSpecs() {
  static const std::vector<TControlSpec> navigation = {{"wimg1", K::Steps},
                                                       {"btnBack", K::Button},
                                                       {"btnNext", K::Button},
                                                       {"btnCancel", K::Button}};
  static const std::vector<TControlSpec> output = {
      {"wimg1", K::Steps},           {"memOutput", K::Text}, {"pbConvert", K::Progress},
      {"lblMessage", K::Text},       {"lblNotify", K::Text}, {"lblPercent", K::Text},
      {"btnBack", K::Button},        {"btnStop", K::Button}, {"btnClose", K::Button},
      {"btnSaveSession", K::Button}, {"btnView", K::Button}};
  // Takes the page's own list by value, so the shared sets are copied and never changed.
  const auto with = [](std::vector<TControlSpec> own, const std::vector<TControlSpec>& more) {
    own.insert(own.end(), more.begin(), more.end());
    return own;
  };
  // SelectSourceDBSchemaDlg has no back button, and MapFieldsDlg has no steps control, which the
  // step-count test skips.
  static const std::map<std::string, std::vector<TControlSpec>> specs = {
      {"OpenTableDlg", with({{"cbbSourceSchema", K::EditCombo},
                             {"chkShowViews", K::Check},
                             {"lblSourceSchema", K::Text},
                             {"cbbSourceTable", K::EditCombo},
                             {"lblSourceTable", K::Text},
                             {"btnShowSourceTableData", K::Button},
                             {"grdData", K::Grid}},
                            navigation)},
      {"OpenQueryDlg", with({{"edtSql", K::Text},
                             {"btnGetFields", K::Button},
                             {"btnRun", K::Button},
                             {"btnWrap", K::Button},
                             {"grdData", K::Grid}},
                            navigation)},
      {"SelectSourceDBSchemaDlg",
       {{"cbbSourceSchema", K::EditCombo},
        {"chkShowViews", K::Check},
        {"lblSourceSchema", K::Text},
        {"grdTableList", K::Grid},
        {"btnSelectAll", K::Button},
        {"btnSelectNone", K::Button},
        {"wimg1", K::Steps},
        {"btnNext", K::Button},
        {"btnCancel", K::Button}}},
      {"SetMongoCollectionDlg", with({{"cbbDestCollection", K::EditCombo},
                                      {"cbbLoadType", K::Combo},
                                      {"grdFields", K::Grid},
                                      {"btnSelectAll", K::Button},
                                      {"btnSelectNone", K::Button}},
                                     navigation)},
      {"DestMongoCollectionListDlg", with({{"grdCollectionList", K::Grid}}, navigation)},
      {"ItemMapDlg",
       with({{"grdTables", K::Grid}, {"btnSelectAll", K::Button}, {"btnSelectNone", K::Button}},
            navigation)},
      {"SimpleSummaryDlg", with({{"memSummary", K::Text},
                                 {"cbbConvertRows", K::Combo},
                                 {"edtConvertRows", K::Spin},
                                 {"edtSkipRows", K::Spin},
                                 {"lblSkipRows", K::Text},
                                 {"edtErrorsToAllow", K::Spin},
                                 {"edtLogFile", K::File}},
                                navigation)},
      {"OutputDlg", output},
      {"OutputAllDlg", with({{"pbBatch", K::Progress},
                             {"lblBatchMessage", K::Text},
                             {"lblBatchNotify", K::Text},
                             {"lblBatchPercent", K::Text}},
                            output)},
      {"MapFieldsDlg",
       {{"grdFields", K::Grid},
        {"btnSelectAll", K::Button},
        {"btnSelectNone", K::Button},
        {"btnOK", K::Button},
        {"btnCancel", K::Button}}},
  };
  return specs;
}

}  // namespace

// Unknown names throw; Combo builds a fixed-list box and EditCombo an editable one.
TMemPage::TMemPage(const std::string& name) : name_(name) {
  const auto found = PageSpecs().find(name);
  if (found == PageSpecs().end()) throw Exception("No stand-in page " + name);
  for (const TControlSpec& spec : found->second) {
    const std::string control = spec.Name;
    switch (spec.Kind) {
      case K::Text:
        Add(std::make_unique<TMemText>(control));
        break;
      case K::File:
        Add(std::make_unique<TMemFileName>(control));
        break;
      case K::Combo:
        Add(std::make_unique<TMemCombo>(control, false));
        break;
      case K::EditCombo:
        Add(std::make_unique<TMemCombo>(control, true));
        break;
      case K::Check:
        Add(std::make_unique<TMemCheck>(control));
        break;
      case K::Button:
        Add(std::make_unique<TMemButton>(control));
        break;
      case K::Spin:
        Add(std::make_unique<TMemSpin>(control));
        break;
      case K::Steps:
        Add(std::make_unique<TMemSteps>(control));
        break;
      case K::Progress:
        Add(std::make_unique<TMemProgress>(control));
        break;
      case K::Grid:
        Add(std::make_unique<TMemGrid>(control));
        break;
    }
  }
  // The radio group is added here rather than in the table because it needs its two items.
  if (name == "DestMongoCollectionListDlg")
    Add(std::make_unique<TMemRadio>("rgConvertType", TStringList{"Replace", "Append"}));
}

// A second control with the same name replaces the first.
void TMemPage::Add(std::unique_ptr<TControl> control) {
  const std::string name = control->Name();
  controls_[name] = std::move(control);
}

TControl* TMemPage::FindPageControl(const std::string& name) {
  const auto found = controls_.find(name);
  return found == controls_.end() ? nullptr : found->second.get();
}

// Counts every showing; without a handler the page returns false, as a dialog closed without OK.
bool TMemPage::ShowModal() {
  ++Shown;
  return OnShowModal ? OnShowModal(*this) : false;
}

void TMemFrame::Close() {
  open_ = false;
  // Marks the frame closed before telling the listener.
  if (OnClosed) OnClosed();
}

bool TMemFrame::PressCloseBox() {
  // The close request handler can veto, leaving the frame open.
  if (OnCloseRequest && !OnCloseRequest()) return false;
  Close();
  return true;
}

void RegisterStandInPages() {
  RegisterWizardControlClasses();
  for (const auto& [name, spec] : PageSpecs()) {
    // Copied so each factory lambda keeps its own page name.
    const std::string page = name;
    TConvertSessionObjectFactory::RegisterUIClass(
        page, [page](const TUIClassArgs&) -> std::unique_ptr<TObject> {
          auto result = std::make_unique<TMemPage>(page);
          if (page == "MapFieldsDlg")
            result->OnShowModal = [](TMemPage& dialog) {
              return MapFieldsAnswer ? MapFieldsAnswer(dialog) : false;
            };
          return result;
        });
  }
  TConvertSessionObjectFactory::RegisterUIClass(
      "WizardFrame", [](const TUIClassArgs&) -> std::unique_ptr<TObject> {
        return std::make_unique<TMemFrame>();
      });
}

}  // namespace vod::test

/*
 * Implements the shared, non-virtual behaviour of the control interfaces: firing named events,
 * choosing list entries by exact text, and grid user actions that record the cell before they
 * fire. The page lookups throw Exception, naming the page, when a control, the services or the
 * dialogs are missing.
 */
#include "wizard/control/Controls.h"

#include "gui/control/DialogFactory.h"

namespace vod {

void TControl::Raise(const std::string& eventName) {
  const auto found = events_.find(eventName);
  // Event() creates an empty slot on lookup, so both a missing slot and an empty handler are
  // skipped without error.
  if (found == events_.end() || !found->second) return;
  // A copy: the handler may replace itself (a view muting its events).
  const TNotifyEvent handler = found->second;
  handler();
}

// Linear and exact; with duplicate entries the first one wins, and a miss leaves the current index
// as it was.
bool TComboControl::Select(const std::string& text) {
  const TStringList items = Items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == text) {
      SetItemIndex(static_cast<int>(i));
      return true;
    }
  }
  return false;
}

void TButtonControl::Click() {
  // A disabled or hidden button does nothing.
  if (Enabled() && Visible()) Raise("OnClick");
}

bool TRadioGroupControl::Select(const std::string& caption) {
  const TStringList items = Items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == caption) {
      SetItemIndex(static_cast<int>(i));
      return true;
    }
  }
  return false;
}

std::string TRadioGroupControl::SelectedCaption() const {
  const TStringList items = Items();
  const int index = ItemIndex();
  // An index out of range, such as -1, gives an empty caption instead of throwing.
  return index >= 0 && index < static_cast<int>(items.size()) ? items[index] : "";
}

void TGridControl::UserSetCell(int column, int row, const std::string& text) {
  SetCell(column, row, text);
  // The cell is stored before Raise so the handler can read it; the values stay set after the
  // event.
  EventColumn = column;
  EventRow = row;
  Raise("OnChange");
}

void TGridControl::UserClickCell(int column, int row) {
  EventColumn = column;
  EventRow = row;
  // The row is selected before the handler runs, so the handler already sees it as SelectedRow.
  SetSelectedRow(row);
  Raise("OnButtonClick");
}

TPageServices& TPage::Services() const {
  if (!services_) throw Exception("The page '" + PageName() + "' belongs to no wizard");
  return *services_;
}

TControl& FindNamedControl(TPage& page, const std::string& name) {
  TControl* control = page.FindPageControl(name);
  if (!control) throw Exception("Can not find '" + name + "' in '" + page.PageName() + "'");
  return *control;
}

std::string ControlTypeName(const TControl& control) {
  return TypeDisplayName(typeid(control));
}

TDialogFactory& PageDialogs(TPage& page) {
  TPageServices& services = page.Services();
  if (!services.Dialogs) throw Exception("The page '" + page.PageName() + "' has no dialogs");
  return *services.Dialogs;
}

}  // namespace vod

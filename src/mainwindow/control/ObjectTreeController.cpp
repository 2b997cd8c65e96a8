/*
 * Keeps the tree's content and selection consistent: every new content passes through SetContent,
 * which drops a selection no longer in it and then notifies.
 */
#include "mainwindow/control/ObjectTreeController.h"

#include "gui/control/DialogFactory.h"

namespace vod {

void TObjectTreeController::Clear() {
  selected_ = {};
  SetContent({});
}

void TObjectTreeController::Select(const TObjectTreeNode& node) {
  // Reselecting the same node fires no notification.
  if (node == selected_) return;
  selected_ = node;
  if (OnSelectionChanged) OnSelectionChanged();
}

std::string TObjectTreeController::SelectedIn(int group) const {
  // Only a level-3 node, an item inside a group, names an object; the root and group nodes give
  // empty.
  return selected_.Level == 3 && selected_.Group == group ? selected_.Name : std::string();
}

void TObjectTreeController::SetContent(TObjectTreeContent content) {
  content_ = std::move(content);
  // A selection that no longer exists is dropped.
  if (selected_.Level == 3) {
    bool found = false;
    // A group index outside Groups matches nothing and so clears the selection.
    if (selected_.Group >= 0 && selected_.Group < static_cast<int>(content_.Groups.size())) {
      for (const std::string& item :
           content_.Groups[static_cast<std::size_t>(selected_.Group)].Items)
        found = found || item == selected_.Name;
    }
    if (!found) selected_ = {};
  } else if (content_.Empty()) {
    selected_ = {};
  }
  if (OnChanged) OnChanged();
}

void TObjectTreeController::ReportError(const std::string& message) {
  if (OnError)
    OnError(message);
  else
    dialogs_.ShowError(message);
}

bool TObjectTreeController::ConfirmDrop(const std::string& kind, const std::string& name) {
  return dialogs_.Confirm("Drop " + kind + " " + name + "?");
}

}  // namespace vod

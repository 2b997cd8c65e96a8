/*
 * Pure rules for the tab pager, with no widgets.
 */
#include "mainwindow/control/ChildPagerRules.h"

#include "app/base/TextUtils.h"

namespace vod {

int TabToActivateAfterClose(int closedIndex, int count) {
  const int left = count - 1;
  if (left <= 0) return -1;
  // Example: count 3; closing index 0 gives 1, the last; closing index 2 gives 1.
  return closedIndex <= 0 ? left - 1 : closedIndex - 1;
}

std::optional<std::string> RenamedTabCaption(const std::string& newName) {
  if (Trim(newName).empty()) return std::nullopt;
  return newName;
}

}  // namespace vod

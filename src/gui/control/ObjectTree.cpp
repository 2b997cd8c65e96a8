/*
 * Orders object names ignoring case and breaks ties by exact text, so "ABC" precedes "abc".
 */
#include "gui/control/ObjectTree.h"

#include <algorithm>

namespace vod {

void SortObjectNames(TStringList& names) {
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string la = LowerCase(a);
    const std::string lb = LowerCase(b);
    return la != lb ? la < lb : a < b;
  });
}

}  // namespace vod

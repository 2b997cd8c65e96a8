#pragma once

#include <string>
#include <vector>

#include "app/base/TextUtils.h"

namespace vod {

// What a database tree shows: one root, a few groups under it ("Tables", "Views",
// "Collections"), and the objects of each group. Images are indexes into the tree's image list.
struct TObjectTreeGroup {
  std::string Text;
  int Image = 0;
  int ItemImage = 0;
  TStringList Items;
};

struct TObjectTreeContent {
  std::string RootText;
  int RootImage = 0;
  std::vector<TObjectTreeGroup> Groups;

  bool Empty() const { return RootText.empty() && Groups.empty(); }
};

// A node of a tree by position: level 1 is the root, 2 a group, 3 an object of a group.
struct TObjectTreeNode {
  int Level = 0;  // 0: nothing selected
  int Group = -1;
  std::string Name;  // the node's text

  bool operator==(const TObjectTreeNode&) const = default;
};

// Sorts object names the way a person looks for them: ignoring case, then by the exact text.
void SortObjectNames(TStringList& names);

}  // namespace vod

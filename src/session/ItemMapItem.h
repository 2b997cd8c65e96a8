#pragma once

#include <string>
#include <vector>

namespace vod {

// The destination name that stands for "a new collection named after the source item".
inline constexpr const char* ToBeCreatedMarker = "To Be Created";

// One pair of a many-to-many item map.
struct TItemMapItem {
  bool Included = false;
  std::string SourceName;
  std::string DestName;  // a destination item, or ToBeCreatedMarker

  bool operator==(const TItemMapItem&) const = default;
};

using TItemMapItems = std::vector<TItemMapItem>;

// Names the destination item that a destination set is pointed at.
struct TReferableItems {
  std::string Name;
};

}  // namespace vod

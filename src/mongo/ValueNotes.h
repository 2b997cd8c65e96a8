#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/base/Utf8.h"

namespace vod {

// What the values of one field became where that was not what their column's type gives, so
// that nothing changes without a word in the log: counted per field over an item, with the first
// value of each kind and the row it came from.
struct TValueNotes {
  enum TKind : std::uint8_t {
    AsText,   // a value BSON cannot hold, stored as its text
    Rounded,  // a number with more digits than a double holds, stored as the nearest double
    Misfit,   // a text that did not fit its field's decided kind, stored as its text
    kKinds,
  };
  struct TCount {
    std::int64_t Count = 0;
    std::string First;     // the first such value (shortened)
    std::string Position;  // where it was, as the reader names the row
  };

  std::array<TCount, kKinds> Counts;
  // The row being written (" Row 17"); set by the writer for every row.
  const std::string* Position = nullptr;

  void Note(TKind kind, std::string_view value) {
    TCount& count = Counts[kind];
    if (count.Count++ == 0) {
      constexpr std::size_t kShown = 60;
      if (value.size() <= kShown)
        count.First.assign(value);
      else
        count.First = utf8::Substr(value, 0, kShown) + "...";
      count.Position = Position ? *Position : std::string();
    }
  }
  bool Empty() const {
    for (const TCount& count : Counts)
      if (count.Count != 0) return false;
    return true;
  }
  void Clear() {
    for (TCount& count : Counts) count = TCount();
  }
};

}  // namespace vod

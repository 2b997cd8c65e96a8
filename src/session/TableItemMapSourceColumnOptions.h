#pragma once

#include <string>

#include "session/ItemMapSourceColumnOptions.h"

namespace vod {

// Source side of a many-to-many map over tables: loading reads the chosen tables from
// SelectedItems (else SelectedTables, else Tables) as a comma-separated list whose entries may be
// enclosed in double quotes. IncludeAllSourceItems is written but not read back.
class TTableItemMapSourceColumnOptions : public TItemMapSourceColumnOptions {
 public:
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
};

}  // namespace vod

#pragma once

#include <cstdint>
#include <string>

#include "session/DataConvertModel.h"

namespace vod {

// Which rows are taken: all, or a window of LoadRows rows after SkipRows rows.
// Keys: LoadRowsType (default empty), LoadRows (0), SkipRows (0).
class TConvertRowsSelectOptions : public TDataConvertModel {
 public:
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  std::string GetLogText() const override;

  std::string LoadRowsType;  // "All" or "Part"
  std::int64_t LoadRows = 0;
  std::int64_t SkipRows = 0;
};

}  // namespace vod

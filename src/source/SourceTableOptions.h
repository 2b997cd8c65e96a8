#pragma once

#include <string>

#include "session/DataConvertModel.h"

namespace vod {

// The source table. Key "SourceTable" (read falls back to the older "Table"). Schema and
// ShowViews are copies kept in step with the schema model.
class TSourceTableOptions : public TDataConvertModel {
 public:
  std::string Table;
  std::string Schema;
  bool ShowViews = false;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
};

}  // namespace vod

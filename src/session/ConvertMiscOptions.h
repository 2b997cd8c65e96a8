#pragma once

#include <string>

#include "session/DataConvertModel.h"

namespace vod {

// Failed rows tolerated before an item stops, and the log file of a run.
// Keys: ErrorsToAllow (default 50 for a file that lacks the key), LogFile (empty).
class TConvertMiscOptions : public TDataConvertModel {
 public:
  static constexpr int DefaultErrorsToAllow = 50;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  std::string GetLogText() const override;

  int ErrorsToAllow = 0;
  std::string LogFile;
};

}  // namespace vod

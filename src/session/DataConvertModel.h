#pragma once

#include <string>

#include "app/base/Object.h"

namespace vod {

// Base of every option model of a session. A model writes its own keys into the INI section it is
// given; models made of sub-models delegate to them in a fixed order, which is the key order in
// the file. Every key has a default, so loading never fails on a missing key.
class TDataConvertModel : public TObject {
 public:
  // Writes the model's keys into section of the INI file fileName. Inside an active
  // TIniFileBatch for that file the writes go into the batch's document.
  virtual void SaveToFile(const std::string& fileName, const std::string& section) = 0;
  // Reads the model's keys from that section; missing keys take their defaults.
  virtual void LoadFromFile(const std::string& fileName, const std::string& section) = 0;
  // True when other (normally a model of the same class) holds the same settings.
  virtual bool SameAs(const TDataConvertModel& other) const = 0;
  // Called once right after LoadFromFile by the session.
  virtual void AfterLoad() {}
  // A short description for the log: "DataConvertModel class " + class name; derived models
  // append their own lines.
  virtual std::string GetLogText() const;
};

}  // namespace vod

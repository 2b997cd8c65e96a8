#pragma once

#include <string>

#include "session/DataConvertModel.h"
#include "session/ItemMapItem.h"

namespace vod {

class TDestOptions;

// Base of the shared settings of a many-item destination set.
class TDestSetContainOptions : public TDataConvertModel {
 public:
  // Names the destination item, takes the set's shared settings, clears the field list and
  // re-reads the destination's fields.
  virtual void ConfigureDestOptions(TDestOptions& destOptions, const TReferableItems& item) = 0;
  // True when no destination item of that name exists yet.
  virtual bool IsNewItem(const std::string& /*name*/) const { return false; }
  virtual std::string GetDescription() const = 0;
  // Every backslash and every "/" becomes "_".
  virtual std::string SanitizeItemName(const std::string& name) const;
};

}  // namespace vod

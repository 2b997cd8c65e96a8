#pragma once

#include <string>

#include "app/base/TextUtils.h"
#include "session/DataConvertModel.h"

namespace vod {

class TSourceOptions;

// Base of the choice of several source items (for example the tables of one schema).
class TSourceSetChoiceOptions : public TDataConvertModel {
 public:
  // Text conversions between stored item names and displayed texts; both return their argument.
  virtual std::string ItemNameToText(const std::string& name) const { return name; }
  virtual std::string TextToItemName(const std::string& text) const { return text; }
  // The first chosen item; empty when none is chosen.
  virtual std::string FirstItemName() const = 0;
  virtual int ChosenCount() const = 0;
  // Points sourceOptions at the index-th chosen item.
  virtual void PointAt(TSourceOptions& sourceOptions, int index) = 0;
  virtual int IndexOfItem(const std::string& name) const = 0;
  virtual TStringList ChosenItems() const = 0;
  virtual std::string GetDescription() const = 0;
  // The destination name for a source item: the source name itself.
  virtual std::string DestNameFor(const std::string& sourceName) const { return sourceName; }
  // Receives the names of the items that converted without errors.
  virtual void MarkConverted(const TStringList& /*names*/) {}
};

}  // namespace vod

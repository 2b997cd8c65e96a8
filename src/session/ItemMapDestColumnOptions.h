#pragma once

#include <string>

#include "session/DataConvertModel.h"
#include "session/ItemMapItem.h"

namespace vod {

class TSourceSetOptions;
class TDestSetOptions;

// Base of the destination side of a many-to-many item map (which source item goes to which
// destination item, and how its columns map). Stores and compares nothing itself.
class TItemMapDestColumnOptions : public TDataConvertModel {
 public:
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;

  // The source item sourceName has been selected and the destination configured.
  virtual void ItemConfigured(const std::string& /*sourceName*/) {}
  // The destination name actually used for name.
  virtual std::string ResolveDestName(const std::string& name) { return name; }
  virtual void AfterItem() {}
  // The destination name of the item at position index of Items.
  virtual std::string GetDestName(int index) const = 0;

  // The item list shared with the source side (not owned).
  void SetItems(TItemMapItems* items) { items_ = items; }
  TItemMapItems& Items() const;
  void SetSourceSet(TSourceSetOptions* sourceSet) { sourceSet_ = sourceSet; }
  TSourceSetOptions* SourceSet() const { return sourceSet_; }
  void SetDestSet(TDestSetOptions* destSet) { destSet_ = destSet; }
  TDestSetOptions* DestSet() const { return destSet_; }

 private:
  TItemMapItems* items_ = nullptr;
  TSourceSetOptions* sourceSet_ = nullptr;
  TDestSetOptions* destSet_ = nullptr;
};

}  // namespace vod

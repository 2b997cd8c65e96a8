#pragma once

#include <string>

#include "app/base/TextUtils.h"
#include "session/DataConvertModel.h"
#include "session/ItemMapItem.h"

namespace vod {

class TSourceSetOptions;

// The source side of a many-to-many item map. Key: IncludeAllSourceItems (default true).
class TItemMapSourceColumnOptions : public TDataConvertModel {
 public:
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // IncludeAllSourceItems equal.
  bool SameAs(const TDataConvertModel& other) const override;

  // Empties Items and adds one included item per name with an empty DestName.
  void SetItemsFromNames(const TStringList& names);
  // The SourceName of every item.
  TStringList SourceNames() const;

  // The item list shared with the destination side (not owned).
  void SetItems(TItemMapItems* items) { items_ = items; }
  TItemMapItems& Items() const;
  void SetSourceSet(TSourceSetOptions* sourceSet) { sourceSet_ = sourceSet; }
  TSourceSetOptions* SourceSet() const { return sourceSet_; }

  bool IncludeAllSourceItems = true;

 private:
  TItemMapItems* items_ = nullptr;
  TSourceSetOptions* sourceSet_ = nullptr;
};

}  // namespace vod

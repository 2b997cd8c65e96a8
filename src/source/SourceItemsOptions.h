#pragma once

#include <string>

#include "app/base/TextUtils.h"
#include "session/DataConvertModel.h"

namespace vod {

// The chosen items (tables) of a many-table source. Key "SelectedItems" as delimited text; read
// falls back to "Tables", "Collections" and the legacy "TableMaps".
class TSourceItemsOptions : public TDataConvertModel {
 public:
  TStringList Items;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
};

// Items joined by ","; an item holding a blank, a comma or a double quote is written between
// double quotes with inner quotes doubled.
std::string ToDelimitedText(const TStringList& items);
// The reverse; a blank outside double quotes also separates items.
TStringList FromDelimitedText(const std::string& text);
// The legacy "TableMaps" value: pieces "flag;name" (or "flag#name") joined by "|"; the names
// whose flag reads as true.
TStringList FromTableMaps(const std::string& text);

}  // namespace vod

#pragma once

#include <string>

#include "app/base/TextUtils.h"
#include "session/DataConvertModel.h"

namespace vod {

class TDBObjectFactory;

// The source schema and whether its views are listed with its tables. Keys "SourceSchema"
// (read falls back to the older "Schema") and "ShowViews".
class TSourceSchemaOptions : public TDataConvertModel {
 public:
  // Takes the application's source factory; Schema starts as the catalogue's current schema,
  // else its default schema, and the table list is read when the source is connected.
  TSourceSchemaOptions();

  std::string Schema;
  bool ShowViews = false;
  TStringList Tables;
  TDBObjectFactory* Factory = nullptr;  // not owned

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  // Refreshes the table list.
  void AfterLoad() override;

  // Tables := the catalogue's tables of Schema, followed by its views when ShowViews is set.
  void RefreshTables();
};

}  // namespace vod

#pragma once

#include <memory>
#include <string>

#include "session/SourceSetChoiceOptions.h"

namespace vod {

class TSourceSchemaOptions;
class TSourceItemsOptions;

// The choice of several tables of one schema; points a table source at each in turn.
class TSchemaChoiceOptions : public TSourceSetChoiceOptions {
 public:
  TSchemaChoiceOptions();
  ~TSchemaChoiceOptions() override;

  TSourceSchemaOptions& SchemaOptions() { return *schemaOptions_; }
  TSourceItemsOptions& ItemsOptions() { return *itemsOptions_; }
  const TSourceSchemaOptions& SchemaOptions() const { return *schemaOptions_; }
  const TSourceItemsOptions& ItemsOptions() const { return *itemsOptions_; }

  // "SourceSchema", "ShowViews", then "SelectedItems".
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  void AfterLoad() override;

  std::string FirstItemName() const override;
  int ChosenCount() const override;
  // The table source takes the schema (also in its table model) and the index-th table.
  void PointAt(TSourceOptions& sourceOptions, int index) override;
  int IndexOfItem(const std::string& name) const override;
  TStringList ChosenItems() const override;
  // The schema, or the connection's database name when it is empty.
  std::string GetDescription() const override;

 private:
  std::unique_ptr<TSourceSchemaOptions> schemaOptions_;
  std::unique_ptr<TSourceItemsOptions> itemsOptions_;
};

}  // namespace vod

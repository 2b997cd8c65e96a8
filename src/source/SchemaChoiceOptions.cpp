/*
 * Pairs a chosen schema with a list of chosen item names, each held in its own owned options
 * object. Saving, loading, comparison and AfterLoad forward to both objects, the schema first and
 * then the items. PointAt aims a table source at one chosen item in the chosen schema, so a caller
 * can step through indexes 0 to ChosenCount()-1.
 */
#include "source/SchemaChoiceOptions.h"

#include "app/base/Exception.h"
#include "source/DBDictionary.h"
#include "source/DBObjectFactory.h"
#include "source/SourceItemsOptions.h"
#include "source/SourceSchemaOptions.h"
#include "source/TableSourceOptions.h"

namespace vod {

TSchemaChoiceOptions::TSchemaChoiceOptions()
    : schemaOptions_(std::make_unique<TSourceSchemaOptions>()),
      itemsOptions_(std::make_unique<TSourceItemsOptions>()) {}

TSchemaChoiceOptions::~TSchemaChoiceOptions() = default;

void TSchemaChoiceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  schemaOptions_->SaveToFile(fileName, section);
  itemsOptions_->SaveToFile(fileName, section);
}

void TSchemaChoiceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  schemaOptions_->LoadFromFile(fileName, section);
  itemsOptions_->LoadFromFile(fileName, section);
}

bool TSchemaChoiceOptions::SameAs(const TDataConvertModel& other) const {
  // Returns false for any other options type, and otherwise requires both parts to match.
  const auto* o = dynamic_cast<const TSchemaChoiceOptions*>(&other);
  return o && schemaOptions_->SameAs(*o->schemaOptions_) &&
         itemsOptions_->SameAs(*o->itemsOptions_);
}

void TSchemaChoiceOptions::AfterLoad() {
  schemaOptions_->AfterLoad();
  itemsOptions_->AfterLoad();
}

std::string TSchemaChoiceOptions::FirstItemName() const {
  return itemsOptions_->Items.empty() ? "" : itemsOptions_->Items.front();
}

int TSchemaChoiceOptions::ChosenCount() const {
  return static_cast<int>(itemsOptions_->Items.size());
}

// The source must be a table source and the index must lie in 0..ChosenCount()-1. Either failure
// throws before the source is changed.
void TSchemaChoiceOptions::PointAt(TSourceOptions& sourceOptions, int index) {
  auto* table = dynamic_cast<TTableSourceOptions*>(&sourceOptions);
  if (!table) throw Exception("TSchemaChoiceOptions.PointAt: not a table source");
  if (index < 0 || index >= ChosenCount())
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  table->SetSchema(schemaOptions_->Schema);
  table->SetItemName(itemsOptions_->Items[static_cast<std::size_t>(index)]);
}

// Names are compared with SameText and the first match wins. Returns -1 when no item matches.
int TSchemaChoiceOptions::IndexOfItem(const std::string& name) const {
  for (std::size_t i = 0; i < itemsOptions_->Items.size(); ++i)
    if (SameText(itemsOptions_->Items[i], name)) return static_cast<int>(i);
  return -1;
}

TStringList TSchemaChoiceOptions::ChosenItems() const {
  return itemsOptions_->Items;
}

std::string TSchemaChoiceOptions::GetDescription() const {
  // A non-empty schema is the description. Otherwise the database name comes from the options' own
  // factory, or the global source factory, and is "" when there is neither.
  if (!schemaOptions_->Schema.empty()) return schemaOptions_->Schema;
  TDBObjectFactory* factory =
      schemaOptions_->Factory ? schemaOptions_->Factory : SourceObjectFactory();
  return factory ? factory->GetDictionary().GetDatabaseName() : "";
}

}  // namespace vod

#pragma once

#include <string>

#include "app/base/TextUtils.h"
#include "mongo/ValueEncoder.h"
#include "session/DestOptions.h"

namespace vod {

// A collection name the target can be given: not empty, not reserved for the server ("system."
// names), without "$" or NUL characters. Raises Exception saying what is wrong.
void CheckCollectionName(const std::string& name);

class TMongoWriter;

// One destination collection: its name, load type and field list. Creates and prepares the
// document writer, which lives as long as these options, so that its per-field type decisions
// carry over from one item of a many-item run to the next.
//
// Keys, in this order: "Collection", "LoadType", "DestFields" (the field names joined by "|"),
// then "NumericType" and "TextContentTyping" (see MongoValueOptions.h).
class TMongoCollectionDestOptions : public TDestOptions {
 public:
  // Creates the writer (through the application's MongoDB convert factory when there is one).
  TMongoCollectionDestOptions();
  ~TMongoCollectionDestOptions() override;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // Collection, LoadType and ValueOptions equal (exactly) and the base's comparison.
  bool SameAs(const TDataConvertModel& other) const override;
  // CollectionFields := the field names of the collection's first document.
  // Checks the collection's name (CheckCollectionName) and reads its field names.
  void AfterLoad() override;
  void CreateWriter() override;
  // Gives the writer Collection, LoadType and the field names.
  void PrepareWriter() override;
  bool NeedsRefreshAfterFirst() const override { return true; }
  // The second and later tables of a many-to-one run convert all their columns under their own
  // names: these become the field list, and the writer starts a new document.
  void RefreshAfterNTo1First(const TStringList& names) override;
  // "Collection: " + Collection.
  std::string GetDescription() const override { return "Collection: " + Collection; }
  std::string GetItemText() const override { return Collection; }

  // The writer (the same object as DataWriter()).
  TMongoWriter& Writer() const;

  std::string Collection;
  std::string LoadType;
  // How numeric and text columns are stored.
  TValueOptions ValueOptions;
  // The top-level field names of the collection's first document; refreshed, never saved.
  TStringList CollectionFields;
};

}  // namespace vod

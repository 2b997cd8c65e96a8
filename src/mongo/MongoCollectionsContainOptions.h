#pragma once

#include <string>

#include "app/base/TextUtils.h"
#include "mongo/ValueEncoder.h"
#include "session/DestSetContainOptions.h"

namespace vod {

class TMongoObjectFactory;

// The shared settings of a many-to-many destination: the load type of every collection, and the
// names of the collections that exist in the target database, and how numeric and text columns
// are stored. Keys: "LoadType", "NumericType", "TextContentTyping".
class TMongoCollectionsContainOptions : public TDestSetContainOptions {
 public:
  // Reads the collection names when the application's target is connected.
  TMongoCollectionsContainOptions();

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  // Reads the collection names again.
  void AfterLoad() override;
  // Names the destination options after the item (backslash and "/" become "_"), gives them the
  // load type and the value options, empties their field list and reads the collection's
  // fields.
  void ConfigureDestOptions(TDestOptions& destOptions, const TReferableItems& item) override;
  // True when no existing collection has this name (compared without regard to case).
  bool IsNewItem(const std::string& name) const override;
  // The target database's name.
  std::string GetDescription() const override;

  // Reads CollectionNames from the catalogue.
  void RefreshCollectionNames();

  std::string LoadType;
  TValueOptions ValueOptions;
  TStringList CollectionNames;
  // The application's target factory (not owned); null until the application set one up.
  TMongoObjectFactory* ObjectFactory = nullptr;
};

}  // namespace vod

#pragma once

#include <memory>
#include <string>

#include "wizard/control/DataConvertController.h"
#include "wizard/control/Packages.h"

namespace vod {

class TMongoCollectionDestOptions;
class TMongoCollectionsContainOptions;
class TMongoDictionary;
class TSourceSetOptions;

// The catalogue of the application's MongoDB connection.
TMongoDictionary& TargetDictionary();
// "db." + collection + ".find()": the query window's text for a collection's documents.
std::string FindAllText(const std::string& collection);

// Base of the destination controllers: they know the source of the item.
class TDestController : public TDataConvertController {
 public:
  virtual void SetSourceSet(TSourceSetOptions* sourceSet) { SourceSet = sourceSet; }
  TSourceSetOptions* SourceSet = nullptr;  // not owned
};

// One collection: "cbbDestCollection" and "cbbLoadType" ("Append", "Replace").
class TMongoCollectionDestView : public TDataConvertView {
 public:
  explicit TMongoCollectionDestView(TMongoCollectionDestUIPackage& package);
  // An empty name: "Input collection name", focus.
  bool Validate() override;
  TMongoCollectionDestUIPackage& Parts() const { return parts_; }

 private:
  TMongoCollectionDestUIPackage& parts_;
};

class TMongoCollectionDestController : public TDestController {
 public:
  void CreateView() override;
  void LoadFromModel() override;
  void SaveToModel() override;
  // The collection is named after the source item; a change is reported when that name is
  // not empty.
  void SourceChanged() override;
  void ShowDestData() override;
  TMongoCollectionDestOptions& Options() const;

 private:
  std::string lastSourceName_;
};

// The collections of the target database ("grdCollectionList") and the load type of all
// ("rgConvertType": "Replace", "Append").
class TMongoCollectionsContainView : public TDataConvertView {
 public:
  explicit TMongoCollectionsContainView(TMongoCollectionsContainUIPackage& package);
  TMongoCollectionsContainUIPackage& Parts() const { return parts_; }

 private:
  TMongoCollectionsContainUIPackage& parts_;
};

class TMongoCollectionsContainController : public TDestController {
 public:
  void CreateView() override;
  void LoadFromModel() override;
  void SaveToModel() override;
  TMongoCollectionsContainOptions& Options() const;
};

// The destination set of one item: its controller is the factory's for the item type.
class T1ItemDestSetController : public TDestController {
 public:
  explicit T1ItemDestSetController(const std::string& itemType);
  ~T1ItemDestSetController() override;
  void SetModel(TDataConvertModel* model) override;
  void InitUIForSubControllers() override;
  void SourceChanged() override;
  void ShowDestData() override;
  void SetSourceSet(TSourceSetOptions* sourceSet) override;
  TDestController& ItemController() const { return *item_; }

 private:
  std::unique_ptr<TDestController> item_;
};

// The destination set of many items: its controller is the container's; the data shown is that
// of the item run last.
class TNItemDestSetController : public TDestController {
 public:
  explicit TNItemDestSetController(const std::string& itemType);
  ~TNItemDestSetController() override;
  void SetModel(TDataConvertModel* model) override;
  void InitUIForSubControllers() override;
  void SourceChanged() override;
  void ShowDestData() override;
  void SetSourceSet(TSourceSetOptions* sourceSet) override;

 private:
  std::unique_ptr<TDestController> contain_;
};

}  // namespace vod

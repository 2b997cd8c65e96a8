#pragma once

#include <memory>
#include <string>

#include "session/DataConvertModel.h"
#include "session/ItemMapDestColumnOptions.h"
#include "session/ItemMapItem.h"
#include "session/ItemMapSourceColumnOptions.h"

namespace vod {

class TConvertSessionObjectFactory;
class TConvertTypeOptions;
class TSourceSetOptions;
class TDestSetOptions;

// Which source item goes to which destination item. The session hands over both sets right after
// construction; they are not owned.
class TItemMapOptions : public TDataConvertModel {
 public:
  virtual void SetSourceSet(TSourceSetOptions* sourceSet) { sourceSet_ = sourceSet; }
  virtual void SetDestSet(TDestSetOptions* destSet) { destSet_ = destSet; }
  // The number of items to convert: the source set's ItemCount by default.
  virtual int ItemCount() const;
  // Points the current source and destination options at the index-th pair.
  virtual void ConfigItem(int index) = 0;
  virtual void AfterItem(int /*index*/) {}

  TSourceSetOptions& SourceSet() const;
  TDestSetOptions& DestSet() const;

 private:
  TSourceSetOptions* sourceSet_ = nullptr;
  TDestSetOptions* destSet_ = nullptr;
};

// One source item into one destination item. No keys.
class T1To1ItemMapOptions : public TItemMapOptions {
 public:
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  void ConfigItem(int /*index*/) override {}
};

// Several source items into one destination: the destination options learn whether the current
// item is the first or the last. No keys.
class TNTo1ItemMapOptions : public TItemMapOptions {
 public:
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  // Source set SelectItem(index); destination options MultiItem, FirstItem, LastItem.
  void ConfigItem(int index) override;
};

// Each included source item into its own destination item. Keys: those of SourceColumns, then
// those of DestColumns.
class TNToNItemMapOptions : public TItemMapOptions {
 public:
  // SourceColumns are made by the factory for typeOptions.SourceType, DestColumns for DestType.
  TNToNItemMapOptions(TConvertSessionObjectFactory& factory,
                      const TConvertTypeOptions& typeOptions);
  ~TNToNItemMapOptions() override;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // Equal item lists and DestColumns.SameAs.
  bool SameAs(const TDataConvertModel& other) const override;
  std::string GetLogText() const override;
  void SetSourceSet(TSourceSetOptions* sourceSet) override;
  void SetDestSet(TDestSetOptions* destSet) override;
  // The number of items with Included set.
  int ItemCount() const override;
  void ConfigItem(int index) override;
  void AfterItem(int index) override;

  // Position in Items of the index-th included item; raises
  // "TNToNItemMapOptions.GetOriginIndex(" + index + ")" when there is none.
  int GetOriginIndex(int index) const;

  TItemMapItems Items;
  TItemMapSourceColumnOptions& SourceColumns() const { return *sourceColumns_; }
  TItemMapDestColumnOptions& DestColumns() const { return *destColumns_; }

 private:
  std::unique_ptr<TItemMapSourceColumnOptions> sourceColumns_;
  std::unique_ptr<TItemMapDestColumnOptions> destColumns_;
};

}  // namespace vod

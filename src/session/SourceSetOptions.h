#pragma once

#include <memory>
#include <string>

#include "app/base/TextUtils.h"
#include "session/DataConvertModel.h"
#include "session/SourceOptions.h"
#include "session/SourceSetChoiceOptions.h"

namespace vod {

class TConvertSessionObjectFactory;

// The source side of a session: which source items are converted.
class TSourceSetOptions : public TDataConvertModel {
 public:
  // The per-item source options are made by the factory for role "SourceOptions" of itemType.
  TSourceSetOptions(TConvertSessionObjectFactory& factory, std::string itemType);
  ~TSourceSetOptions() override;

  // Receives the names of the items that converted without errors.
  virtual void MarkConverted(const TStringList& /*names*/) {}
  // Points SourceOptions at the source item with this index.
  virtual void SelectItem(int index) = 0;
  virtual int ItemCount() const = 0;
  virtual std::string GetDescription() const = 0;

  const std::string& ItemType() const { return itemType_; }
  TSourceOptions& SourceOptions() const { return *sourceOptions_; }

 private:
  std::string itemType_;
  std::unique_ptr<TSourceOptions> sourceOptions_;
};

// One source item (one table or one query).
class T1ItemSourceSetOptions : public TSourceSetOptions {
 public:
  T1ItemSourceSetOptions(TConvertSessionObjectFactory& factory, const std::string& sourceType);

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // Loads SourceOptions, then refreshes the source's structure (SourceOptions().AfterLoad()).
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  std::string GetLogText() const override;
  void SelectItem(int /*index*/) override {}
  int ItemCount() const override { return 1; }
  // SourceOptions().GetSourceText().
  std::string GetDescription() const override;
};

// Several source items chosen by a TSourceSetChoiceOptions; SetType is SetTypeNTo1 or SetTypeNToN.
class TNItemSourceSetOptions : public TSourceSetOptions {
 public:
  TNItemSourceSetOptions(TConvertSessionObjectFactory& factory, const std::string& itemType,
                         const std::string& setType);
  ~TNItemSourceSetOptions() override;

  // Choice, then SourceOptions.
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // Choice; SourceOptions (for SetTypeNToN only when the file's text holds "MapColumns="); then
  // SourceOptions points at the first chosen item and the structure is refreshed. A choice
  // without items leaves SourceOptions where it is.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  void AfterLoad() override;
  std::string GetLogText() const override;
  void MarkConverted(const TStringList& names) override;
  // The choice points SourceOptions at its index-th item; for SetTypeNToN without MapColumns the
  // column selection is cleared; then the structure refresh (SourceOptions().AfterLoad()).
  void SelectItem(int index) override;
  int ItemCount() const override;
  std::string GetDescription() const override;

  int IndexOfItem(const std::string& name) const;
  TStringList ChosenItems() const;
  std::string DestNameFor(const std::string& sourceName) const;

  const std::string& SetType() const { return setType_; }
  TSourceSetChoiceOptions& Choice() const { return *choice_; }

 private:
  std::string setType_;
  std::unique_ptr<TSourceSetChoiceOptions> choice_;
};

}  // namespace vod

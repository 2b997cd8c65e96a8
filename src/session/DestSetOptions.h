#pragma once

#include <memory>
#include <string>

#include "session/DataConvertModel.h"
#include "session/DestOptions.h"
#include "session/DestSetContainOptions.h"
#include "session/ItemMapItem.h"

namespace vod {

class TConvertSessionObjectFactory;

// The destination side of a session: one destination item or the items of a set.
class TDestSetOptions : public TDataConvertModel {
 public:
  // The per-item destination options are made by the factory for role "DestOptions" of itemType.
  TDestSetOptions(TConvertSessionObjectFactory& factory, std::string itemType);
  ~TDestSetOptions() override;

  virtual void SelectItem(const TReferableItems& item) = 0;
  virtual std::string GetDescription() const = 0;

  const std::string& ItemType() const { return itemType_; }
  TDestOptions& DestOptions() const { return *destOptions_; }

 private:
  std::string itemType_;
  std::unique_ptr<TDestOptions> destOptions_;
};

// One destination item.
class T1ItemDestSetOptions : public TDestSetOptions {
 public:
  T1ItemDestSetOptions(TConvertSessionObjectFactory& factory, const std::string& destType);

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // Loads DestOptions, then their AfterLoad (re-reads the destination's existing fields).
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  std::string GetLogText() const override;
  void SelectItem(const TReferableItems& /*item*/) override {}
  std::string GetDescription() const override;
};

// The items of a destination set; only the shared settings (Contain) are stored.
class TNItemDestSetOptions : public TDestSetOptions {
 public:
  TNItemDestSetOptions(TConvertSessionObjectFactory& factory, const std::string& itemType);
  ~TNItemDestSetOptions() override;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  void AfterLoad() override;
  std::string GetLogText() const override;
  // Contain.ConfigureDestOptions(DestOptions, item), then DestOptions.AfterLoad.
  void SelectItem(const TReferableItems& item) override;
  std::string GetDescription() const override;

  TDestSetContainOptions& Contain() const { return *contain_; }

 private:
  std::unique_ptr<TDestSetContainOptions> contain_;
};

}  // namespace vod

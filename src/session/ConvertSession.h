#pragma once

#include <memory>
#include <string>
#include <vector>

#include "session/ConvertItemBase.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/ConvertTypeOptions.h"
#include "session/DataConvertModel.h"
#include "session/DestSetOptions.h"
#include "session/ItemMapOptions.h"
#include "session/SourceSetOptions.h"
#include "session/TaskSession.h"

namespace vod {

class TConvertSessionObjectFactory;

// One conversion job: six option models in a fixed order (type, source set, destination set, item
// map, rows selection, miscellaneous), which is the order of saving, loading, comparing and
// logging, and the convert item that the executor runs (made by the factory, see NewConvertItem).
class TConvertSession : public TTaskSession {
 public:
  // Builds the models for the kind of typeOptions; the sets and the item map come from factory.
  TConvertSession(TConvertSessionObjectFactory& factory,
                  std::unique_ptr<TConvertTypeOptions> typeOptions);
  ~TConvertSession() override;

  // The ".bak" copy and the recent list, then SaveModels.
  void SaveToFile(const std::string& fileName) override;
  // Every model loads from SectionName ("Convert" when empty) and runs AfterLoad; an empty
  // ConvertType is then filled from the extension table.
  void LoadFromFile(const std::string& fileName) override;
  bool SameAs(const TTaskSession& other) const override;
  // Every model writes its keys into SectionName of fileName. The whole new file is built in
  // memory and put in place at once, so a failure leaves the old file intact.
  void SaveModels(const std::string& fileName) override;
  // False when FileName is set; otherwise true when the destination set's description is empty
  // or there is no item to convert.
  bool IsEmpty() const override;
  std::unique_ptr<TTaskSession> CreateEmptyCopy() const override;
  // "From : " + source set description + CR LF + "To : " + destination set description.
  std::string GetDescription() const override;

  // Items to convert (the item map's count).
  int ItemCount() const;
  // Prepares item index (0-based): the item map selects it, every model's log text goes to the
  // log, and the convert item is filled.
  void ConfigOne(int index);
  bool CanConvertCurrent() const;
  void AfterConvertOne(int index);
  std::string GetCurrentSourceItemText() const;
  std::string GetCurrentDestItemText() const;

  const std::vector<std::unique_ptr<TDataConvertModel>>& Models() const { return models_; }
  TConvertTypeOptions& TypeOptions() const { return *typeOptions_; }
  TSourceSetOptions& SourceSetOptions() const { return *sourceSetOptions_; }
  TDestSetOptions& DestSetOptions() const { return *destSetOptions_; }
  TItemMapOptions& ItemMapOptions() const { return *itemMapOptions_; }
  TConvertRowsSelectOptions& RowsSelectOptions() const { return *rowsSelectOptions_; }
  TConvertMiscOptions& MiscOptions() const { return *miscOptions_; }
  TConvertItemBase& ConvertItem() const { return *convertItem_; }
  // The current item's source and destination options.
  TSourceOptions& CurrentSourceOptions() const { return sourceSetOptions_->SourceOptions(); }
  TDestOptions& CurrentDestOptions() const { return destSetOptions_->DestOptions(); }
  TConvertSessionObjectFactory& Factory() const { return factory_; }

 private:
  TConvertSessionObjectFactory& factory_;
  std::vector<std::unique_ptr<TDataConvertModel>> models_;
  TConvertTypeOptions* typeOptions_ = nullptr;
  TSourceSetOptions* sourceSetOptions_ = nullptr;
  TDestSetOptions* destSetOptions_ = nullptr;
  TItemMapOptions* itemMapOptions_ = nullptr;
  TConvertRowsSelectOptions* rowsSelectOptions_ = nullptr;
  TConvertMiscOptions* miscOptions_ = nullptr;
  std::unique_ptr<TConvertItemBase> convertItem_;
};

}  // namespace vod

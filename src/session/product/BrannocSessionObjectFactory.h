#pragma once

#include "session/SessionObjectFactory.h"

namespace vod {

// The session object factory of this product: PostgreSQL tables and queries as sources, MongoDB
// collections as destinations, and the engine's convert item, executor and log outputer.
class TBrannocSessionObjectFactory : public TConvertSessionObjectFactory {
 public:
  TBrannocSessionObjectFactory();

  std::unique_ptr<TConvertSessionExecutor> CreateExecutor() override;
  // An outputer that writes the run's lines to logFile.
  std::unique_ptr<TLogConvertOutputer> CreateOutputer(const std::string& fileName,
                                                      const std::string& logFile) override;
  std::unique_ptr<TConvertItemBase> NewConvertItem() override;

  std::unique_ptr<TItemMapSourceColumnOptions> NewItemMapSourceColumnOptions(
      const std::string& sourceType) override;
  std::unique_ptr<TItemMapDestColumnOptions> NewItemMapDestColumnOptions(
      const std::string& destType) override;
  std::unique_ptr<TObject> NewItemMapSourceColumnController() override;
  std::unique_ptr<TObject> NewItemMapDestColumnController() override;
  std::unique_ptr<TObject> NewItemMapFieldsConfigColumnController() override;
  std::unique_ptr<TObject> NewFieldMapController(const TConvertTypeOptions& typeOptions) override;
  bool SupportsNullIf() const override { return false; }

 protected:
  void RegisterExtensions() override;
  void RegisterFileSettings() override;
  void RegisterForms() override {}
  void RegisterTypeClasses() override;
  std::string ProductDialogClass(const std::string& itemType,
                                 const std::string& dialogType) const override;
};

}  // namespace vod

/*
 * Builds and runs one conversion job. The constructor creates the six option models in a fixed
 * order, keeping ownership in models_ and a typed raw pointer to each for direct access; the
 * factory supplies the two sets, the item map and the convert item. Saving, loading and comparing
 * all walk models_ in that order. For each item index, ConfigOne points the single convert item at
 * that item's options, and AfterConvertOne hands the index back to the item map.
 */
#include "session/ConvertSession.h"

#include "app/base/Exception.h"
#include "app/base/Folders.h"
#include "app/base/IniFile.h"
#include "app/base/Log.h"
#include "session/SessionObjectFactory.h"

namespace vod {

TConvertSession::TConvertSession(TConvertSessionObjectFactory& factory,
                                 std::unique_ptr<TConvertTypeOptions> typeOptions)
    : factory_(factory) {
  // A null typeOptions is replaced by a default record. Its empty type strings contain no "Set",
  // so Kind reports OneToOne.
  if (!typeOptions) typeOptions = std::make_unique<TConvertTypeOptions>();
  // The raw pointer is taken before the move. Moving a unique_ptr does not move the object, so
  // typeOptions_ stays valid for as long as models_ owns it.
  typeOptions_ = typeOptions.get();
  models_.push_back(std::move(typeOptions));

  // The sets are built from the type record, so the record must be created and stored first.
  auto sourceSet = factory_.NewSourceSetOptions(*typeOptions_);
  sourceSetOptions_ = sourceSet.get();
  models_.push_back(std::move(sourceSet));

  auto destSet = factory_.NewDestSetOptions(*typeOptions_);
  destSetOptions_ = destSet.get();
  models_.push_back(std::move(destSet));

  auto itemMap = factory_.NewItemMapOptions(*typeOptions_);
  itemMapOptions_ = itemMap.get();
  models_.push_back(std::move(itemMap));
  // The item map can be linked to both sets only after all three exist.
  itemMapOptions_->SetSourceSet(sourceSetOptions_);
  itemMapOptions_->SetDestSet(destSetOptions_);

  auto rows = std::make_unique<TConvertRowsSelectOptions>();
  rowsSelectOptions_ = rows.get();
  models_.push_back(std::move(rows));

  auto misc = std::make_unique<TConvertMiscOptions>();
  miscOptions_ = misc.get();
  models_.push_back(std::move(misc));

  // convertItem_ is not one of the models, so it is never saved, loaded, compared or logged.
  convertItem_ = factory_.NewConvertItem();
  if (!convertItem_)
    throw Exception("TConvertSession: the session object factory made no convert item");
}

TConvertSession::~TConvertSession() = default;

void TConvertSession::SaveToFile(const std::string& fileName) {
  TTaskSession::SaveToFile(fileName);
  // This passes the member FileName, not the fileName argument.
  SaveModels(FileName);
}

void TConvertSession::LoadFromFile(const std::string& fileName) {
  TTaskSession::LoadFromFile(fileName);
  // The default applies only when SectionName is still empty after the base load.
  if (SectionName.empty()) SectionName = "Convert";
  for (const auto& model : models_) {
    model->LoadFromFile(FileName, SectionName);
    // Each model's AfterLoad runs right after its own load, before the next model loads.
    model->AfterLoad();
  }
  // Only ConvertType is filled here. SourceType and DestType keep their loaded values and are not
  // derived from the new ConvertType.
  if (typeOptions_->ConvertType.empty())
    typeOptions_->ConvertType = factory_.ConvertTypeOfExtension(ExtractFileExt(FileName));
}

bool TConvertSession::SameAs(const TTaskSession& other) const {
  const auto* o = dynamic_cast<const TConvertSession*>(&other);
  // A session of another class, or one with a different model count, is never equal. Models are
  // then compared by position, which relies on the fixed construction order.
  if (!o || models_.size() != o->models_.size()) return false;
  for (std::size_t i = 0; i < models_.size(); ++i)
    if (!models_[i]->SameAs(*o->models_[i])) return false;
  return true;
}

void TConvertSession::SaveModels(const std::string& fileName) {
  // SaveModels can be called directly, so it applies the same "Convert" default as LoadFromFile.
  if (SectionName.empty()) SectionName = "Convert";
  // Every key goes into one in-memory copy of the file, which then replaces the file at once: a
  // failure on the way leaves the previous file untouched.
  TIniFileBatch batch(fileName);
  for (const auto& model : models_) model->SaveToFile(fileName, SectionName);
  batch.Commit();
}

bool TConvertSession::IsEmpty() const {
  // A session with a file name counts as non-empty even when it has no items.
  if (!FileName.empty()) return false;
  return destSetOptions_->GetDescription().empty() || ItemCount() == 0;
}

std::unique_ptr<TTaskSession> TConvertSession::CreateEmptyCopy() const {
  // Only a copy of the type record goes to the factory; none of the other models' settings are
  // passed on.
  return factory_.NewSession(*typeOptions_->Copy());
}

std::string TConvertSession::GetDescription() const {
  return "From : " + sourceSetOptions_->GetDescription() +
         "\r\nTo : " + destSetOptions_->GetDescription();
}

int TConvertSession::ItemCount() const {
  return itemMapOptions_->ItemCount();
}

void TConvertSession::ConfigOne(int index) {
  itemMapOptions_->ConfigItem(index);
  // Logging runs after the item map has selected the item, so the logged options are that item's.
  for (const auto& model : models_) GlobalLogger().Debug(model->GetLogText());
  TConvertItemBase& item = *convertItem_;
  // Two or more items make a multi-item run.
  item.MultiItem = ItemCount() > 1;
  item.ConvertTypeOptions = typeOptions_;
  // These pointers refer to models owned by this session and stay valid only while it lives.
  item.SourceOptions = &CurrentSourceOptions();
  item.SourceOptions->SessionFileName = FileName;
  item.DestOptions = &CurrentDestOptions();
  item.RowsSelectOptions = rowsSelectOptions_;
  item.MiscOptions = miscOptions_;
}

bool TConvertSession::CanConvertCurrent() const {
  // This asks the destination options that are currently selected.
  return CurrentDestOptions().CanConvert();
}

void TConvertSession::AfterConvertOne(int index) {
  itemMapOptions_->AfterItem(index);
}

std::string TConvertSession::GetCurrentSourceItemText() const {
  return CurrentSourceOptions().GetItemText();
}

std::string TConvertSession::GetCurrentDestItemText() const {
  return CurrentDestOptions().GetItemText();
}

}  // namespace vod

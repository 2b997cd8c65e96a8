/*
 * Builds a session's destination side in two forms that share one factory-made destination options
 * object. The single-item form stores, loads and compares those options directly. The many-item
 * form stores only its shared contain settings and reconfigures the same options for each selected
 * item.
 */
#include "session/DestSetOptions.h"

#include "session/SessionObjectFactory.h"

namespace vod {

std::string TDestSetContainOptions::SanitizeItemName(const std::string& name) const {
  std::string result = name;
  // Only the two slash characters change: "a/b\\c" becomes "a_b_c".
  for (char& c : result)
    if (c == '\\' || c == '/') c = '_';
  return result;
}

TDestSetOptions::TDestSetOptions(TConvertSessionObjectFactory& factory, std::string itemType)
    : itemType_(std::move(itemType)), destOptions_(factory.NewDestOptions(itemType_)) {}

TDestSetOptions::~TDestSetOptions() = default;

// One item.

T1ItemDestSetOptions::T1ItemDestSetOptions(TConvertSessionObjectFactory& factory,
                                           const std::string& destType)
    : TDestSetOptions(factory, destType) {}

void T1ItemDestSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  DestOptions().SaveToFile(fileName, section);
}

void T1ItemDestSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  DestOptions().LoadFromFile(fileName, section);
  // The options' AfterLoad runs here, because this class leaves the set's own AfterLoad, which the
  // session calls, as the base no-op.
  DestOptions().AfterLoad();
}

bool T1ItemDestSetOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const T1ItemDestSetOptions*>(&other);
  // A set of another class is never equal.
  return o && DestOptions().SameAs(o->DestOptions());
}

std::string T1ItemDestSetOptions::GetLogText() const {
  return TDataConvertModel::GetLogText() + "\r\n" + DestOptions().GetLogText();
}

std::string T1ItemDestSetOptions::GetDescription() const {
  return DestOptions().GetDescription();
}

// Many items.

TNItemDestSetOptions::TNItemDestSetOptions(TConvertSessionObjectFactory& factory,
                                           const std::string& itemType)
    : TDestSetOptions(factory, itemType), contain_(factory.NewDestSetContainOptions(itemType)) {}

TNItemDestSetOptions::~TNItemDestSetOptions() = default;

void TNItemDestSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  // The per-item destination options are not written; SelectItem rebuilds them for each item.
  contain_->SaveToFile(fileName, section);
}

void TNItemDestSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  contain_->LoadFromFile(fileName, section);
}

bool TNItemDestSetOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TNItemDestSetOptions*>(&other);
  // Only the shared settings are compared; the current item's destination options are ignored.
  return o && contain_->SameAs(*o->contain_);
}

void TNItemDestSetOptions::AfterLoad() {
  // Only the contain settings get the post-load step here; DestOptions gets it in SelectItem.
  contain_->AfterLoad();
}

std::string TNItemDestSetOptions::GetLogText() const {
  return TDataConvertModel::GetLogText() + "\r\n" + contain_->GetLogText() + "\r\n" +
         DestOptions().GetLogText();
}

void TNItemDestSetOptions::SelectItem(const TReferableItems& item) {
  // Every item reuses the one DestOptions object, so only what ConfigureDestOptions resets changes
  // between items.
  contain_->ConfigureDestOptions(DestOptions(), item);
  DestOptions().AfterLoad();
}

std::string TNItemDestSetOptions::GetDescription() const {
  return contain_->GetDescription();
}

}  // namespace vod

/*
 * Connects the session's source side to the per-item SourceOptions. The one-item set forwards
 * loading, saving and comparing straight to SourceOptions. The many-item set also owns a choice
 * model and writes both into the same section. It moves its single SourceOptions object from item
 * to item through SelectItem, refreshing the structure each time.
 */
#include "session/SourceSetOptions.h"

#include "app/base/IniFile.h"
#include "session/SessionObjectFactory.h"

namespace vod {

TSourceSetOptions::TSourceSetOptions(TConvertSessionObjectFactory& factory, std::string itemType)
    : itemType_(std::move(itemType)), sourceOptions_(factory.NewSourceOptions(itemType_)) {}

TSourceSetOptions::~TSourceSetOptions() = default;

// One item.

T1ItemSourceSetOptions::T1ItemSourceSetOptions(TConvertSessionObjectFactory& factory,
                                               const std::string& sourceType)
    : TSourceSetOptions(factory, sourceType) {}

void T1ItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  SourceOptions().SaveToFile(fileName, section);
}

void T1ItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  SourceOptions().LoadFromFile(fileName, section);
  // Loading sets only the stored values; AfterLoad then fetches the column names from the source.
  SourceOptions().AfterLoad();
}

bool T1ItemSourceSetOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const T1ItemSourceSetOptions*>(&other);
  return o && SourceOptions().SameAs(o->SourceOptions());
}

std::string T1ItemSourceSetOptions::GetLogText() const {
  return TDataConvertModel::GetLogText() + "\r\n" + SourceOptions().GetLogText();
}

std::string T1ItemSourceSetOptions::GetDescription() const {
  return SourceOptions().GetSourceText();
}

// Many items.

TNItemSourceSetOptions::TNItemSourceSetOptions(TConvertSessionObjectFactory& factory,
                                               const std::string& itemType,
                                               const std::string& setType)
    : TSourceSetOptions(factory, itemType),
      setType_(setType),
      choice_(factory.NewSourceSetChoiceOptions(itemType)) {
  // Replaces the SetType1To1 default of SourceOptions with this set's type.
  SourceOptions().SetType = setType_;
}

TNItemSourceSetOptions::~TNItemSourceSetOptions() = default;

void TNItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  choice_->SaveToFile(fileName, section);
  SourceOptions().SaveToFile(fileName, section);
}

void TNItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  choice_->LoadFromFile(fileName, section);
  // A many-to-many file without a column selection leaves every table on all its columns.
  const bool loadSource = setType_ == SetTypeNTo1 ||
                          OpenIniFile(fileName)->Text().find("MapColumns=") != std::string::npos;
  if (loadSource) SourceOptions().LoadFromFile(fileName, section);
  const std::string first = choice_->FirstItemName();
  // A choice without any item leaves nothing to point the source at (the wizard never saves one).
  if (choice_->ChosenCount() == 0 || first.empty()) return;
  // Pointed at the first item before AfterLoad, so the refresh reads that item's columns.
  SourceOptions().SetItemName(first);
  SourceOptions().AfterLoad();
}

bool TNItemSourceSetOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TNItemSourceSetOptions*>(&other);
  // Both the choice and the item options must match; a one-item set is never equal to this.
  return o && choice_->SameAs(*o->choice_) && SourceOptions().SameAs(o->SourceOptions());
}

void TNItemSourceSetOptions::AfterLoad() {
  // Only the choice is refreshed here; SourceOptions is refreshed by LoadFromFile and SelectItem.
  choice_->AfterLoad();
}

std::string TNItemSourceSetOptions::GetLogText() const {
  return TDataConvertModel::GetLogText() + "\r\nSetType: " + setType_ + "\r\n" +
         choice_->GetLogText() + "\r\n" + SourceOptions().GetLogText();
}

void TNItemSourceSetOptions::MarkConverted(const TStringList& names) {
  choice_->MarkConverted(names);
}

void TNItemSourceSetOptions::SelectItem(int index) {
  choice_->PointAt(SourceOptions(), index);
  // Tables of a many-to-many run convert all their own columns unless columns were mapped; the
  // tables of a many-to-one run keep the selection made on the first one.
  if (setType_ == SetTypeNToN && !SourceOptions().MapColumns) SourceOptions().ClearSelection();
  SourceOptions().AfterLoad();
}

int TNItemSourceSetOptions::ItemCount() const {
  return choice_->ChosenCount();
}

std::string TNItemSourceSetOptions::GetDescription() const {
  return choice_->GetDescription();
}

int TNItemSourceSetOptions::IndexOfItem(const std::string& name) const {
  return choice_->IndexOfItem(name);
}

TStringList TNItemSourceSetOptions::ChosenItems() const {
  return choice_->ChosenItems();
}

std::string TNItemSourceSetOptions::DestNameFor(const std::string& sourceName) const {
  return choice_->DestNameFor(sourceName);
}

}  // namespace vod

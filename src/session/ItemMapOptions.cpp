/*
 * Implements the item-map models that decide which source item and which destination item each
 * conversion step works on. The one-to-one and many-to-one maps store nothing; the many-to-one map
 * only marks the destination options as a multi-item run and flags its first and last step. The
 * many-to-many map owns a source-column object and a destination-column object made by the
 * factory, and shares its Items list with both. It passes the sets on to them, and for each
 * included item it selects the source item by name and points the destination set at the resolved
 * destination name.
 */
#include "session/ItemMapOptions.h"

#include "app/base/Exception.h"
#include "app/base/Log.h"
#include "session/ConvertTypeOptions.h"
#include "session/DestSetOptions.h"
#include "session/SessionObjectFactory.h"
#include "session/SourceSetOptions.h"

namespace vod {

// Destination side base.

void TItemMapDestColumnOptions::SaveToFile(const std::string& /*fileName*/,
                                           const std::string& /*section*/) {}

void TItemMapDestColumnOptions::LoadFromFile(const std::string& /*fileName*/,
                                             const std::string& /*section*/) {}

// The base stores nothing, so any other destination-column object of this type counts as equal.
bool TItemMapDestColumnOptions::SameAs(const TDataConvertModel& other) const {
  return dynamic_cast<const TItemMapDestColumnOptions*>(&other) != nullptr;
}

// Throws until SetItems has supplied the shared list.
TItemMapItems& TItemMapDestColumnOptions::Items() const {
  if (!items_) throw Exception("TItemMapDestColumnOptions.Items: no item list");
  return *items_;
}

// Item map base.

int TItemMapOptions::ItemCount() const {
  // Delegates to the source set, so this throws when no source set has been handed over.
  return SourceSet().ItemCount();
}

TSourceSetOptions& TItemMapOptions::SourceSet() const {
  if (!sourceSet_) throw Exception(ClassName() + ".SourceSet: no source set");
  return *sourceSet_;
}

TDestSetOptions& TItemMapOptions::DestSet() const {
  if (!destSet_) throw Exception(ClassName() + ".DestSet: no destination set");
  return *destSet_;
}

// One to one.

void T1To1ItemMapOptions::SaveToFile(const std::string& /*fileName*/,
                                     const std::string& /*section*/) {}

void T1To1ItemMapOptions::LoadFromFile(const std::string& /*fileName*/,
                                       const std::string& /*section*/) {}

// Nothing is stored, so this model counts as equal to any other model.
bool T1To1ItemMapOptions::SameAs(const TDataConvertModel& /*other*/) const {
  return true;
}

// Many to one.

void TNTo1ItemMapOptions::SaveToFile(const std::string& /*fileName*/,
                                     const std::string& /*section*/) {}

void TNTo1ItemMapOptions::LoadFromFile(const std::string& /*fileName*/,
                                       const std::string& /*section*/) {}

bool TNTo1ItemMapOptions::SameAs(const TDataConvertModel& /*other*/) const {
  return true;
}

void TNTo1ItemMapOptions::ConfigItem(int index) {
  SourceSet().SelectItem(index);
  TDestOptions& dest = DestSet().DestOptions();
  dest.MultiItem = true;
  // With 3 items, index 0 sets FirstItem and index 2 sets LastItem; with a single item, index 0
  // sets both.
  dest.FirstItem = index == 0;
  dest.LastItem = index == ItemCount() - 1;
}

// Many to many.

TNToNItemMapOptions::TNToNItemMapOptions(TConvertSessionObjectFactory& factory,
                                         const TConvertTypeOptions& typeOptions)
    : sourceColumns_(factory.NewItemMapSourceColumnOptions(typeOptions.SourceType)),
      destColumns_(factory.NewItemMapDestColumnOptions(typeOptions.DestType)) {
  // Both column objects read and write this object's Items, so a list filled by the source side is
  // the one the destination side resolves names from.
  sourceColumns_->SetItems(&Items);
  destColumns_->SetItems(&Items);
}

TNToNItemMapOptions::~TNToNItemMapOptions() = default;

void TNToNItemMapOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  sourceColumns_->SaveToFile(fileName, section);
  destColumns_->SaveToFile(fileName, section);
}

void TNToNItemMapOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  // The destination side loads second and rebuilds the item list from its own key.
  sourceColumns_->LoadFromFile(fileName, section);
  destColumns_->LoadFromFile(fileName, section);
}

bool TNToNItemMapOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TNToNItemMapOptions*>(&other);
  // Items are compared element by element with TItemMapItem's defaulted ==, so order, Included
  // flags and both names all matter.
  return o && Items == o->Items && destColumns_->SameAs(*o->destColumns_);
}

std::string TNToNItemMapOptions::GetLogText() const {
  // Each item adds a line such as "[x] Orders -> To Be Created", and excluded items show "[ ]".
  std::string text = TDataConvertModel::GetLogText();
  for (const TItemMapItem& item : Items)
    text += "\r\n" + std::string(item.Included ? "[x] " : "[ ] ") + item.SourceName + " -> " +
            item.DestName;
  return text;
}

void TNToNItemMapOptions::SetSourceSet(TSourceSetOptions* sourceSet) {
  TItemMapOptions::SetSourceSet(sourceSet);
  // Both column objects get the source set, while only the destination columns get the destination
  // set, in SetDestSet.
  sourceColumns_->SetSourceSet(sourceSet);
  destColumns_->SetSourceSet(sourceSet);
}

void TNToNItemMapOptions::SetDestSet(TDestSetOptions* destSet) {
  TItemMapOptions::SetDestSet(destSet);
  destColumns_->SetDestSet(destSet);
}

int TNToNItemMapOptions::ItemCount() const {
  int count = 0;
  // Only included items count, so the step index the session passes runs over included items, and
  // ConfigItem maps it back through GetOriginIndex.
  for (const TItemMapItem& item : Items)
    if (item.Included) ++count;
  return count;
}

int TNToNItemMapOptions::GetOriginIndex(int index) const {
  int seen = 0;
  // With Included flags x, -, x, x: index 0 gives 0, index 1 gives 2, index 2 gives 3, and index 3
  // throws.
  for (std::size_t i = 0; i < Items.size(); ++i) {
    if (!Items[i].Included) continue;
    if (seen == index) return static_cast<int>(i);
    ++seen;
  }
  throw Exception("TNToNItemMapOptions.GetOriginIndex(" + std::to_string(index) + ")");
}

void TNToNItemMapOptions::ConfigItem(int index) {
  const int origin = GetOriginIndex(index);
  const std::string sourceName = Items[static_cast<std::size_t>(origin)].SourceName;
  // The destination name is looked up by the item's position in the full list, not by the
  // included-only step index.
  std::string destName = destColumns_->GetDestName(origin);

  // Only a many-item source set can select an item by name; any other set type raises.
  auto* sourceSet = dynamic_cast<TNItemSourceSetOptions*>(&SourceSet());
  if (!sourceSet)
    throw Exception("TNToNItemMapOptions.ConfigItem: the source set is not a many-item set");
  sourceSet->SelectItem(sourceSet->IndexOfItem(sourceName));

  // The marker is compared without regard to case and is replaced by the name the source set
  // derives for this source item.
  if (SameText(destName, ToBeCreatedMarker)) destName = sourceSet->DestNameFor(sourceName);
  try {
    destName = destColumns_->ResolveDestName(destName);
  } catch (const std::exception& e) {
    // A failing resolve is only logged, and the destination set is then pointed at the unresolved
    // name.
    GlobalLogger().Error("TNToNItemMapOptions.ConfigItem(" + std::to_string(index) +
                         ") ResolveDestName: " + e.what());
  }
  DestSet().SelectItem(TReferableItems{destName});
  // ItemConfigured runs only after both sets have been pointed at the pair.
  destColumns_->ItemConfigured(sourceName);
}

void TNToNItemMapOptions::AfterItem(int /*index*/) {
  destColumns_->AfterItem();
}

}  // namespace vod

/*
 * Keeps the shared settings of a many-to-many MongoDB destination and copies them into each
 * collection's destination options. The names of the existing collections come from the
 * application's object factory catalogue. They are read at construction when the target is already
 * connected, and again by AfterLoad, and IsNewItem checks names against that list. The load type
 * goes to the ini section; the value options go through SaveValueOptions and LoadValueOptions.
 */
#include "mongo/MongoCollectionsContainOptions.h"

#include "app/base/Exception.h"
#include "app/base/IniFile.h"
#include "mongo/MongoCollectionDestOptions.h"
#include "mongo/MongoConnection.h"
#include "mongo/MongoDictionary.h"
#include "mongo/MongoGlobals.h"
#include "mongo/MongoObjectFactory.h"
#include "mongo/MongoValueOptions.h"

namespace vod {

TMongoCollectionsContainOptions::TMongoCollectionsContainOptions()
    : ObjectFactory(GetMongoObjectFactory()) {
  // A session can be built before the target is logged on to; AfterLoad reads the names then.
  if (ObjectFactory && ObjectFactory->Logon && ObjectFactory->GetConnection().Wire &&
      ObjectFactory->GetConnection().Wire->Socket().Connected())
    RefreshCollectionNames();
}

void TMongoCollectionsContainOptions::SaveToFile(const std::string& fileName,
                                                 const std::string& section) {
  auto ini = OpenIniFile(fileName);
  ini->WriteString(section, "LoadType", LoadType);
  ini->UpdateFile();
  SaveValueOptions(fileName, section, ValueOptions);
}

void TMongoCollectionsContainOptions::LoadFromFile(const std::string& fileName,
                                                   const std::string& section) {
  // A missing key gives an empty load type.
  LoadType = OpenIniFile(fileName)->ReadString(section, "LoadType", "");
  ValueOptions = LoadValueOptions(fileName, section);
}

bool TMongoCollectionsContainOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TMongoCollectionsContainOptions*>(&other);
  // Options of any other class never compare equal.
  return o && LoadType == o->LoadType && ValueOptions == o->ValueOptions;
}

void TMongoCollectionsContainOptions::AfterLoad() {
  RefreshCollectionNames();
}

void TMongoCollectionsContainOptions::RefreshCollectionNames() {
  // A factory that was missing at construction is looked up now; RequireMongoObjectFactory throws
  // when the application has published none, so AfterLoad fails instead of leaving the names
  // empty.
  if (!ObjectFactory) ObjectFactory = &RequireMongoObjectFactory();
  CollectionNames = ObjectFactory->GetDictionary().GetCollectionNames();
}

void TMongoCollectionsContainOptions::ConfigureDestOptions(TDestOptions& destOptions,
                                                           const TReferableItems& item) {
  auto* dest = dynamic_cast<TMongoCollectionDestOptions*>(&destOptions);
  if (!dest)
    throw Exception("TMongoCollectionsContainOptions.ConfigureDestOptions: " +
                    destOptions.ClassName() + " is not a TMongoCollectionDestOptions");
  dest->Collection = SanitizeItemName(item.Name);
  dest->LoadType = LoadType;
  dest->ValueOptions = ValueOptions;
  // The old field list is emptied before AfterLoad, so the fields are read again for the
  // collection just named.
  dest->ClearFields();
  dest->AfterLoad();
}

bool TMongoCollectionsContainOptions::IsNewItem(const std::string& name) const {
  // A linear scan over the last names read: with none read, every name counts as new.
  for (const std::string& existing : CollectionNames)
    if (SameText(existing, name)) return false;
  return true;
}

std::string TMongoCollectionsContainOptions::GetDescription() const {
  // Falls back to the global factory when none was kept; no factory, or one not logged on, gives
  // an empty description.
  TMongoObjectFactory* factory = ObjectFactory ? ObjectFactory : GetMongoObjectFactory();
  return factory && factory->Logon ? factory->GetConnection().Database : "";
}

}  // namespace vod

/*
 * Holds the source schema and its list of tables, with views added on request, taken from the
 * catalogue of the source object factory. The constructor fills Schema and Tables only when a
 * connected factory exists. After LoadFromFile, AfterLoad must call RefreshTables so that Tables
 * matches the loaded Schema and ShowViews.
 */
#include "source/SourceSchemaOptions.h"

#include "app/base/IniFile.h"
#include "source/DBDictionary.h"
#include "source/DBObjectFactory.h"
#include "source/UniConnection.h"

namespace vod {

TSourceSchemaOptions::TSourceSchemaOptions() : Factory(SourceObjectFactory()) {
  // Without a factory or a live connection, Schema and Tables both stay empty.
  if (!Factory || !Factory->GetConnection().Connected()) return;
  TDBDictionary& dictionary = Factory->GetDictionary();
  Schema =
      !dictionary.CurrentSchema.empty() ? dictionary.CurrentSchema : dictionary.GetDefaultSchema();
  RefreshTables();
}

void TSourceSchemaOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  auto ini = OpenIniFile(fileName);
  ini->WriteString(section, "SourceSchema", Schema);
  ini->WriteBool(section, "ShowViews", ShowViews);
  ini->UpdateFile();
}

void TSourceSchemaOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  auto ini = OpenIniFile(fileName);
  Schema = ini->ReadString(section, "SourceSchema", "");
  // An empty "SourceSchema" falls back to the older key "Schema". ShowViews reads as false when
  // the key is absent.
  if (Schema.empty()) Schema = ini->ReadString(section, "Schema", "");
  ShowViews = ini->ReadBool(section, "ShowViews", false);
}

bool TSourceSchemaOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TSourceSchemaOptions*>(&other);
  return o && Schema == o->Schema && ShowViews == o->ShowViews;
}

void TSourceSchemaOptions::AfterLoad() {
  RefreshTables();
}

void TSourceSchemaOptions::RefreshTables() {
  // When the constructor found no factory, the required factory is fetched at refresh time
  // instead.
  TDBObjectFactory& factory = Factory ? *Factory : RequireSourceObjectFactory();
  TDBDictionary& dictionary = factory.GetDictionary();
  // Tables is replaced, not appended to, and any views follow the tables.
  Tables = dictionary.GetTables(Schema);
  if (ShowViews) {
    const TStringList views = dictionary.GetViews(Schema);
    Tables.insert(Tables.end(), views.begin(), views.end());
  }
}

}  // namespace vod

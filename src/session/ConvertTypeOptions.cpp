/*
 * Parses and stores a session's type names. A ConvertType of the form source + "To" + destination
 * is split at its first "To", and a side whose name contains "Set" is a set, which decides the
 * convert kind. Loading reads the four keys as stored, with no derivation.
 * FillTypesFromConvertType, also run by Assign and Copy, fills an empty side from ConvertType.
 */
#include "session/ConvertTypeOptions.h"

#include "app/base/IniFile.h"

namespace vod {

bool IsSetType(std::string_view typeName) {
  // This is a case-sensitive substring test: "TableSet" and "DataSetX" count as sets, "Tableset"
  // does not.
  return typeName.find("Set") != std::string_view::npos;
}

std::string ItemTypeOf(std::string_view typeName) {
  // With no "Set", find returns npos, and substr(0, npos) keeps the whole name.
  return std::string(typeName.substr(0, typeName.find("Set")));
}

std::string ItemsWord(std::string_view setType) {
  // Matches are exact, so "TableSetX" gives "files".
  if (setType == "TableSet") return "tables";
  if (setType == "MongoCollectionSet") return "collections";
  return "files";
}

TConvertKind KindOf(std::string_view sourceType, std::string_view destType) {
  const bool sourceSet = IsSetType(sourceType);
  const bool destSet = IsSetType(destType);
  // For example, ("TableSet", "Csv") gives ManyToOne and ("Csv", "TableSet") gives Invalid.
  if (!sourceSet && !destSet) return TConvertKind::OneToOne;
  if (sourceSet && !destSet) return TConvertKind::ManyToOne;
  if (sourceSet && destSet) return TConvertKind::ManyToMany;
  return TConvertKind::Invalid;
}

std::string SourceTypeOfConvertType(std::string_view convertType) {
  // The split is at the first "To" wherever it occurs: "CsvToTable" gives "Csv".
  const std::size_t to = convertType.find("To");
  if (to == std::string_view::npos) return std::string(convertType);
  return std::string(convertType.substr(0, to));
}

std::string DestTypeOfConvertType(std::string_view convertType) {
  const std::size_t to = convertType.find("To");
  // With no "To", the destination is empty while the source is the whole name: "Csv" gives source
  // "Csv" and destination "".
  if (to == std::string_view::npos) return "";
  // Adding 2 skips the two letters of "To", so "CsvTo" gives an empty destination.
  return std::string(convertType.substr(to + 2));
}

TConvertTypeOptions::TConvertTypeOptions(const std::string& convertType)
    : ConvertType(convertType),
      SourceType(SourceTypeOfConvertType(convertType)),
      DestType(DestTypeOfConvertType(convertType)) {}

TConvertTypeOptions::TConvertTypeOptions(std::string convertType, std::string sourceType,
                                         std::string destType, std::string sourceStoreType)
    : ConvertType(std::move(convertType)),
      SourceType(std::move(sourceType)),
      DestType(std::move(destType)),
      SourceStoreType(std::move(sourceStoreType)) {}

void TConvertTypeOptions::Assign(const TConvertTypeOptions& other) {
  ConvertType = other.ConvertType;
  SourceType = other.SourceType;
  DestType = other.DestType;
  SourceStoreType = other.SourceStoreType;
  // Filling runs after the copy. A copy of a record with an empty side can therefore differ from
  // the original, and SameAs between them is then false.
  FillTypesFromConvertType();
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::Copy() const {
  auto copy = std::make_unique<TConvertTypeOptions>();
  copy->Assign(*this);
  return copy;
}

void TConvertTypeOptions::FillTypesFromConvertType() {
  if (SourceType.empty()) SourceType = SourceTypeOfConvertType(ConvertType);
  if (DestType.empty()) DestType = DestTypeOfConvertType(ConvertType);
}

std::string TConvertTypeOptions::Text() const {
  return "ConvertType: " + ConvertType + ", SourceType: " + SourceType + ", DestType: " + DestType +
         ", SourceStoreType: " + SourceStoreType;
}

void TConvertTypeOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  auto ini = OpenIniFile(fileName);
  ini->WriteString(section, "ConvertType", ConvertType);
  ini->WriteString(section, "SourceType", SourceType);
  ini->WriteString(section, "DestType", DestType);
  ini->WriteString(section, "SourceStoreType", SourceStoreType);
  // The four keys are written in this order and flushed through this handle.
  ini->UpdateFile();
}

void TConvertTypeOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  auto ini = OpenIniFile(fileName);
  // All four fields are overwritten, with empty strings for missing keys. An empty side is not
  // filled from ConvertType here.
  ConvertType = ini->ReadString(section, "ConvertType", "");
  SourceType = ini->ReadString(section, "SourceType", "");
  DestType = ini->ReadString(section, "DestType", "");
  SourceStoreType = ini->ReadString(section, "SourceStoreType", "");
}

bool TConvertTypeOptions::SameAs(const TDataConvertModel& other) const {
  // A model of another class is never equal.
  const auto* o = dynamic_cast<const TConvertTypeOptions*>(&other);
  return o && ConvertType == o->ConvertType && SourceType == o->SourceType &&
         DestType == o->DestType && SourceStoreType == o->SourceStoreType;
}

std::string TConvertTypeOptions::GetLogText() const {
  return Text();
}

}  // namespace vod

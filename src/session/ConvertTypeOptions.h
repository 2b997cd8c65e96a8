#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "session/DataConvertModel.h"

namespace vod {

// How a session's source and destination relate.
enum class TConvertKind {
  OneToOne,    // neither side is a set type
  ManyToOne,   // set source, single destination
  ManyToMany,  // both sides are set types
  Invalid      // single source with a set destination
};

// A type name is a set type when it contains "Set" (case-sensitive).
bool IsSetType(std::string_view typeName);
// The text before the first "Set" ("TableSet" -> "Table"); the name itself when it holds none.
std::string ItemTypeOf(std::string_view typeName);
// "tables" for "TableSet", "collections" for "MongoCollectionSet", "files" for any other type.
std::string ItemsWord(std::string_view setType);
TConvertKind KindOf(std::string_view sourceType, std::string_view destType);

// The session type record: keys ConvertType, SourceType, DestType, SourceStoreType.
class TConvertTypeOptions : public TDataConvertModel {
 public:
  TConvertTypeOptions() = default;
  // A record made from a ConvertType alone: SourceType is the text before the first "To",
  // DestType the text after it, SourceStoreType stays empty.
  explicit TConvertTypeOptions(const std::string& convertType);
  TConvertTypeOptions(std::string convertType, std::string sourceType, std::string destType,
                      std::string sourceStoreType = "");

  // Copies all four strings; an empty SourceType or DestType is then filled from ConvertType.
  void Assign(const TConvertTypeOptions& other);
  // A copy made with Assign.
  std::unique_ptr<TConvertTypeOptions> Copy() const;
  // Fills an empty SourceType or DestType from ConvertType.
  void FillTypesFromConvertType();

  TConvertKind Kind() const { return KindOf(SourceType, DestType); }
  bool IsOneToOne() const { return Kind() == TConvertKind::OneToOne; }
  bool IsManyToOne() const { return Kind() == TConvertKind::ManyToOne; }
  bool IsManyToMany() const { return Kind() == TConvertKind::ManyToMany; }

  // "ConvertType: %s, SourceType: %s, DestType: %s, SourceStoreType: %s".
  std::string Text() const;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // All four strings equal (case-sensitive).
  bool SameAs(const TDataConvertModel& other) const override;
  std::string GetLogText() const override;

  std::string ConvertType;
  std::string SourceType;
  std::string DestType;
  std::string SourceStoreType;
};

// The text before the first "To" of a ConvertType, and the text after it (empty when none).
std::string SourceTypeOfConvertType(std::string_view convertType);
std::string DestTypeOfConvertType(std::string_view convertType);

}  // namespace vod

/*
 * Holds the column structure of a conversion source and the date-text parser chosen for its
 * database kind. It also provides helpers for "name=value" string lists. AddResultColumn fills
 * FieldNames, Fields and FieldTypes together, and lookups by name go through the FieldTypes map.
 */
#include "source/types/TableStruct.h"

#include "app/base/Exception.h"
#include "app/base/RttiUtil.h"
#include "source/types/DateFormatParser.h"

namespace vod {

// Starts with the generic parser, so DateFormatParser has an object before SetDBType is ever
// called.
TTableStruct::TTableStruct() : dateFormatParser_(std::make_unique<TDateFormatParser>()) {}

TTableStruct::~TTableStruct() = default;

void TTableStruct::Clear() {
  Schema.clear();
  TableName.clear();
  FieldNames.clear();
  FieldDBTypes.clear();
  FieldTypes.clear();
  Fields.clear();
}

void TTableStruct::SetDBType(const std::string& kind) {
  // For the same kind, the current parser stays as it is.
  if (kind == DBType) return;
  std::unique_ptr<TDateFormatParser> parser;
  if (kind.empty()) {
    parser = std::make_unique<TDateFormatParser>();
  } else {
    // The parser classes live in this library; make sure they are known before looking one up.
    RegisterDateFormatParserClasses();
    parser = TRttiUtil::CreateAs<TDateFormatParser>("U" + kind + "DateFormatParser.T" + kind +
                                                    "DateFormatParser");
  }
  DBType = kind;
  // The parser is built before DBType and the pointer change, so a lookup that throws leaves both
  // as they were.
  dateFormatParser_ = std::move(parser);
}

void TTableStruct::SetFields(const TStringList& names) {
  Fields = names;
}

TStringList TTableStruct::GetFieldTypeNames() const {
  TStringList result;
  result.reserve(Fields.size());
  for (const std::string& name : Fields) {
    auto it = FieldTypes.find(name);
    if (it == FieldTypes.end()) throw Exception("Field '" + name + "' not found");
    // For example, column "id" of ftInteger gives "id=ftInteger".
    result.push_back(name + "=" + FieldTypeName(it->second));
  }
  return result;
}

TFieldType TTableStruct::FieldTypeOf(const std::string& name) const {
  auto it = FieldTypes.find(name);
  return it == FieldTypes.end() ? ftUnknown : it->second;
}

void TTableStruct::FetchFieldNamesAndTypes(const std::string& /*statement*/) {
  FieldNames.clear();
  Fields.clear();
  FieldTypes.clear();
  // The lists are cleared before the error, so a caller that catches it sees an empty structure.
  throw Exception("TTableStruct.FetchFieldNamesAndTypes: the table structure has no data source");
}

void TTableStruct::AddResultColumn(const std::string& name, TFieldType type) {
  FieldNames.push_back(name);
  Fields.push_back(name);
  // A repeated name appears twice in both lists, while the map keeps the last type.
  FieldTypes[name] = type;
}

std::string NameListName(const std::string& line) {
  const auto pos = line.find('=');
  return pos == std::string::npos ? line : line.substr(0, pos);
}

std::string NameListValue(const TStringList& lines, const std::string& name) {
  for (const std::string& line : lines) {
    const auto pos = line.find('=');
    // The length check stops a prefix from matching: name "ab" does not match the line "abc=1".
    // Lines without "=" are skipped.
    if (pos != std::string::npos && line.compare(0, pos, name) == 0 && pos == name.size())
      return line.substr(pos + 1);
  }
  return "";
}

void SetNameListValue(TStringList& lines, const std::string& name, const std::string& value) {
  for (std::string& line : lines) {
    const auto pos = line.find('=');
    if (pos != std::string::npos && pos == name.size() && line.compare(0, pos, name) == 0) {
      line = name + "=" + value;
      return;
    }
  }
  lines.push_back(name + "=" + value);
}

}  // namespace vod

#pragma once

#include "source/DBDictionary.h"

namespace vod {

// PostgreSQL's catalogue statements.
class TPostgresDBDictionary : public TUniDBDictionary {
 public:
  TStringList GetSchemas() override;
  // "public" unless "select current_schema()" names another; errors give "public".
  std::string GetDefaultSchema() override;
  TStringList GetTables(const std::string& schema) override;
  TStringList GetViews(const std::string& schema) override;
  TStringList GetDBFieldTypes(const std::string& schema, const std::string& table) override;
  std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema,
                                           const std::string& table) override;
};

// The declared type text of an INFORMATION_SCHEMA.COLUMNS row: the lower-cased data type with
// "(precision,scale)" for decimal and numeric and "(length)" for char, varchar and character
// varying. With containsNumeric, any data type containing "decimal" or "numeric" gets the
// precision.
std::string DeclaredTypeText(const std::string& dataType, const std::string& maxLength,
                             const std::string& precision, const std::string& scale,
                             bool containsNumeric);

}  // namespace vod

#include "source/DBHelper.h"

namespace vod {

std::string TDBHelper::GetLimitSQL(const std::string& statement, int /*n*/) const {
  return statement;
}

std::string TDBHelper::GetQualifiedName(const std::string& schema, const std::string& table) const {
  return GetExactQualifiedName(Trim(schema), Trim(table));
}

std::string TDBHelper::GetExactQualifiedName(const std::string& schema,
                                             const std::string& table) const {
  const std::string quotedTable = QuoteName(table);
  return schema.empty() ? quotedTable : QuoteName(schema) + "." + quotedTable;
}

std::string TDBHelper::GetColumnList(const TStringList& names) const {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += ",";
    list += QuoteName(names[i]);
  }
  return list;
}

std::string TPostgresDBHelper::QuoteName(const std::string& name) const {
  // An identifier with an embedded double quote is quoted with the quote doubled, so every
  // name, however it is spelled, stays one identifier.
  return "\"" + ReplaceAll(name, "\"", "\"\"") + "\"";
}

std::string TPostgresDBHelper::GetLimitSQL(const std::string& statement, int n) const {
  return statement + " limit " + std::to_string(n);
}

std::string PgQuoteLiteral(const std::string& text) {
  return "'" + ReplaceAll(text, "'", "''") + "'";
}

}  // namespace vod

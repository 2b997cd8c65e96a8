#pragma once

#include <string>

#include "app/base/Object.h"
#include "app/base/TextUtils.h"

namespace vod {

class TUniConnection;

// The SQL dialect of a database kind: identifier quoting, qualified names, column lists, limits
// and the connection test. Stateless.
class TDBHelper : public TObject {
 public:
  // The base leaves names unchanged.
  virtual std::string QuoteName(const std::string& name) const { return name; }
  // The statement that tests a connection; empty when the kind has none.
  virtual std::string GetTestSQL() const { return ""; }
  // The statement limited to its first n rows.
  virtual std::string GetLimitSQL(const std::string& statement, int n) const;
  virtual bool CanCountRecords(TUniConnection* /*connection*/,
                               const std::string& /*statement*/) const {
    return true;
  }

  // QuoteName(table) or QuoteName(schema) + "." + QuoteName(table), both trimmed.
  std::string GetQualifiedName(const std::string& schema, const std::string& table) const;
  // The same with the names exactly as given (an empty schema leaves the table alone).
  std::string GetExactQualifiedName(const std::string& schema, const std::string& table) const;
  // The names through QuoteName, joined by ",".
  std::string GetColumnList(const TStringList& names) const;
};

// PostgreSQL: names in double quotes (doubling any double quote inside), "select now()" as
// connection test, " limit n".
class TPostgresDBHelper : public TDBHelper {
 public:
  std::string QuoteName(const std::string& name) const override;
  std::string GetTestSQL() const override { return "select now()"; }
  std::string GetLimitSQL(const std::string& statement, int n) const override;
};

// A PostgreSQL string literal of text: single quotes with inner quotes doubled (standard
// conforming strings; a backslash stands for itself).
std::string PgQuoteLiteral(const std::string& text);

}  // namespace vod

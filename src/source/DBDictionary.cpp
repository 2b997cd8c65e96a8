/*
 * Reads the PostgreSQL catalogue (pg_catalog and information_schema) through the connection given
 * to SetConnection, which also replaces the default dialect helper with the one named by the
 * connection's provider. Schema and table names pass through NormalizeName and then
 * RestrictionName, and the result is bound as $1/$2 parameters, so the server compares against the
 * exact stored identifier. LoadIndexes fills name=value lists, and GetUniqueColumns reads those
 * lists to pick the single-column unique indexes. Any method that needs the server goes through
 * CheckedConnection, which throws when no connection has been set.
 */
#include "source/DBDictionary.h"

#include "app/base/RttiUtil.h"
#include "source/DBHelper.h"
#include "source/DBLogon.h"
#include "source/DBLogonOption.h"
#include "source/UniConnection.h"
#include "source/UniQuery.h"
#include "source/types/TableStruct.h"

namespace vod {

// Until SetConnection supplies a provider, the base helper is used, and its QuoteName leaves names
// unchanged.
TDBDictionary::TDBDictionary() : dbHelper_(std::make_unique<TDBHelper>()) {}

TDBDictionary::~TDBDictionary() = default;

void TDBDictionary::SetConnection(TUniConnection* connection) {
  connection_ = connection;
  // Only a non-null connection picks a new dialect. For example, provider "PostgreSQL" normalises
  // to kind "Postgres" and creates "UPostgresDBHelper.TPostgresDBHelper"; a null connection keeps
  // the previous helper.
  if (connection_)
    dbHelper_ =
        TRttiUtil::CreateAs<TDBHelper>(KindClassName(connection_->ProviderName, "DBHelper"));
}

TDBHelper& TDBDictionary::DBHelper() const {
  return *dbHelper_;
}

TUniConnection& TDBDictionary::CheckedConnection() const {
  if (!connection_) throw Exception("The catalogue has no connection");
  return *connection_;
}

std::string TDBDictionary::GetProviderName() const {
  return connection_ ? connection_->ProviderName : "";
}

std::string TDBDictionary::GetDatabaseName() const {
  return connection_ ? connection_->Database : "";
}

bool TDBDictionary::SupportsSchemas() const {
  const std::string provider = LowerCase(GetProviderName());
  // The compare uses the lower-cased name, so "SQLite" also answers false. An empty provider, as
  // when there is no connection, answers true.
  return provider != "access" && provider != "sqlite" && provider != "dbf";
}

std::string TDBDictionary::GetQualifiedName(const std::string& schema,
                                            const std::string& table) const {
  return dbHelper_->GetQualifiedName(schema, table);
}

std::string TDBDictionary::GetSelectAllSQL(const std::string& schema,
                                           const std::string& table) const {
  return "select * from " + GetQualifiedName(schema, table);
}

std::string TDBDictionary::NormalizeName(const std::string& name) const {
  // Only the ASCII letters A–Z trigger quoting. Under the PostgreSQL helper "Orders" becomes a
  // quoted identifier, while "orders" and "order_2" come back unchanged.
  for (char c : name)
    if (c >= 'A' && c <= 'Z') return dbHelper_->QuoteName(name);
  return name;
}

std::string TDBDictionary::RestrictionName(const std::string& normalized) {
  // Reverses the PostgreSQL quoting: the outer quotes are removed and each doubled quote becomes
  // one. A value shorter than two characters, or one not wrapped in quotes, is returned as it is.
  if (normalized.size() >= 2 && normalized.front() == '"' && normalized.back() == '"')
    return ReplaceAll(normalized.substr(1, normalized.size() - 2), "\"\"", "\"");
  return normalized;
}

std::string TDBDictionary::GetConnectionName() const {
  if (!connection_) return "";
  return MakeLogonName(connection_->Username, connection_->Server, connection_->Port,
                       connection_->Database);
}

void TDBDictionary::LoadIndexes(const std::string& schema, const std::string& table,
                                TTableInfo& info) {
  // The ORDER BY keeps all rows of one index together, and array_position puts its columns in key
  // order, so the joined list below follows the index definition.
  TPgResult result = CheckedConnection().Execute(
      "select i.relname as index_name, a.attname as column_name, ix.indisunique"
      " from pg_catalog.pg_index ix"
      " join pg_catalog.pg_class t on t.oid = ix.indrelid"
      " join pg_catalog.pg_class i on i.oid = ix.indexrelid"
      " join pg_catalog.pg_namespace n on n.oid = t.relnamespace"
      " join pg_catalog.pg_attribute a on a.attrelid = t.oid and a.attnum = any(ix.indkey)"
      " where n.nspname = $1 and t.relname = $2"
      " order by i.relname, array_position(ix.indkey::int2[], a.attnum)",
      {RestrictionName(NormalizeName(schema)), RestrictionName(NormalizeName(table))});
  for (int row = 0; row < result.RowCount(); ++row) {
    const std::string index = result.Value(row, 0);
    // indisunique arrives as the text "t" or "f". Every row of an index writes the same type
    // again, so the stored value does not change.
    SetNameListValue(info.IndexTypes, index, result.Value(row, 2) == "t" ? "UNIQUE" : "NON_UNIQUE");
    const std::string columns = NameListValue(info.IndexColumns, index);
    // Appends to the list already stored for this index: rows (ix, a) and then (ix, b) give
    // ix=a,b.
    SetNameListValue(info.IndexColumns, index,
                     columns.empty() ? result.Value(row, 1) : columns + "," + result.Value(row, 1));
  }
}

TStringList TDBDictionary::GetUniqueColumns(const std::string& schema, const std::string& table) {
  // A scratch info, so LoadIndexes writes nothing into any caller's table info.
  TTableInfo scratch(schema, table);
  LoadIndexes(schema, table, scratch);
  TStringList columns;
  for (const std::string& line : scratch.IndexTypes) {
    const std::string index = NameListName(line);
    if (NameListValue(scratch.IndexTypes, index) != "UNIQUE") continue;
    const std::string list = NameListValue(scratch.IndexColumns, index);
    // An index over several columns holds a comma and is skipped, because no single column in it
    // is unique on its own.
    if (list.find(',') == std::string::npos) columns.push_back(list);
  }
  return columns;
}

std::string TDBDictionary::GetDropTableSQL(const std::string& schema, const std::string& table) {
  // The names as the catalogue gives them, blanks included: a trimmed name could be another
  // table's.
  return "drop table " + dbHelper_->GetExactQualifiedName(schema, table);
}

std::unique_ptr<TUniQuery> TUniDBDictionary::NewQuery() const {
  return std::make_unique<TUniQuery>(Connection());
}

TStringList TUniDBDictionary::GetTableNames(const std::string& schema,
                                            const std::string& tableType) {
  // Any type other than "VIEW", compared without case, lists base tables.
  const std::string type = SameText(tableType, "VIEW") ? "VIEW" : "BASE TABLE";
  TPgResult result = CheckedConnection().Execute(
      "select table_name from information_schema.tables"
      " where table_catalog = current_database() and table_schema = $1 and table_type = $2"
      " order by table_name",
      {RestrictionName(NormalizeName(schema)), type});
  TStringList names;
  for (int row = 0; row < result.RowCount(); ++row) names.push_back(result.Value(row, 0));
  return names;
}

TStringList TUniDBDictionary::GetDatabases() {
  // Template databases are left out of the list.
  TPgResult result =
      CheckedConnection().Execute("SELECT datname FROM pg_database WHERE datistemplate = false");
  TStringList names;
  for (int row = 0; row < result.RowCount(); ++row) names.push_back(result.Value(row, 0));
  return names;
}

}  // namespace vod

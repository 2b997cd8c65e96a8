/*
 * Answers catalogue questions about a PostgreSQL database by running statements through
 * CheckedConnection() and reshaping each result row into name lists or a TTableInfo.
 * DeclaredTypeText builds the declared type text of one INFORMATION_SCHEMA.COLUMNS row, and both
 * the field type list and the table info use it. Tables and views share GetTableNames and differ
 * only in the kind string passed to it. GetTableInfo runs two queries: the first fills the
 * columns, types, nullability and defaults, and the second adds primary key and index entries from
 * pg_index.
 */
#include "source/PostgresDBDictionary.h"

#include "app/base/Log.h"
#include "source/UniConnection.h"
#include "source/types/TableStruct.h"

namespace vod {

std::string DeclaredTypeText(const std::string& dataType, const std::string& maxLength,
                             const std::string& precision, const std::string& scale,
                             bool containsNumeric) {
  const std::string type = LowerCase(dataType);
  // With containsNumeric the match is on a substring, so any type name containing "decimal" or
  // "numeric" gets the precision. Without it the lower-cased name must be exactly "decimal" or
  // "numeric". For example, "NUMERIC" with precision "10" and scale "2" gives "numeric(10,2)".
  const bool numeric = containsNumeric ? (type.find("decimal") != std::string::npos ||
                                          type.find("numeric") != std::string::npos)
                                       : (type == "decimal" || type == "numeric");
  if (numeric) return type + "(" + precision + "," + scale + ")";
  // Only these three exact names get a length, so "character varying" with length "20" gives
  // "character varying(20)".
  if (type == "char" || type == "varchar" || type == "character varying")
    return type + "(" + maxLength + ")";
  return type;
}

TStringList TPostgresDBDictionary::GetSchemas() {
  TPgResult result =
      CheckedConnection().Execute("select SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA");
  TStringList names;
  for (int row = 0; row < result.RowCount(); ++row) names.push_back(result.Value(row, 0));
  return names;
}

// The result stays "public" when the query returns no row, returns NULL, or throws anything
// derived from std::exception.
std::string TPostgresDBDictionary::GetDefaultSchema() {
  std::string schema = "public";
  try {
    const auto current = CheckedConnection().ExecuteGuarded("select current_schema()");
    if (current.RowCount() > 0 && !current.IsNull(0, 0)) schema = Trim(current.Value(0, 0));
  } catch (const std::exception&) {
    // no answer: the default schema
  }
  return schema;
}

TStringList TPostgresDBDictionary::GetTables(const std::string& schema) {
  return GetTableNames(schema, "TABLE");
}

TStringList TPostgresDBDictionary::GetViews(const std::string& schema) {
  return GetTableNames(schema, "VIEW");
}

// Each entry is "name=declared type", for example "price=numeric(10,2)", in the table's ordinal
// column order. Numeric types are matched by exact name here.
TStringList TPostgresDBDictionary::GetDBFieldTypes(const std::string& schema,
                                                   const std::string& table) {
  TPgResult result = CheckedConnection().Execute(
      "SELECT COLUMN_NAME, DATA_TYPE,CHARACTER_MAXIMUM_LENGTH,NUMERIC_PRECISION, NUMERIC_SCALE "
      "FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=$1 and TABLE_NAME =$2 "
      "ORDER BY ORDINAL_POSITION",
      {schema, table});
  TStringList types;
  for (int row = 0; row < result.RowCount(); ++row)
    types.push_back(result.Value(row, 0) + "=" +
                    DeclaredTypeText(result.Value(row, 1), result.Value(row, 2),
                                     result.Value(row, 3), result.Value(row, 4), false));
  return types;
}

std::unique_ptr<TTableInfo> TPostgresDBDictionary::GetTableInfo(const std::string& schema,
                                                                const std::string& table) {
  GlobalLogger().Info("TPostgresDBDictionary.GetTableInfo: " + schema + "." + table);
  auto info = std::make_unique<TTableInfo>(schema, table);
  TUniConnection& connection = CheckedConnection();
  TPgResult columns = connection.Execute(
      "SELECT COLUMN_NAME, DATA_TYPE, COLUMN_DEFAULT, IS_NULLABLE, CHARACTER_MAXIMUM_LENGTH, "
      "NUMERIC_PRECISION, NUMERIC_SCALE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=$1 "
      "and TABLE_NAME =$2 ORDER BY ORDINAL_POSITION",
      {schema, table});
  for (int row = 0; row < columns.RowCount(); ++row) {
    const std::string name = columns.Value(row, 0);
    info->Columns.push_back(name);
    // The column indexes here differ from GetDBFieldTypes because COLUMN_DEFAULT and IS_NULLABLE
    // come first: 4 is the length, 5 the precision and 6 the scale. containsNumeric is true here.
    SetNameListValue(info->ColumnTypes, name,
                     DeclaredTypeText(columns.Value(row, 1), columns.Value(row, 4),
                                      columns.Value(row, 5), columns.Value(row, 6), true));
    // NotNulls holds "-1" when IS_NULLABLE is "NO" and "0" otherwise. Defaults keeps the server's
    // default expression text as it is.
    SetNameListValue(info->NotNulls, name, columns.Value(row, 3) == "NO" ? "-1" : "0");
    SetNameListValue(info->Defaults, name, columns.Value(row, 2));
  }
  // The parameters bind in the order $1 = table and $2 = schema, the reverse of the column query.
  // Only relkind 'r' tables match, so a view gets no key rows. Rows are sorted by index name and
  // then by the column's position in the index key, which keeps the comma lists below in key
  // order.
  TPgResult keys = connection.Execute(
      "select i.relname as index_name, a.attname as column_name,  ix.indisunique, "
      "ix.indisprimary  from pg_class t, pg_class i, pg_index ix, pg_attribute a, pg_namespace n "
      " where t.oid = ix.indrelid and i.oid = ix.indexrelid and a.attrelid = t.oid  and "
      "a.attnum = ANY(ix.indkey) and n.oid=t.relnamespace and t.relkind = 'r'  and t.relname=$1"
      " and n.nspname=$2 order by i.relname, array_position(ix.indkey::int2[], a.attnum)",
      {table, schema});
  for (int row = 0; row < keys.RowCount(); ++row) {
    const std::string index = keys.Value(row, 0);
    const std::string column = keys.Value(row, 1);
    // Columns of a primary key index go only to PrimaryKeys. That index never appears in
    // IndexColumns or IndexTypes.
    if (keys.Value(row, 3) == "t") {
      SetNameListValue(info->PrimaryKeys, column, "-1");
      continue;
    }
    const std::string list = NameListValue(info->IndexColumns, index);
    // Rows of one index arrive together and in key order. For example, index "ix_ab" with rows "a"
    // and then "b" builds "a" and then "a,b".
    SetNameListValue(info->IndexColumns, index, list.empty() ? column : list + "," + column);
    // This is rewritten on every row of the index with the same value, taken from indisunique.
    SetNameListValue(info->IndexTypes, index, keys.Value(row, 2) == "t" ? "UNIQUE" : "NON_UNIQUE");
  }
  return info;
}

}  // namespace vod

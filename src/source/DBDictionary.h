#pragma once

#include <memory>
#include <string>

#include "app/base/Object.h"
#include "app/base/TextUtils.h"

namespace vod {

class TUniConnection;
class TUniQuery;
class TDBHelper;

// Columns and keys of a source table. Every list except Columns holds "name=value" lines.
class TTableInfo : public TObject {
 public:
  TTableInfo(std::string schema, std::string tableName)
      : Schema(std::move(schema)), TableName(std::move(tableName)) {}

  std::string Schema;
  std::string TableName;
  TStringList Columns;         // column names
  TStringList ColumnTypes;     // column = declared type text
  TStringList NotNulls;        // column = "-1" (NOT NULL) or "0"
  TStringList PrimaryKeys;     // column = "-1" for each primary-key column
  TStringList AutoIncrements;  // column = "-1"/"0" (filled by the table-design dialog)
  TStringList Defaults;        // column = default expression
  TStringList IndexColumns;    // index = columns joined by ","
  TStringList IndexTypes;      // index = "UNIQUE" or "NON_UNIQUE"
};

// One column of the table-design feature.
struct TFieldInfo {
  std::string Name;
  std::string TypeText;
  bool NotNull = false;
  bool PrimaryKey = false;
  bool AutoIncrement = false;
  std::string DefaultText;
};

// The catalogue of the source database: databases, schemas, tables, views, columns and keys.
// Names are passed to the server as statement parameters, never pasted into the SQL text.
class TDBDictionary : public TObject {
 public:
  TDBDictionary();
  ~TDBDictionary() override;
  TDBDictionary(const TDBDictionary&) = delete;
  TDBDictionary& operator=(const TDBDictionary&) = delete;

  std::string CurrentSchema;  // the schema chosen in the database browser
  std::string CurrentObject;  // the table or view selected there

  // IndexTypes and IndexColumns of every index of the table (the primary key's included).
  virtual void LoadIndexes(const std::string& schema, const std::string& table, TTableInfo& info);
  virtual void LoadExtraInfo(const std::string& /*schema*/, const std::string& /*table*/,
                             TTableInfo& /*info*/) {}
  // A name with an upper-case letter is quoted by the dialect; an all-lower-case one unchanged.
  virtual std::string NormalizeName(const std::string& name) const;
  // The logon name: user "@" server ":" port ":" database.
  virtual std::string GetConnectionName() const;
  virtual TStringList GetSchemas() = 0;
  virtual std::string GetDefaultSchema() = 0;
  virtual TStringList GetTables(const std::string& schema) = 0;
  virtual TStringList GetViews(const std::string& schema) = 0;
  // "column=declared type" in column order.
  virtual TStringList GetDBFieldTypes(const std::string& schema, const std::string& table) = 0;
  virtual std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema,
                                                   const std::string& table) = 0;
  // The columns that alone form a unique index.
  virtual TStringList GetUniqueColumns(const std::string& schema, const std::string& table);
  // "drop table " + the names quoted exactly as given (never trimmed).
  virtual std::string GetDropTableSQL(const std::string& schema, const std::string& table);

  // Stores the connection and creates the dialect object of its provider.
  void SetConnection(TUniConnection* connection);
  TUniConnection* Connection() const { return connection_; }
  TDBHelper& DBHelper() const;
  std::string GetProviderName() const;
  std::string GetDatabaseName() const;
  // False for "access", "sqlite" and "dbf" providers.
  bool SupportsSchemas() const;
  std::string GetQualifiedName(const std::string& schema, const std::string& table) const;
  // "select * from " + qualified name.
  std::string GetSelectAllSQL(const std::string& schema, const std::string& table) const;

 protected:
  TUniConnection& CheckedConnection() const;
  // The exact name a restriction value made by NormalizeName stands for.
  static std::string RestrictionName(const std::string& normalized);

 private:
  TUniConnection* connection_ = nullptr;
  std::unique_ptr<TDBHelper> dbHelper_;
};

// The catalogue with plain statements on the connection.
class TUniDBDictionary : public TDBDictionary {
 public:
  // A new query on the connection, owned by the caller.
  std::unique_ptr<TUniQuery> NewQuery() const;
  // Names of the schema's tables ("TABLE") or views ("VIEW") in the current database.
  TStringList GetTableNames(const std::string& schema, const std::string& tableType);
  // "SELECT datname FROM pg_database WHERE datistemplate = false".
  TStringList GetDatabases();
};

}  // namespace vod

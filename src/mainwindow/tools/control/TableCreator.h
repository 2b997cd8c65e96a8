#pragma once

#include <memory>
#include <string>

#include "app/base/Object.h"
#include "app/base/TextUtils.h"
#include "source/DBDictionary.h"

namespace vod {

class TDBHelper;
class TSqlExecutor;

// Builds the statements that create a table (and its indexes) from a table description, and
// runs them through the source's SQL executor. The generic creator; a database kind answers the
// virtual operations in its own way (TPostgresTableCreator). Created by kind through
// NewTableCreator, which also calls Initialize.
class TTableCreator : public TObject {
 public:
  TTableCreator();
  ~TTableCreator() override;

  // Fills the lists of the kind (data types, type presets, non-key types), creates the dialect
  // and takes the default type ("DefaultFieldType" setting when not empty).
  void Initialize();

  virtual void BeforeExecute() {}
  virtual void AfterExecute() {}
  virtual std::unique_ptr<TDBHelper> CreateDBHelper() = 0;
  // GetQualifiedName(schema, table) of the dialect.
  virtual std::string GetQualifiedTableName();
  virtual std::string GetColumnType(const std::string& type) { return type; }
  // The default clause of the column being written (Field).
  virtual std::string GetDefaultClause() = 0;
  virtual std::string GetAutoIncrementClause() = 0;
  virtual std::string GetTableSuffix() { return ""; }
  virtual bool KeepIndexNames() { return true; }
  virtual void FillDataTypes() = 0;
  virtual void FillNonKeyTypes() = 0;
  virtual void SetExecutor(TSqlExecutor* executor) { executor_ = executor; }
  virtual int MaxTableNameLength() { return 255; }
  // Columns, indexes and key names.
  virtual int MaxNameLength() { return 255; }
  virtual std::string ApplyNameCase(const std::string& name) { return name; }
  virtual bool ShowAutoIncrement() { return false; }
  virtual bool ShowDefault() { return true; }
  virtual bool ShowNotNull() { return true; }
  virtual bool ShowIndexes() { return true; }

  // Names as the table will get them: trimmed, quote characters and forbidden characters
  // removed, separators and wide brackets replaced by "_", cut to the maximum length, in the
  // kind's case. A field name is simplified first where it is dotted ("items.item" -> "item",
  // "a-b.bc" -> "a.bc").
  std::string NormalizeTableName(const std::string& name);
  std::string NormalizeFieldName(const std::string& name);
  // Empty when the name is acceptable, else the message.
  std::string CheckTableName(const std::string& name);
  std::string CheckFieldName(const std::string& name);
  std::string CheckIndexName(const std::string& name);

  // The description to build from (not owned).
  void SetTableInfo(TTableInfo* info) { info_ = info; }
  TTableInfo* TableInfo() const { return info_; }
  // The create statement and the index statements of the description.
  void BuildStatements();
  // The create statement, CR LF, then the index statements one per line.
  std::string GetStatementsText() const;
  // Runs the create statement and then each index statement through the executor; the first
  // failure is raised (a failing index statement leaves the table created).
  bool ExecuteStatements();

  const std::string& CreateStatement() const { return createStatement_; }
  const TStringList& IndexStatements() const { return indexStatements_; }
  const TStringList& FinalColumnNames() const { return finalNames_; }
  const TStringList& DataTypes() const { return dataTypes_; }
  const TStringList& TypePresets() const { return typePresets_; }
  const TStringList& NonKeyTypes() const { return nonKeyTypes_; }
  const std::string& DefaultType() const { return defaultType_; }
  bool IsNonKeyType(const std::string& type) const;
  TDBHelper& Dialect() const { return *dialect_; }

  // The column being written.
  TFieldInfo Field;

  // Characters of names.
  static const TStringList& QuoteChars();
  static const TStringList& ForbiddenChars();
  static const TStringList& Separators();
  static const TStringList& WideBrackets();

 protected:
  TStringList dataTypes_;
  TStringList nonKeyTypes_;
  std::string defaultType_;  // as FillDataTypes sets it

 private:
  std::string Normalize(std::string name, int maxLength, bool field);
  std::string CheckName(const std::string& kind, const std::string& name, int maxLength);
  // A key or index name as it goes into a statement: as it is when it is a plain identifier,
  // else quoted.
  std::string StatementName(const std::string& name) const;

  TTableInfo* info_ = nullptr;        // not owned
  TSqlExecutor* executor_ = nullptr;  // not owned
  std::unique_ptr<TDBHelper> dialect_;
  TStringList typePresets_;
  std::string createStatement_;
  TStringList indexStatements_;
  TStringList finalNames_;
};

// PostgreSQL: lower-case names of at most 63 characters, now() as default of dates and
// timestamps, index names that end with the table name.
class TPostgresTableCreator : public TTableCreator {
 public:
  std::unique_ptr<TDBHelper> CreateDBHelper() override;
  // " DEFAULT now() " for a type containing "timestamp" or the type "date"; otherwise the
  // default text as a string literal (inner quotes doubled).
  std::string GetDefaultClause() override;
  std::string GetAutoIncrementClause() override { return ""; }
  bool KeepIndexNames() override { return false; }
  void FillDataTypes() override;
  void FillNonKeyTypes() override;
  int MaxNameLength() override { return 63; }
  std::string ApplyNameCase(const std::string& name) override { return LowerCase(name); }
};

// The creator of a database kind ("U" + kind + "TableCreator.T" + kind + "TableCreator"),
// initialized and bound to executor.
std::unique_ptr<TTableCreator> NewTableCreator(const std::string& kind, TSqlExecutor* executor);

// Registers the table creators by name.
void RegisterToolClasses();

}  // namespace vod

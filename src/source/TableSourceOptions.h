#pragma once

#include <memory>
#include <string>

#include "session/SourceOptions.h"

namespace vod {

class TSourceSchemaOptions;
class TSourceTableOptions;
class TDBHelper;
class TDBTableStruct;
class TUniDBReader;

// One table of a schema as the source of a conversion.
class TTableSourceOptions : public TSourceOptions {
 public:
  TTableSourceOptions();
  ~TTableSourceOptions() override;

  TSourceSchemaOptions& SchemaOptions() { return *schemaOptions_; }
  TSourceTableOptions& TableOptions() { return *tableOptions_; }
  const TSourceSchemaOptions& SchemaOptions() const { return *schemaOptions_; }
  const TSourceTableOptions& TableOptions() const { return *tableOptions_; }
  // Set when the legacy key "UnloadFields" named the columns.
  bool UseOwnFieldList = false;

  // The generic keys, then "SourceSchema", "ShowViews", "SourceTable".
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // The same keys; a section named "Unload" also reads the legacy column keys.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  // Refreshes the schema's table list, copies schema and ShowViews into the table model, then
  // re-reads the structure and sample rows.
  void AfterLoad() override;
  std::string GetLogText() const override;

  std::unique_ptr<TTableStruct> CreateTableStruct() override;
  // The reader's statement already selects exactly the chosen columns, in the chosen order.
  TDataReader& DataReader() override;
  std::unique_ptr<TDataReader> CreateReader() override;
  // Reader kind "Table": "select <chosen columns> from <schema>.<table>", in the order of the
  // table's key (KeyColumns) when it has one, and only the rows after ResumeAfter when that is
  // set.
  void OpenReader() override;
  // The key of the row that is the given number (1-based) in the reader's order, as the server
  // prints each value; empty without a key or such a row.
  TStringList KeyOfRow(std::int64_t number) override;
  // The whole table for the sample rows.
  void Open() override;
  // Clears the structure, reads it from the catalogue and the probe, then the chosen columns.
  void ApplySelectionToStruct() override;
  TStringList GetSelectedColumnNames() const override;
  // "DB: " + logon name + ", Table: " + [schema "."] + table.
  std::string GetSourceText() const override;
  std::string GetItemText() const override;
  void SetItemName(const std::string& name) override;

  // Points the source at schema (also in the table model).
  void SetSchema(const std::string& schema);
  std::string Schema() const;
  std::string Table() const;

 private:
  // The primary key's columns, else those of a unique index whose columns are all NOT NULL;
  // empty when the table has neither (or the catalogue cannot tell).
  TStringList FindKeyColumns() const;
  // " from <table>", the condition of ResumeAfter and the key order of the reader's statement.
  std::string KeyedRowsClause() const;
  TUniDBReader& DBReader();
  TDBHelper& Helper() const;
  void PointReader(const std::string& statement);

  std::unique_ptr<TSourceSchemaOptions> schemaOptions_;
  std::unique_ptr<TSourceTableOptions> tableOptions_;
  std::unique_ptr<TDBHelper> dbHelper_;
  TStringList ownFieldList_;
};

// The legacy column list of "SelectedFields"/"UnloadFields": split at ",", each piece trimmed
// and one pair of surrounding double quotes removed.
TStringList SplitLegacyFieldList(const std::string& text);

}  // namespace vod

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/base/TextUtils.h"
#include "mainwindow/tools/control/TableCreator.h"

namespace vod {

// One row of the "Columns" grid.
struct TColumnRow {
  std::string Name;
  std::string DataType;
  std::string Default;
  bool NotNull = false;
  bool PrimaryKey = false;
  bool AutoIncrement = false;
  // The type the row received when the grid was filled from a description ("Auto Detect" gives
  // it back); empty for rows added later.
  std::string DetectedType;
};

// One row of the "Indexes" grid.
struct TIndexRow {
  std::string Name;
  std::string Columns;  // column names separated by ","
  std::string Type = "NON_UNIQUE";
};

// Where validation found its first failure.
struct TTableFormProblem {
  std::string Message;
  enum TPlace { TableName, Columns, Indexes } Place = TableName;
  int Row = -1;     // 0-based row of the grid
  int Column = -1;  // grid column of the cell to select
};

// The create-table dialog's logic ("Create Table", "View Table Struct"): the form's content, the
// grid editing rules, validation and the statements through the kind's table creator.
class TCreateTableController {
 public:
  static constexpr const char* AutoDetect = "Auto Detect";
  // Grid columns of "Columns".
  enum { ColName, ColType, ColDefault, ColNotNull, ColPrimaryKey, ColAutoIncrement };
  // Grid columns of "Indexes".
  enum { IdxName, IdxColumns, IdxType };

  explicit TCreateTableController(std::unique_ptr<TTableCreator> creator);

  TTableCreator& Creator() const { return *creator_; }

  bool ViewOnly = false;
  std::string TableName;
  std::string Schema;
  std::vector<TColumnRow> Columns;
  std::vector<TIndexRow> Indexes;

  // The catalogue's schemas; the current one is selected, else the default one.
  void SetSchemas(TStringList schemas, const std::string& current, const std::string& fallback);
  const TStringList& Schemas() const { return schemas_; }
  bool ShowSchema() const { return showSchema_; }
  void SetShowSchema(bool show) { showSchema_ = show; }

  // "Field Type ": "Auto Detect" and the creator's type presets.
  TStringList FieldTypeModes() const;
  // Every row's "Data Type" becomes type; "Auto Detect" gives every row its detected type back.
  void ApplyFieldTypeMode(const std::string& mode);

  // Insert adds an empty row after the selected one (at the top when the grid is empty; at the
  // end when none is selected); returns the new row.
  int InsertColumn(int selected);
  int InsertIndex(int selected);
  // Removes the selected row (a selection beyond the last row counts as the last); without one
  // the message "Please select the COLUMN you want to delete." (INDEX for indexes).
  std::optional<std::string> DeleteColumn(int selected);
  std::optional<std::string> DeleteIndex(int selected);
  // Clearing "Not Null" also clears "Primary Key" and "Auto Increament".
  void SetNotNull(int row, bool notNull);

  // "View Table Struct": the form filled from the catalogue's description.
  void FillFrom(const TTableInfo& info);

  // The checks of "OK"; the first failure, or nothing.
  std::optional<TTableFormProblem> Validate() const;
  // The description the form stands for.
  std::unique_ptr<TTableInfo> ToTableInfo() const;
  // "View SQL": the statements for the current form content.
  std::string StatementsText();
  // The creator built from the current content (for running on the connection's thread).
  std::unique_ptr<TTableInfo> BuildStatements();

 private:
  std::unique_ptr<TTableCreator> creator_;
  TStringList schemas_;
  bool showSchema_ = true;
  std::unique_ptr<TTableInfo> built_;
};

}  // namespace vod

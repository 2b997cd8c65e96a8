/*
 * Form state of the create-table dialog, kept apart from its widgets: the public fields hold the
 * grids' content, FillFrom loads them from a table description, the row helpers apply the grids'
 * insert and delete rules, Validate reports the first bad entry with the cell to select, and
 * ToTableInfo turns the content back into a description that the owned TTableCreator turns into
 * statements. The "-1"/"0" flags ToTableInfo writes are the ones FillFrom reads.
 */
#include "mainwindow/tools/control/CreateTableController.h"

#include "app/base/Utf8.h"
#include "source/types/TableStruct.h"

namespace vod {
namespace {

// A data type is a type name, perhaps with modifiers and array brackets: nothing that ends the
// statement or starts a comment or a quoted text.
bool LooksLikeType(const std::string& type) {
  for (char c : type)
    if (c == ';' || c == '\'' || c == '"' || c == '\\') return false;
  return type.find("--") == std::string::npos && type.find("/*") == std::string::npos;
}

}  // namespace

TCreateTableController::TCreateTableController(std::unique_ptr<TTableCreator> creator)
    : creator_(std::move(creator)) {}

void TCreateTableController::SetSchemas(TStringList schemas, const std::string& current,
                                        const std::string& fallback) {
  schemas_ = std::move(schemas);
  // An empty current schema falls back to the given default.
  Schema = current.empty() ? fallback : current;
}

TStringList TCreateTableController::FieldTypeModes() const {
  // Auto Detect comes first, then the presets in the creator's order.
  TStringList modes = {AutoDetect};
  for (const std::string& preset : creator_->TypePresets()) modes.push_back(preset);
  return modes;
}

void TCreateTableController::ApplyFieldTypeMode(const std::string& mode) {
  // Rows added after FillFrom have an empty DetectedType, so Auto Detect leaves them with no type.
  for (TColumnRow& row : Columns) row.DataType = mode == AutoDetect ? row.DetectedType : mode;
}

namespace {

template <class Row>
int InsertRow(std::vector<Row>& rows, int selected) {
  // With 3 rows, selected 1 inserts at 2, selected 9 is clamped to the last and inserts at 3, and
  // -1 inserts at 3; an empty grid always inserts at 0.
  int at = 0;
  if (!rows.empty())
    at = selected < 0 ? static_cast<int>(rows.size())
                      : std::min(selected, static_cast<int>(rows.size()) - 1) + 1;
  rows.insert(rows.begin() + at, Row{});
  return at;
}

template <class Row>
std::optional<std::string> DeleteRow(std::vector<Row>& rows, int selected, const char* what) {
  // With 3 rows, index 5 removes row 2; a negative index or empty grid returns the message and
  // changes nothing.
  if (selected < 0 || rows.empty())
    return std::string("Please select the ") + what + " you want to delete.";
  const int last = static_cast<int>(rows.size()) - 1;
  rows.erase(rows.begin() + std::min(selected, last));
  return std::nullopt;
}

}  // namespace

int TCreateTableController::InsertColumn(int selected) {
  return InsertRow(Columns, selected);
}

int TCreateTableController::InsertIndex(int selected) {
  return InsertRow(Indexes, selected);
}

std::optional<std::string> TCreateTableController::DeleteColumn(int selected) {
  return DeleteRow(Columns, selected, "COLUMN");
}

std::optional<std::string> TCreateTableController::DeleteIndex(int selected) {
  return DeleteRow(Indexes, selected, "INDEX");
}

void TCreateTableController::SetNotNull(int row, bool notNull) {
  TColumnRow& column = Columns.at(static_cast<std::size_t>(row));
  column.NotNull = notNull;
  // Primary key and auto-increment go with Not Null, so clearing it clears both; setting it
  // changes neither.
  if (!notNull) {
    column.PrimaryKey = false;
    column.AutoIncrement = false;
  }
}

void TCreateTableController::FillFrom(const TTableInfo& info) {
  TTableCreator& creator = *creator_;
  Schema = info.Schema;
  TableName = creator.NormalizeTableName(info.TableName);
  Columns.clear();
  Indexes.clear();
  // Length limit used when a suffix has to be fitted to a duplicate name.
  const std::size_t maxName = static_cast<std::size_t>(creator.MaxNameLength());
  for (const std::string& column : info.Columns) {
    TColumnRow row;
    std::string name = creator.NormalizeFieldName(column);
    // Checks only rows already added, so the first of two equal names keeps it unchanged.
    const auto used = [this](const std::string& candidate) {
      for (const TColumnRow& other : Columns)
        if (other.Name == candidate) return true;
      return false;
    };
    if (used(name)) {
      for (int n = 1;; ++n) {
        std::string counter = std::to_string(n);
        // Counter padded to three digits: 1 gives "_001", 42 gives "_042", 1234 gives "_1234".
        counter = "_" + std::string(counter.size() < 3 ? 3 - counter.size() : 0, '0') + counter;
        const std::size_t room = maxName > counter.size() ? maxName - counter.size() : 0;
        // The name is shortened so name and suffix fit maxName: with maxName 8 and "quantity"
        // already used, room is 4 and the next gets "quan_001".
        const std::string candidate = utf8::Substr(name, 0, room) + counter;
        if (!used(candidate)) {
          name = candidate;
          break;
        }
      }
    }
    row.Name = name;
    // A missing type falls back to the creator's default, which then also becomes DetectedType.
    row.DataType = NameListValue(info.ColumnTypes, column);
    if (row.DataType.empty()) row.DataType = creator.DefaultType();
    row.Default = NameListValue(info.Defaults, column);
    // "-1" is true; any other value, a missing one included, is false.
    row.NotNull = NameListValue(info.NotNulls, column) == "-1";
    row.PrimaryKey = NameListValue(info.PrimaryKeys, column) == "-1";
    row.AutoIncrement = NameListValue(info.AutoIncrements, column) == "-1";
    row.DetectedType = row.DataType;
    Columns.push_back(std::move(row));
  }
  for (const std::string& line : info.IndexColumns) {
    // Each line is "name=columns"; a line without '=' gives a name with empty columns, which
    // Validate later rejects.
    const std::size_t equals = line.find('=');
    TIndexRow row;
    row.Name = line.substr(0, equals);
    row.Columns = creator.ApplyNameCase(equals == std::string::npos ? "" : line.substr(equals + 1));
    row.Type = NameListValue(info.IndexTypes, row.Name);
    if (row.Type.empty()) row.Type = "NON_UNIQUE";
    Indexes.push_back(std::move(row));
  }
}

std::optional<TTableFormProblem> TCreateTableController::Validate() const {
  TTableCreator& creator = *creator_;
  using P = TTableFormProblem;
  // All checks use trimmed values, matching what ToTableInfo writes.
  const std::string table = Trim(TableName);
  if (table.empty()) return P{"Please input Table Name", P::TableName};
  if (std::string message = creator.CheckTableName(table); !message.empty())
    return P{message, P::TableName};
  if (Columns.empty()) return P{"No Field, Please add", P::Columns};
  for (std::size_t i = 0; i < Columns.size(); ++i) {
    const TColumnRow& row = Columns[i];
    const std::string n = std::to_string(i + 1);
    const int r = static_cast<int>(i);
    const std::string name = Trim(row.Name);
    const std::string type = Trim(row.DataType);
    if (name.empty()) return P{"Please input Field Name, Row: " + n, P::Columns, r, ColName};
    if (std::string message = creator.CheckFieldName(name); !message.empty())
      return P{message + " Row: " + n, P::Columns, r, ColName};
    if (type.empty()) return P{"Please select Data Type, Row: " + n, P::Columns, r, ColType};
    if (!LooksLikeType(type))
      return P{"Data Type can not contain ; ' \" \\ -- or /*, Row: " + n, P::Columns, r, ColType};
    if (row.PrimaryKey && creator.IsNonKeyType(type))
      return P{"can not set primary key to data type " + type, P::Columns, r, ColPrimaryKey};
    // Names compare trimmed and exactly, so "Id" and "id" pass here; the later row is the one
    // reported.
    for (std::size_t j = 0; j < i; ++j)
      if (Trim(Columns[j].Name) == name)
        return P{"Duplicate column name \"" + name + "\" at row " + std::to_string(j + 1) +
                     " and row " + n,
                 P::Columns, r, ColName};
  }
  // Indexes may be none; their columns are only checked for being non-blank.
  for (std::size_t i = 0; i < Indexes.size(); ++i) {
    const TIndexRow& row = Indexes[i];
    const std::string n = std::to_string(i + 1);
    const int r = static_cast<int>(i);
    const std::string name = Trim(row.Name);
    if (name.empty()) return P{"Please input Index Name, Row: " + n, P::Indexes, r, IdxName};
    if (std::string message = creator.CheckIndexName(name); !message.empty())
      return P{message + " Row: " + n, P::Indexes, r, IdxName};
    if (Trim(row.Columns).empty())
      return P{"Please input Columns, Row: " + n, P::Indexes, r, IdxColumns};
    for (std::size_t j = 0; j < i; ++j)
      if (Trim(Indexes[j].Name) == name)
        return P{"Duplicate index name \"" + name + "\" at row " + std::to_string(j + 1) +
                     " and row " + n,
                 P::Indexes, r, IdxName};
  }
  return std::nullopt;
}

std::unique_ptr<TTableInfo> TCreateTableController::ToTableInfo() const {
  // Names, types, columns and defaults are trimmed; the index type is copied as is.
  auto info = std::make_unique<TTableInfo>(Schema, Trim(TableName));
  const auto flag = [](bool value) { return std::string(value ? "-1" : "0"); };
  for (const TColumnRow& row : Columns) {
    const std::string name = Trim(row.Name);
    info->Columns.push_back(name);
    SetNameListValue(info->ColumnTypes, name, Trim(row.DataType));
    SetNameListValue(info->NotNulls, name, flag(row.NotNull));
    SetNameListValue(info->PrimaryKeys, name, flag(row.PrimaryKey));
    SetNameListValue(info->AutoIncrements, name, flag(row.AutoIncrement));
    SetNameListValue(info->Defaults, name, Trim(row.Default));
  }
  for (const TIndexRow& row : Indexes) {
    const std::string name = Trim(row.Name);
    SetNameListValue(info->IndexColumns, name, Trim(row.Columns));
    SetNameListValue(info->IndexTypes, name, row.Type);
  }
  return info;
}

std::unique_ptr<TTableInfo> TCreateTableController::BuildStatements() {
  std::unique_ptr<TTableInfo> info = ToTableInfo();
  // The creator is given a pointer to the description; ownership stays with the returned object.
  creator_->SetTableInfo(info.get());
  creator_->BuildStatements();
  return info;
}

std::string TCreateTableController::StatementsText() {
  // Holding the description in built_ keeps the pointer given to the creator valid after this
  // returns; the previous one is freed only once the new one is set.
  built_ = BuildStatements();
  return creator_->GetStatementsText();
}

}  // namespace vod

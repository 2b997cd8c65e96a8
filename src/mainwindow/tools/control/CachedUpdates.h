#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "source/PgHoldCursor.h"
#include "source/UniConnection.h"

namespace vod {

// The table that edits of a result go to: the one table all its table columns come from.
struct TUpdateTarget {
  std::string Schema;
  std::string Table;
  // Result column -> column name in the table, for every column taken from the table.
  std::map<int, std::string> Columns;
  // The result columns that hold the table's primary key; empty when the key is not (wholly)
  // in the result or the table has none: the row is then found by all its shown values.
  std::vector<int> KeyColumns;
  // Plain tables only can be edited without a key (their rows have a ctid).
  bool PlainTable = true;

  bool Editable(int column) const { return Columns.count(column) > 0; }
};

// The table behind the columns of a result (catalogue statements on connection; its thread).
// None when no column comes from a table, when columns come from two tables, or when the table
// has no key in the result and is not a plain table.
std::optional<TUpdateTarget> LoadUpdateTarget(TUniConnection& connection,
                                              const std::vector<TResultColumn>& columns);

// An UPDATE of one row with its parameters. Names are quoted, values are parameters.
struct TRowUpdate {
  std::string Sql;
  TSqlParams Params;
};

// The statement that writes changes (result column -> new value, empty optional for NULL) into
// the row whose values the result showed as original. With a key the row is found by it;
// without one by all its shown values of the table, through its ctid, so that two rows alike in
// those values are refused by the server ("more than one row returned by a subquery") rather
// than both changed.
TRowUpdate BuildRowUpdate(const TUpdateTarget& target, const TResultRow& original,
                          const std::map<int, std::optional<std::string>>& changes);

// Runs the update (connection's thread): exactly one row must change. A row that is gone or
// that the values do not tell apart raises Exception with the reason.
void ApplyRowUpdate(TUniConnection& connection, const TRowUpdate& update);

}  // namespace vod

/*
 * Writes edits of a result grid back to its table. LoadUpdateTarget reads the catalogue to find
 * the single source table, its editable columns and the shown primary key columns; BuildRowUpdate
 * turns one row's changes into a parameterised UPDATE against that target; ApplyRowUpdate runs it
 * and turns a missing or ambiguous row into a readable Exception. Target and row must come from
 * the same result, since both are indexed by result column position.
 */
#include "mainwindow/tools/control/CachedUpdates.h"

#include <algorithm>
#include <set>

#include "source/DBHelper.h"

namespace vod {

std::optional<TUpdateTarget> LoadUpdateTarget(TUniConnection& connection,
                                              const std::vector<TResultColumn>& columns) {
  std::set<unsigned> tables;
  for (const TResultColumn& column : columns)
    if (column.TableOid != 0 && column.TableColumn > 0) tables.insert(column.TableOid);
  if (tables.size() != 1) return std::nullopt;
  const std::string oid = std::to_string(*tables.begin());
  const TPgResult table = connection.ExecuteGuarded(
      "select n.nspname, c.relname, c.relkind from pg_catalog.pg_class c join "
      "pg_catalog.pg_namespace n on n.oid = c.relnamespace where c.oid = $1",
      {oid});
  if (table.RowCount() == 0) return std::nullopt;
  TUpdateTarget target;
  target.Schema = table.Value(0, 0);
  target.Table = table.Value(0, 1);
  const std::string kind = table.Value(0, 2);
  // Only relkind "r" (plain table) and "p" (partitioned table) are accepted; views and other kinds
  // give none.
  if (kind != "r" && kind != "p") return std::nullopt;
  target.PlainTable = kind == "r";
  const TPgResult attributes = connection.ExecuteGuarded(
      "select attnum, attname from pg_catalog.pg_attribute where attrelid = $1 and attnum > 0 "
      "and not attisdropped",
      {oid});
  std::map<int, std::string> names;
  for (int row = 0; row < attributes.RowCount(); ++row)
    names[StrToInt(attributes.Value(row, 0))] = attributes.Value(row, 1);
  std::map<int, int> resultOf;  // attribute number -> result column
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const TResultColumn& column = columns[i];
    if (column.TableOid != *tables.begin() || column.TableColumn <= 0) continue;
    const auto name = names.find(column.TableColumn);
    if (name == names.end()) continue;
    // A column shown twice is edited through its first appearance.
    if (resultOf.count(column.TableColumn)) continue;
    resultOf[column.TableColumn] = static_cast<int>(i);
    target.Columns[static_cast<int>(i)] = name->second;
  }
  const TPgResult key = connection.ExecuteGuarded(
      "select unnest(indkey) from pg_catalog.pg_index where indrelid = $1 and indisprimary", {oid});
  // If any part of the key is not in the result, the key is dropped whole and the row is found by
  // values: key (a, b) with only a shown leaves KeyColumns empty.
  for (int row = 0; row < key.RowCount(); ++row) {
    const auto shown = resultOf.find(StrToInt(key.Value(row, 0)));
    if (shown == resultOf.end()) {
      target.KeyColumns.clear();
      break;
    }
    target.KeyColumns.push_back(shown->second);
  }
  if (target.KeyColumns.empty() && !target.PlainTable) return std::nullopt;
  return target;
}

TRowUpdate BuildRowUpdate(const TUpdateTarget& target, const TResultRow& original,
                          const std::map<int, std::optional<std::string>>& changes) {
  TPostgresDBHelper dialect;
  const std::string table = dialect.GetQualifiedName(target.Schema, target.Table);
  TRowUpdate update;
  // Each value takes the next placeholder, so SET values get $1 onward first and the WHERE values
  // follow in the order pushed.
  const auto param = [&update](const std::optional<std::string>& value) {
    update.Params.push_back(value);
    return "$" + std::to_string(update.Params.size());
  };
  std::string set;
  for (const auto& [column, value] : changes) {
    const auto name = target.Columns.find(column);
    if (name == target.Columns.end())
      throw Exception("The column " + std::to_string(column + 1) + " cannot be edited.");
    if (!set.empty()) set += ", ";
    set += dialect.QuoteName(name->second) + " = " + param(value);
  }
  // A NULL original matches with IS NULL and takes no parameter.
  const auto condition = [&](int column, bool nullSafe) {
    const std::string name = dialect.QuoteName(target.Columns.at(column));
    const std::optional<std::string>& value = original.at(static_cast<std::size_t>(column));
    if (!value) return name + " IS NULL";
    return name + (nullSafe ? " IS NOT DISTINCT FROM " : " = ") + param(value);
  };
  std::string where;
  if (!target.KeyColumns.empty()) {
    // Example: key column 0 named id holding "7" and changes {2: "x"} with column 2 named name
    // give SET name = $1 WHERE id = $2 with Params x, 7 (names as quoted by the dialect).
    for (int column : target.KeyColumns)
      where += (where.empty() ? "" : " AND ") + condition(column, false);
    update.Sql = "UPDATE " + table + " SET " + set + " WHERE " + where;
  } else {
    for (const auto& [column, name] : target.Columns)
      where += (where.empty() ? "" : " AND ") + condition(column, true);
    // Through the ctid subquery, values matching two rows make the server raise 21000 instead of
    // updating both; ApplyRowUpdate reports that case.
    update.Sql = "UPDATE " + table + " SET " + set + " WHERE ctid = (SELECT ctid FROM " + table +
                 " WHERE " + where + ")";
  }
  return update;
}

void ApplyRowUpdate(TUniConnection& connection, const TRowUpdate& update) {
  TPgResult result;
  try {
    result = connection.ExecuteGuarded(update.Sql, update.Params);
  } catch (const EDatabaseError& error) {
    // 21000 cardinality_violation: the shown values fit more than one row.
    if (error.SqlState == "21000")
      throw Exception(
          "More than one row has the values shown: the row to change cannot be told apart "
          "without a primary key.");
    throw;
  }
  // Zero affected rows means the WHERE matched nothing.
  if (AffectedRows(result) == 0)
    throw Exception("The row to change was not found: it was changed or deleted meanwhile.");
}

}  // namespace vod

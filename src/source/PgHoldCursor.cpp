/*
 * Turns libpq results into column lists and row lists, and drives a held cursor through plain SQL:
 * DECLARE ... WITH HOLD, then MOVE to count, FETCH FORWARD in blocks, and CLOSE. Fetch fills
 * columns_ from its first block and sets atEnd_ when a block comes back short. CountRows rewinds
 * the cursor, so the next Fetch starts again from the first row. Close acts once, and it skips the
 * server when the connection is closed or copying.
 */
#include "source/PgHoldCursor.h"

#include <libpq-fe.h>

#include "app/base/TextUtils.h"
#include "source/UniQuery.h"

namespace vod {

std::vector<TResultColumn> ResultColumns(const TPgResult& result) {
  std::vector<TResultColumn> columns;
  pg_result* handle = result.Handle();
  const int n = handle ? PQnfields(handle) : 0;
  columns.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    TResultColumn column;
    column.Name = PQfname(handle, i);
    column.TypeOid = PQftype(handle, i);
    column.TypeModifier = PQfmod(handle, i);
    column.Type = FieldTypeFromPgType(column.TypeOid, column.TypeModifier);
    column.TableOid = PQftable(handle, i);
    const int tableColumn = PQftablecol(handle, i);
    // The table's column number only counts when the column comes from a table; a computed column
    // gets 0.
    column.TableColumn = column.TableOid != InvalidOid ? tableColumn : 0;
    columns.push_back(std::move(column));
  }
  return columns;
}

std::vector<TResultRow> ResultRows(const TPgResult& result) {
  std::vector<TResultRow> rows;
  pg_result* handle = result.Handle();
  if (!handle) return rows;
  const int n = PQntuples(handle);
  const int columns = PQnfields(handle);
  rows.reserve(static_cast<std::size_t>(n));
  for (int r = 0; r < n; ++r) {
    TResultRow row;
    row.reserve(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      // NULL becomes an empty optional, so it stays distinct from an empty string value.
      if (PQgetisnull(handle, r, c))
        row.emplace_back(std::nullopt);
      else
        row.emplace_back(std::string(PQgetvalue(handle, r, c),
                                     static_cast<std::size_t>(PQgetlength(handle, r, c))));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::int64_t AffectedRows(const TPgResult& result) {
  if (!result.Handle()) return -1;
  const char* tuples = PQcmdTuples(result.Handle());
  // A command tag without a count gives -1, and so does a count that is not a number.
  if (!tuples || !*tuples) return -1;
  return StrToInt64Def(tuples, -1);
}

std::unique_ptr<TPgHoldCursor> TPgHoldCursor::Declare(TUniConnection& connection,
                                                      const std::string& statement) {
  std::unique_ptr<TPgHoldCursor> cursor(new TPgHoldCursor(connection, connection.NewCursorName()));
  try {
    connection.ExecuteGuarded(
        WrapStatement("DECLARE " + cursor->name_ + " SCROLL CURSOR WITH HOLD FOR ", statement, ""));
  } catch (const EDatabaseError& error) {
    // SELECT ... INTO and data-modifying WITH cannot be held in a cursor.
    if (error.IsSyntaxError() || error.IsFeatureNotSupported()) return nullptr;
    throw;
  }
  return cursor;
}

std::int64_t TPgHoldCursor::CountRows() {
  // MOVE FORWARD ALL reports how many rows it passed, which is the count. MOVE ABSOLUTE 0 then
  // puts the cursor before the first row again. std::max turns a missing count (-1) into 0.
  const TPgResult moved = connection_.ExecuteQuiet("MOVE FORWARD ALL IN " + name_);
  connection_.ExecuteQuiet("MOVE ABSOLUTE 0 IN " + name_);
  atEnd_ = false;
  return std::max<std::int64_t>(0, AffectedRows(moved));
}

std::vector<TResultRow> TPgHoldCursor::Fetch(int rows) {
  // A request for 0 or fewer rows fetches one row.
  if (rows < 1) rows = 1;
  const TPgResult block =
      connection_.ExecuteQuiet("FETCH FORWARD " + std::to_string(rows) + " FROM " + name_);
  if (columns_.empty()) columns_ = ResultColumns(block);
  std::vector<TResultRow> fetched = ResultRows(block);
  // For example, asking for 100 rows and getting 37 sets atEnd_. Getting exactly 100 does not, so
  // the end only shows on the next, empty block.
  atEnd_ = static_cast<int>(fetched.size()) < rows;
  return fetched;
}

void TPgHoldCursor::Close() {
  if (closed_) return;
  closed_ = true;
  atEnd_ = true;
  // closed_ is already set, so a later call returns at once even when the server was never
  // reached.
  if (!connection_.Connected() || connection_.Copying()) return;
  try {
    connection_.ExecuteGuarded("CLOSE " + name_);
  } catch (const EDatabaseError&) {
    // Gone with a rolled-back transaction or an earlier session.
  }
}

}  // namespace vod

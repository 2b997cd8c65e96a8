#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "source/UniConnection.h"
#include "source/types/FieldType.h"

namespace vod {

// A result column as a grid shows it.
struct TResultColumn {
  std::string Name;
  unsigned TypeOid = 0;
  int TypeModifier = -1;
  TFieldType Type = ftUnknown;
  unsigned TableOid = 0;  // the table the column is taken from; 0 for a computed column
  int TableColumn = 0;    // its attribute number in that table; 0 when none
};

// One row of values as the server writes them; an empty optional is NULL.
using TResultRow = std::vector<std::optional<std::string>>;

// The columns and the rows of a complete result.
std::vector<TResultColumn> ResultColumns(const TPgResult& result);
std::vector<TResultRow> ResultRows(const TPgResult& result);
// The number of rows a command affected (INSERT, UPDATE, DELETE, MERGE, SELECT INTO, CREATE
// TABLE AS, COPY, MOVE, FETCH); -1 when the command reports none.
std::int64_t AffectedRows(const TPgResult& result);

// A scrollable cursor WITH HOLD on the source connection. The server computes the statement's
// whole result when the declaring transaction ends (at once on an idle connection) and keeps it
// until Close or the end of the session. Its rows are then fetched block by block, each block a
// round trip of its own, and no transaction stays open between the blocks: the connection is
// free for other work, and the client holds only the rows fetched so far.
//
// Every operation touches the connection: call them on the connection's thread only. The
// destructor does not touch it; Close does.
class TPgHoldCursor {
 public:
  // Declares a cursor for statement (one statement). Null when the server cannot hold the
  // statement in a cursor (SELECT ... INTO, a data-modifying WITH): the caller runs it whole.
  // Other errors of the statement are raised (EDatabaseError). Inside a transaction of the
  // user's, a failure leaves that transaction usable.
  static std::unique_ptr<TPgHoldCursor> Declare(TUniConnection& connection,
                                                const std::string& statement);
  TPgHoldCursor(const TPgHoldCursor&) = delete;
  TPgHoldCursor& operator=(const TPgHoldCursor&) = delete;

  const std::string& Name() const { return name_; }
  // The number of rows of the result; the next fetch starts from the first row again.
  std::int64_t CountRows();
  // Up to rows rows after those fetched so far; fewer when the result ends.
  std::vector<TResultRow> Fetch(int rows);
  // The columns; known after the first Fetch.
  const std::vector<TResultColumn>& Columns() const { return columns_; }
  bool AtEnd() const { return atEnd_; }
  // Ends the cursor on the server. Errors are ignored: the session may have ended meanwhile.
  void Close();

 private:
  TPgHoldCursor(TUniConnection& connection, std::string name)
      : connection_(connection), name_(std::move(name)) {}

  TUniConnection& connection_;
  std::string name_;
  std::vector<TResultColumn> columns_;
  bool atEnd_ = false;
  bool closed_ = false;
};

}  // namespace vod

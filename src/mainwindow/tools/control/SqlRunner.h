#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/base/TextUtils.h"
#include "mainwindow/tools/control/CachedUpdates.h"
#include "source/PgHoldCursor.h"

namespace vod {

class TStatementCanceller;
class TUniConnection;

// How the SQL window runs a text: a query when it begins (trimmed, any case) with "select" or
// "pragma", otherwise a script.
bool IsQueryText(const std::string& text);
// Whether the rows of a result are counted: not when the text begins with "pragma" or contains
// " pivot" (any case).
bool CountsRecords(const std::string& text);
// Milliseconds as seconds, a plain decimal number: 1234 -> "1.234", 500 -> "0.5", 0 -> "0".
std::string SecondsText(std::int64_t milliseconds);

// What one run of the SQL window found.
struct TSqlRunResult {
  // A statement returned rows: the grid shows them.
  bool HasRows = false;
  std::vector<TResultColumn> Columns;
  std::vector<TResultRow> Rows;  // the first block (or the whole result of a statement that ran
                                 // whole)
  // Holds the rest when the first block did not take everything.
  std::shared_ptr<TPgHoldCursor> Cursor;
  std::optional<std::int64_t> RecordCount;  // when the rows were counted
  std::optional<TUpdateTarget> Target;      // where edits of the rows go
  std::int64_t Affected = 0;                // total of affected rows
  TStringList Errors;                       // what failed (each message followed by "" in a script)
};

// Runs the SQL window's texts on the source connection (on the connection's thread). The
// statements run one after another; a statement that returns rows and can be held in a cursor
// is held WITH HOLD (TPgHoldCursor) and its first block fetched, other statements run whole; the
// last statement that returns rows supplies the rows. The first failing statement ends the run.
class TSqlRunner {
 public:
  explicit TSqlRunner(TUniConnection& connection) : connection_(connection) {}

  // Rows of the first block.
  int BlockRows = 200;
  // After a statement that affected rows, whenever the total is a multiple of 1000.
  std::function<void(std::int64_t total)> OnProgress;

  // counting: count the rows of the result. script: a failure adds an empty line after its
  // message. canceller (optional) is armed for every statement; once it was used no further
  // statement starts.
  TSqlRunResult Run(const std::string& text, bool counting, bool script,
                    TStatementCanceller* canceller = nullptr);

 private:
  TUniConnection& connection_;
};

}  // namespace vod

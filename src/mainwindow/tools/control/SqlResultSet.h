#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mainwindow/tools/control/SqlRunner.h"

namespace vod {

class TJobRunner;
class TUniConnection;

// The rows the SQL window's grid shows, on the window's thread. It holds the rows fetched so far;
// the rest stays on the server in the run's cursor, and FetchMore brings the next block (a job
// on the connection's runner) as the grid scrolls. Edits are kept as cached updates until
// ApplyEdits writes them to the table.
class TSqlResultSet : public std::enable_shared_from_this<TSqlResultSet> {
 public:
  TSqlResultSet(TUniConnection& connection, TJobRunner& runner, TSqlRunResult run);
  ~TSqlResultSet();
  TSqlResultSet(const TSqlResultSet&) = delete;
  TSqlResultSet& operator=(const TSqlResultSet&) = delete;

  int BlockRows = 200;

  int RowCount() const { return static_cast<int>(rows_.size()); }
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  const std::vector<TResultColumn>& Columns() const { return columns_; }
  TStringList Titles() const;
  // The row count of the whole result when it was counted.
  std::optional<std::int64_t> RecordCount() const { return recordCount_; }
  // The value shown: an edit when the cell was edited, else what the server sent.
  const std::optional<std::string>& Value(int row, int column) const;
  // The value's text (NULL gives the empty text).
  std::string Text(int row, int column) const;
  bool Edited(int row, int column) const;

  // More rows wait on the server.
  bool CanFetchMore() const { return static_cast<bool>(cursor_) && !fetching_; }
  bool Fetching() const { return fetching_; }
  // Fetches the next block; then done(rows added). A failure goes to OnError.
  void FetchMore(std::function<void(int added)> done = nullptr);
  // Fetches every remaining row (in blocks, one job); then done.
  void FetchAll(std::function<void()> done);

  // Edits: only the columns of the one table the result comes from.
  bool Editable(int column) const;
  // The reason a column cannot be edited, for the user.
  std::string NotEditableText(int column) const;
  // Keeps the edit among the cached updates (NULL as an empty optional). Raises when the column
  // cannot be edited.
  void SetValue(int row, int column, std::optional<std::string> value);
  // The text a user typed or pasted as a value: the empty text is NULL except in text columns.
  std::optional<std::string> ValueOfText(int column, const std::string& text) const;
  bool HasEdits() const { return !edits_.empty(); }
  // Writes the cached updates row by row; the first failure stops and is passed to done (the
  // failed and later edits stay cached). done(nullopt) when every edit is in the table.
  void ApplyEdits(std::function<void(const std::optional<std::string>& error)> done);
  void CancelEdits();
  bool Applying() const { return applying_; }

  // Ends the server's cursor (a job); the rows fetched stay.
  void Close();

  // Rows were added at the end (first new row, count).
  std::function<void(int first, int count)> OnRowsAdded;
  // Values changed (after edits were applied or cancelled).
  std::function<void()> OnValuesChanged;
  std::function<void(const std::string& message)> OnError;

 private:
  void Append(std::vector<TResultRow> rows, bool atEnd);

  TUniConnection& connection_;
  TJobRunner& runner_;
  std::vector<TResultColumn> columns_;
  std::vector<TResultRow> rows_;
  std::optional<std::int64_t> recordCount_;
  std::optional<TUpdateTarget> target_;
  std::shared_ptr<TPgHoldCursor> cursor_;  // only touched in jobs on the runner
  bool fetching_ = false;
  bool applying_ = false;
  std::map<int, std::map<int, std::optional<std::string>>> edits_;  // row -> column -> value
};

}  // namespace vod

/*
 * Holds one query result for the grid: the columns and rows fetched so far, an optional server
 * cursor for further blocks, and a target that decides which columns accept edits. Reads go
 * through edits_, a per-row cache of changed cells laid over rows_, until ApplyEdits writes those
 * cells to the table. Fetching and applying run as jobs on the runner. Their callbacks reach the
 * set through a weak pointer, so the set must be owned by a shared_ptr, and a destroyed set
 * ignores late results. Close hands the cursor to the runner to end it.
 */
#include "mainwindow/tools/control/SqlResultSet.h"

#include "gui/control/JobRunner.h"
#include "source/UniConnection.h"

namespace vod {

TSqlResultSet::TSqlResultSet(TUniConnection& connection, TJobRunner& runner, TSqlRunResult run)
    : connection_(connection),
      runner_(runner),
      columns_(std::move(run.Columns)),
      rows_(std::move(run.Rows)),
      recordCount_(run.RecordCount),
      target_(std::move(run.Target)),
      cursor_(std::move(run.Cursor)) {}

TSqlResultSet::~TSqlResultSet() {
  Close();
}

TStringList TSqlResultSet::Titles() const {
  TStringList titles;
  for (const TResultColumn& column : columns_) titles.push_back(column.Name);
  return titles;
}

// An edited cell wins over the fetched value; at() throws for a row or column outside rows_.
const std::optional<std::string>& TSqlResultSet::Value(int row, int column) const {
  const auto edited = edits_.find(row);
  if (edited != edits_.end()) {
    const auto cell = edited->second.find(column);
    if (cell != edited->second.end()) return cell->second;
  }
  return rows_.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
}

std::string TSqlResultSet::Text(int row, int column) const {
  const std::optional<std::string>& value = Value(row, column);
  // A null value reads as empty text, the same as an empty string.
  return value ? *value : std::string();
}

bool TSqlResultSet::Edited(int row, int column) const {
  const auto edited = edits_.find(row);
  return edited != edits_.end() && edited->second.count(column) > 0;
}

void TSqlResultSet::Append(std::vector<TResultRow> rows, bool atEnd) {
  // first is the index of the first new row: with 200 rows held and 200 added, OnRowsAdded
  // receives (200, 200).
  const int first = RowCount();
  const int count = static_cast<int>(rows.size());
  rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
               std::make_move_iterator(rows.end()));
  // Reaching the end releases the cursor at once, before listeners are told about the rows.
  if (atEnd) Close();
  if (count > 0 && OnRowsAdded) OnRowsAdded(first, count);
}

// The outcome of one fetch job, moved back to the owner's thread.
struct TFetched {
  std::vector<TResultRow> rows;
  bool atEnd = false;
};

void TSqlResultSet::FetchMore(std::function<void(int added)> done) {
  if (!CanFetchMore()) return;
  fetching_ = true;
  // The job holds its own copy of the cursor, so a Close in the meantime does not destroy it while
  // the fetch is under way.
  std::shared_ptr<TPgHoldCursor> cursor = cursor_;
  const int rows = BlockRows;
  std::weak_ptr<TSqlResultSet> self = weak_from_this();
  RunJob<TFetched>(
      runner_,
      [cursor, rows] {
        TFetched fetched;
        fetched.rows = cursor->Fetch(rows);
        fetched.atEnd = cursor->AtEnd();
        return fetched;
      },
      [self, done](TFetched fetched) {
        const auto set = self.lock();
        if (!set) return;
        set->fetching_ = false;
        const int added = static_cast<int>(fetched.rows.size());
        set->Append(std::move(fetched.rows), fetched.atEnd);
        if (done) done(added);
      },
      [self](const std::string& error) {
        const auto set = self.lock();
        if (!set) return;
        set->fetching_ = false;
        set->Close();  // what failed is not fetched again block by block
        if (set->OnError) set->OnError(error);
      });
}

void TSqlResultSet::FetchAll(std::function<void()> done) {
  if (!cursor_) {
    // Without a cursor every row is already held, so done runs at once, unless a fetch is still
    // going.
    if (!fetching_ && done) done();
    return;
  }
  // A fetch already in flight makes FetchAll return without ever calling done.
  if (fetching_) return;
  fetching_ = true;
  std::shared_ptr<TPgHoldCursor> cursor = cursor_;
  std::weak_ptr<TSqlResultSet> self = weak_from_this();
  RunJob<TFetched>(
      runner_,
      [cursor] {
        TFetched fetched;
        while (!cursor->AtEnd()) {
          // Fetches blocks of 5000 until the cursor reports its end; all the rows come back in one
          // Append.
          std::vector<TResultRow> block = cursor->Fetch(5000);
          fetched.rows.insert(fetched.rows.end(), std::make_move_iterator(block.begin()),
                              std::make_move_iterator(block.end()));
        }
        fetched.atEnd = true;
        return fetched;
      },
      [self, done](TFetched fetched) {
        const auto set = self.lock();
        if (!set) return;
        set->fetching_ = false;
        set->Append(std::move(fetched.rows), true);
        if (done) done();
      },
      [self](const std::string& error) {
        const auto set = self.lock();
        if (!set) return;
        set->fetching_ = false;
        set->Close();
        if (set->OnError) set->OnError(error);
      });
}

bool TSqlResultSet::Editable(int column) const {
  return target_ && target_->Editable(column);
}

std::string TSqlResultSet::NotEditableText(int column) const {
  const std::string name =
      column >= 0 && column < ColumnCount() ? columns_[static_cast<std::size_t>(column)].Name : "";
  if (!target_)
    return "The column \"" + name +
           "\" cannot be edited: the result does not come from the rows of one table that can "
           "be told apart.";
  return "The column \"" + name + "\" cannot be edited: it is not a column of the table \"" +
         target_->Table + "\".";
}

std::optional<std::string> TSqlResultSet::ValueOfText(int column, const std::string& text) const {
  // Non-empty text is stored as typed. Empty text stays an empty string only for character and
  // memo types; for any other type, such as an integer column, it becomes nullopt, a NULL.
  if (!text.empty()) return text;
  const TFieldType type = columns_.at(static_cast<std::size_t>(column)).Type;
  const bool textual = type == ftString || type == ftFixedChar || type == ftMemo ||
                       type == ftWideString || type == ftWideMemo || type == ftFixedWideChar;
  if (textual) return text;
  return std::nullopt;
}

void TSqlResultSet::SetValue(int row, int column, std::optional<std::string> value) {
  if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount())
    throw Exception("List index out of bounds (" + std::to_string(row) + ")");
  if (!Editable(column)) throw Exception(NotEditableText(column));
  // Setting a cell back to its fetched value drops the cached edit. A row left with no edits is
  // removed from edits_, so no update is built for it.
  if (rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] == value) {
    auto edited = edits_.find(row);
    if (edited != edits_.end()) {
      edited->second.erase(column);
      if (edited->second.empty()) edits_.erase(edited);
    }
    return;
  }
  edits_[row][column] = std::move(value);
}

void TSqlResultSet::CancelEdits() {
  edits_.clear();
  if (OnValuesChanged) OnValuesChanged();
}

void TSqlResultSet::ApplyEdits(std::function<void(const std::optional<std::string>& error)> done) {
  // A call made while an apply is running is ignored, and done is not called.
  if (applying_) return;
  if (edits_.empty() || !target_) {
    if (done) done(std::nullopt);
    return;
  }
  struct TBatch {
    std::vector<int> rows;
    std::vector<TRowUpdate> updates;
    // applied counts the updates that ran before any failure; finish merges only those rows.
    std::size_t applied = 0;
  };
  auto batch = std::make_shared<TBatch>();
  for (const auto& [row, changes] : edits_) {
    batch->rows.push_back(row);
    batch->updates.push_back(
        BuildRowUpdate(*target_, rows_[static_cast<std::size_t>(row)], changes));
  }
  applying_ = true;
  TUniConnection* connection = &connection_;
  std::weak_ptr<TSqlResultSet> self = weak_from_this();
  const auto finish = [self, batch, done](const std::optional<std::string>& error) {
    const auto set = self.lock();
    if (!set) return;
    set->applying_ = false;
    // What reached the table becomes the row's value; the rest stays cached.
    for (std::size_t i = 0; i < batch->applied; ++i) {
      const int row = batch->rows[i];
      for (auto& [column, value] : set->edits_[row])
        set->rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = value;
      set->edits_.erase(row);
    }
    if (set->OnValuesChanged) set->OnValuesChanged();
    if (done) done(error);
  };
  runner_.Post(
      [connection, batch] {
        for (const TRowUpdate& update : batch->updates) {
          ApplyRowUpdate(*connection, update);
          ++batch->applied;
        }
      },
      finish);
}

void TSqlResultSet::Close() {
  if (!cursor_) return;
  std::shared_ptr<TPgHoldCursor> cursor = std::move(cursor_);
  cursor_.reset();
  // Ending the cursor is posted to the runner, the same place its fetch jobs run.
  runner_.PostQuiet([cursor] { cursor->Close(); });
}

}  // namespace vod

#pragma once

// In-memory readers and writers for the engine tests, a stepped clock, display fakes and helpers
// that read back log files.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/Exception.h"
#include "app/base/Log.h"
#include "app/base/TextUtils.h"
#include "engine/ConvertItem.h"
#include "engine/ProgressDisplay.h"
#include "engine/Tick.h"
#include "engine/contract/DataReader.h"
#include "engine/contract/DataWriter.h"
#include "engine/contract/FilterDataReader.h"

namespace vod::test {

using TRows = std::vector<TStringList>;

// A reader over rows held in memory. Faults are injected per row (1-based) and column. Like a
// real stream, a reader that failed to advance has no current row any more: it gives no value
// and no further row.
class TMemoryReader : public TDataReader {
 public:
  TMemoryReader(TStringList names, TRows rows) : names_(std::move(names)), rows_(std::move(rows)) {}

  void Open() override {
    ++OpenCount;
    if (!OpenError.empty()) throw Exception(OpenError);
    opened_ = true;
    broken_ = false;
    SetRecordIndex(1);
  }
  void Close() override {
    ++CloseCount;
    opened_ = false;
  }
  void GotoIndex(std::int64_t index) override {
    GotoCalls.push_back(index);
    while (RecordIndex() < index) Next();
  }
  bool HasNext() override {
    return opened_ && !broken_ && RecordIndex() <= static_cast<std::int64_t>(rows_.size());
  }
  void Next() override {
    if (broken_) throw Exception("the rows broke off");
    const std::int64_t row = RecordIndex();
    SetRecordIndex(row + 1);
    if (NextFailsAt.count(row) != 0) {
      broken_ = true;
      throw Exception("cannot advance after row " + std::to_string(row));
    }
  }
  std::string FieldName(int index) const override {
    return names_.at(static_cast<std::size_t>(index));
  }
  std::string_view Value(int index) override {
    if (broken_) throw Exception("no current row");
    return rows_.at(static_cast<std::size_t>(RecordIndex() - 1))
        .at(static_cast<std::size_t>(index));
  }
  std::string_view FilteredValue(int index) override {
    if (ReadFailsAt.count({RecordIndex(), index}) != 0)
      throw Exception("cannot read column " + std::to_string(index));
    return Value(index);
  }
  std::int64_t RecordCount() const override {
    if (!opened_) return 0;
    return AnnouncedCount >= -1 ? AnnouncedCount : static_cast<std::int64_t>(rows_.size());
  }
  int FieldCount() const override { return static_cast<int>(names_.size()); }
  bool RowCountUnknown() const override { return CountUnknown; }
  std::string SourceDescription() const override { return "From Table: public.memory"; }
  std::string BadFileName() const override { return BadFile; }

  // -2: announce the real row count.
  std::int64_t AnnouncedCount = -2;
  bool CountUnknown = false;
  std::string OpenError;
  std::set<std::int64_t> NextFailsAt;
  std::set<std::pair<std::int64_t, int>> ReadFailsAt;
  std::string BadFile;
  int OpenCount = 0;
  int CloseCount = 0;
  std::vector<std::int64_t> GotoCalls;

 private:
  TStringList names_;
  TRows rows_;
  bool opened_ = false;
  bool broken_ = false;
};

// A writer that stores rows in memory. A value "set!" is refused by SetValue and a row holding
// "write!" by Write. As a batch writer (BatchSize > 0) it buffers rows and stores them in
// batches; a batch stores its good rows and raises for the rows holding "write!".
class TMemoryWriter : public TDataWriter {
 public:
  explicit TMemoryWriter(TStringList names) : names_(std::move(names)) {}

  TStringList FieldNames() override { return names_; }
  void BeforeWork() override {
    ++BeforeWorkCount;
    if (!BeforeWorkError.empty()) throw Exception(BeforeWorkError);
  }
  void AfterWork() override {
    ++AfterWorkCount;
    if (!AfterWorkError.empty()) throw Exception(AfterWorkError);
  }
  void NewRecord() override { record_.clear(); }
  void SetValue(int index, std::string_view text) override {
    if (text == "set!") throw Exception("value refused in column " + std::to_string(index));
    record_.emplace_back(text);
  }
  void Write() override {
    if (BatchSize > 0) {
      buffer_.push_back(record_);
      if (static_cast<int>(buffer_.size()) >= BatchSize) Flush();
      return;
    }
    for (const std::string& value : record_)
      if (value == "write!") throw Exception("row refused");
    Stored.push_back(record_);
  }
  bool IsBatch() const override { return BatchSize > 0; }
  void FlushBatch() override {
    ++FlushCount;
    Flush();
  }
  std::string FailedRowsText() const override {
    std::string text;
    for (const TStringList& row : failed_) text += "text:" + JoinText(row, "|") + "\r\n";
    return text;
  }
  std::vector<TStringList> FailedRows() const override {
    return FailedAsValues ? failed_ : std::vector<TStringList>();
  }
  std::string BatchErrorText() const override {
    return "Batch Write Error, " + std::to_string(failed_.size()) + " rows refused";
  }
  std::int64_t FailedCount() const override { return static_cast<std::int64_t>(failed_.size()); }
  std::string DestDescription() const override { return Description; }
  bool NeedsSourceStruct() const override { return false; }

  int BatchSize = 0;
  bool FailedAsValues = true;
  std::string Description = "To Collection: memory";
  std::string BeforeWorkError;
  std::string AfterWorkError;
  TRows Stored;
  int BeforeWorkCount = 0;
  int AfterWorkCount = 0;
  int FlushCount = 0;

 private:
  void Flush() {
    failed_.clear();
    for (TStringList& row : buffer_) {
      bool refused = false;
      for (const std::string& value : row) refused = refused || value == "write!";
      if (refused) {
        failed_.push_back(row);
      } else {
        Stored.push_back(row);
      }
    }
    buffer_.clear();
    if (!failed_.empty()) throw Exception("E11000 duplicate key error");
  }

  TStringList names_;
  TStringList record_;
  TRows buffer_;
  TRows failed_;
};

// A convert item that takes its reader and writer from the test instead of the session options.
class TTestConvertItem : public TConvertItem {
 public:
  void Prepare() override {
    ++PrepareCount;
    if (!PrepareError.empty()) throw Exception(PrepareError);
    DataReader = Reader;
    DataWriter = Writer;
    if (RowLimit >= 0) {
      window_ = std::make_unique<TPartRowDataReader>(Reader, RowLimit, SkipRows + 1);
      DataReader = window_.get();
    }
  }
  int ErrorsToAllow() const override { return MaxErrors; }
  bool StartsDestination() const override { return First; }
  bool EndsDestination() const override { return Last; }

  TDataReader* Reader = nullptr;
  TDataWriter* Writer = nullptr;
  int MaxErrors = 0;
  bool First = true;
  bool Last = true;
  // >= 0: a row window of RowLimit rows after SkipRows rows.
  std::int64_t RowLimit = -1;
  std::int64_t SkipRows = 0;
  std::string PrepareError;
  int PrepareCount = 0;

 private:
  std::unique_ptr<TPartRowDataReader> window_;
};

// A clock that moves only when the test moves it.
class TSteppedClock {
 public:
  TSteppedClock() {
    SetTickSource([this] { return Now; });
  }
  ~TSteppedClock() { SetTickSource({}); }
  TSteppedClock(const TSteppedClock&) = delete;
  TSteppedClock& operator=(const TSteppedClock&) = delete;
  std::int64_t Now = 1000000;
};

// Collects the lines logged on a logger at or above a level while it lives.
class TLogCapture : public TLogAppender {
 public:
  explicit TLogCapture(TLogLevel threshold, const std::string& logger = "Global")
      : logger_(TLog::GetLogger(logger)) {
    Threshold = threshold;
    logger_.AddAppender(this);
  }
  ~TLogCapture() override { logger_.RemoveAppender(this); }
  void Append(const std::string& text) override { Lines.push_back(text); }
  // The logged messages without their level words.
  TStringList Messages() const;
  TStringList Lines;

 private:
  TLogger& logger_;
};

// Whether a line of a log file starts with a time stamp "[yyyy-mm-dd hh:mm:ss:zzz] ".
bool HasTimeStamp(const std::string& line);
// The entries of a log file written with AppendLogLine, each without its "[time stamp] " prefix.
// A text that held line breaks spans several lines of the file; its continuation lines (those
// without a time stamp) are joined back with CR LF.
TStringList LogFileEntries(const std::string& content);

// Display fakes.
class TFakeBar : public TProgressBarView {
 public:
  void SetMax(int max) override { max_ = max; }
  int Max() const override { return max_; }
  void SetPosition(int position) override { position_ = position; }
  int Position() const override { return position_; }

 private:
  int max_ = 100;
  int position_ = 0;
};

class TFakeLabel : public TLabelView {
 public:
  void SetText(const std::string& text) override { text_ = text; }
  std::string Text() const override { return text_; }
  void SetHint(const std::string& hint) override { Hint = hint; }
  void SetShowHint(bool show) override { ShowHint = show; }
  void SetTextColor(TColor color) override { Color = color; }
  std::string Hint;
  bool ShowHint = false;
  TColor Color = 0;

 private:
  std::string text_;
};

class TFakeLogList : public TLogListView {
 public:
  void AddLine(const std::string& line) override { Lines.push_back(line); }
  void Clear() override { Lines.clear(); }
  TStringList Lines;
};

class TFakeGrid : public TItemGridView {
 public:
  TFakeGrid(int columns, std::vector<TColumnKind> kinds, int rows)
      : kinds_(std::move(kinds)),
        cells_(static_cast<std::size_t>(rows), TStringList(static_cast<std::size_t>(columns))),
        choices_(static_cast<std::size_t>(columns)) {}
  int RowCount() const override { return static_cast<int>(cells_.size()); }
  int ColumnCount() const override { return static_cast<int>(kinds_.size()); }
  TColumnKind ColumnKind(int column) const override {
    return kinds_.at(static_cast<std::size_t>(column));
  }
  std::string Cell(int column, int row) const override {
    return cells_.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
  }
  void SetCell(int column, int row, const std::string& text) override {
    cells_.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column)) = text;
  }
  TStringList Choices(int column) const override {
    return choices_.at(static_cast<std::size_t>(column));
  }
  void AddChoice(int column, const std::string& choice) override {
    choices_.at(static_cast<std::size_t>(column)).push_back(choice);
  }
  void SetCellColor(TCellColor colorOf) override { ColorOf = std::move(colorOf); }
  TCellColor ColorOf;

 private:
  std::vector<TColumnKind> kinds_;
  std::vector<TStringList> cells_;
  std::vector<TStringList> choices_;
};

}  // namespace vod::test

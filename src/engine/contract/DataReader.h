#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/base/Object.h"

namespace vod {

struct TColumnType;

// A forward cursor over rows whose columns are read by index as text.
//
// Values are handed out as views: a view returned by Value or FilteredValue stays valid until the
// next call of Value, FilteredValue, Next, GotoIndex or Close on this reader, which lets a reader
// give out its own buffers without copying on the hot path.
class TDataReader : public TObject {
 public:
  // 1-based index of the current row; Open sets it to 1 and Next adds 1. Positions and counts of
  // rows are 64-bit throughout: a source may hold more than 2^31 rows.
  virtual std::int64_t RecordIndex() const { return recordIndex_; }
  // " Row " + RecordIndex.
  virtual std::string PositionText() const;
  virtual bool WithFieldNameRow() const { return withFieldNameRow_; }
  // "DataReader class " + class name + CR LF + " Desc: " + SourceDescription.
  virtual std::string Describe() const;
  // Runs the source, loads the field names, counts the rows, stands on the first row.
  virtual void Open() = 0;
  // Releases rows and field names; RecordCount becomes 0.
  virtual void Close() = 0;
  virtual bool OpenData() {
    Open();
    return true;
  }
  // Open for a preview of the first rows.
  virtual void OpenFirst() { Open(); }
  // Learns the columns (FieldCount, FieldName, ColumnType) without reading any row, where the
  // source can: the structure of a source must not cost a run of it. By default OpenFirst.
  virtual void OpenColumns() { OpenFirst(); }
  // Moves forward until RecordIndex equals index.
  virtual void GotoIndex(std::int64_t index) = 0;
  // A current row exists.
  virtual bool HasNext() = 0;
  virtual void Next() = 0;
  virtual std::string FieldName(int index) const = 0;
  virtual std::string_view Value(int index) = 0;
  // The form of the value that goes to the destination. A reader that knows its columns' types
  // (ColumnType) gives here each value in the source's own text form of that type.
  virtual std::string_view FilteredValue(int index) { return Value(index); }
  // The value of column index in the current row is NULL (its texts are then empty). A reader
  // that cannot tell NULL from an empty text answers whether the text is empty.
  virtual bool IsNull(int index) const;
  // The type of column index as the source describes it; null when the reader does not know it.
  // Valid while the reader is open.
  virtual const TColumnType* ColumnType(int /*index*/) const { return nullptr; }
  // The Value text that goes with filtered, a FilteredValue text of column index: for texts of
  // rows the reader has already left (rows a destination refused later).
  virtual std::string PlainValue(int /*index*/, std::string_view filtered) const {
    return std::string(filtered);
  }
  // Rows the source will deliver; -1 when they could not be counted (the rows are then read to
  // their end); 0 before Open.
  virtual std::int64_t RecordCount() const = 0;
  virtual int FieldCount() const = 0;
  // When true the converter neither positions with GotoIndex nor stops at RecordCount.
  virtual bool RowCountUnknown() const { return false; }
  virtual std::string SourceDescription() const = 0;
  // Full path of the rejected-row file of this source.
  virtual std::string BadFileName() const = 0;
  // Whose rejected-row file it is: a text that differs for every source that could have a file
  // of the same name. A clean run removes only a file that its own source wrote.
  virtual std::string BadFileOwner() const { return SourceDescription(); }

 protected:
  void SetRecordIndex(std::int64_t index) { recordIndex_ = index; }
  void SetWithFieldNameRow(bool value) { withFieldNameRow_ = value; }

 private:
  bool withFieldNameRow_ = false;
  std::int64_t recordIndex_ = 0;
};

}  // namespace vod

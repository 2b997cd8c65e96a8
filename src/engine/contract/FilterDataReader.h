#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/base/TextUtils.h"
#include "engine/contract/DataReader.h"

namespace vod {

// A reader that wraps another reader (not owned) and forwards every operation to it, except:
// Describe names this class and then the inner reader; OpenData and OpenFirst keep the defaults of
// TDataReader (they call the forwarded Open); RowCountUnknown stays false whatever the inner
// reader says.
class TFilterDataReader : public TDataReader {
 public:
  explicit TFilterDataReader(TDataReader* inner);

  TDataReader* Inner() const { return inner_; }

  std::int64_t RecordIndex() const override;
  std::string PositionText() const override;
  bool WithFieldNameRow() const override;
  // "FilterDataReader class " + class name + CR LF + " " + Describe of the inner reader.
  std::string Describe() const override;
  void Open() override;
  void Close() override;
  void GotoIndex(std::int64_t index) override;
  bool HasNext() override;
  void Next() override;
  std::string FieldName(int index) const override;
  std::string_view Value(int index) override;
  std::string_view FilteredValue(int index) override;
  bool IsNull(int index) const override;
  const TColumnType* ColumnType(int index) const override;
  std::string PlainValue(int index, std::string_view filtered) const override;
  std::int64_t RecordCount() const override;
  int FieldCount() const override;
  std::string SourceDescription() const override;
  std::string BadFileName() const override;
  std::string BadFileOwner() const override;

 private:
  TDataReader* inner_;
};

// Shows only some columns of the inner reader, in a chosen order. Entry i of the column map (not
// owned) holds, as a decimal integer, the column of the inner reader shown as column i, or -1 for
// a column the inner reader does not have (read as an empty text). An entry that is not a decimal
// integer makes reading that column raise.
class TPartColumnDataReader : public TFilterDataReader {
 public:
  TPartColumnDataReader(TDataReader* inner, const TStringList* columnMap);

  const TStringList* ColumnMap() const { return columnMap_; }

  int FieldCount() const override;
  std::string FieldName(int index) const override;
  std::string_view Value(int index) override;
  std::string_view FilteredValue(int index) override;
  // A column the inner reader does not have is NULL and has no type.
  bool IsNull(int index) const override;
  const TColumnType* ColumnType(int index) const override;
  std::string PlainValue(int index, std::string_view filtered) const override;

 private:
  // The inner column of column index, or -1.
  int InnerIndex(int index) const;

  const TStringList* columnMap_;
};

// Shows a window of the rows of the inner reader: the inner row StartIndex becomes row 1, and at
// most RowLimit rows are announced. HasNext and Next are forwarded unchanged: the converter ends
// the window because it stops when RecordIndex passes RecordCount.
class TPartRowDataReader : public TFilterDataReader {
 public:
  TPartRowDataReader(TDataReader* inner, std::int64_t rowLimit, std::int64_t startIndex);

  std::int64_t StartIndex() const { return startIndex_; }
  std::int64_t RowLimit() const { return rowLimit_; }

  std::int64_t RecordIndex() const override;
  void GotoIndex(std::int64_t index) override;
  // The smaller of RowLimit and the inner rows from StartIndex on; never below 0. When the inner
  // reader could not count its rows, RowLimit: the window then ends with the rows.
  std::int64_t RecordCount() const override;

 private:
  std::int64_t rowLimit_;
  std::int64_t startIndex_;
};

// Owns at most one column filter; wrapping again replaces (and frees) the previous one.
class TPartColumnDataReaderAdapter {
 public:
  TPartColumnDataReaderAdapter() = default;
  TPartColumnDataReaderAdapter(const TPartColumnDataReaderAdapter&) = delete;
  TPartColumnDataReaderAdapter& operator=(const TPartColumnDataReaderAdapter&) = delete;
  ~TPartColumnDataReaderAdapter();

  TDataReader* Wrap(TDataReader* inner, const TStringList* columnMap);
  // The filter made by the last Wrap, or null.
  TPartColumnDataReader* Reader() const { return reader_.get(); }

 private:
  std::unique_ptr<TPartColumnDataReader> reader_;
};

}  // namespace vod

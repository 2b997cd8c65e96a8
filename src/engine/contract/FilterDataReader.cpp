/*
 * Wraps one reader in another that answers in its place: TFilterDataReader forwards each call to
 * the inner reader, and its subclasses change only the calls that map positions.
 * TPartColumnDataReader turns each column index into an inner column through the column map and
 * answers for unmapped columns itself. TPartRowDataReader shifts row indexes so that a window of
 * inner rows starts at 1 and caps the count it announces. TPartColumnDataReaderAdapter keeps the
 * one column filter it last built alive for its callers, who receive only a raw pointer.
 */
#include "engine/contract/FilterDataReader.h"

#include <algorithm>

#include "app/base/Exception.h"

namespace vod {

TFilterDataReader::TFilterDataReader(TDataReader* inner) : inner_(inner) {
  // Every forwarding method below dereferences inner_ without a check, so a null inner reader is
  // refused here once.
  if (inner_ == nullptr) throw Exception("TFilterDataReader: no inner reader");
}

std::int64_t TFilterDataReader::RecordIndex() const {
  return inner_->RecordIndex();
}

std::string TFilterDataReader::PositionText() const {
  return inner_->PositionText();
}

bool TFilterDataReader::WithFieldNameRow() const {
  return inner_->WithFieldNameRow();
}

std::string TFilterDataReader::Describe() const {
  // For a class named "TPartColumnDataReader" over a reader that describes itself as "CSV a.csv",
  // this gives "FilterDataReader class TPartColumnDataReader", CR LF, then " CSV a.csv".
  return "FilterDataReader class " + ClassName() + "\r\n " + inner_->Describe();
}

void TFilterDataReader::Open() {
  inner_->Open();
}

void TFilterDataReader::Close() {
  inner_->Close();
}

void TFilterDataReader::GotoIndex(std::int64_t index) {
  inner_->GotoIndex(index);
}

bool TFilterDataReader::HasNext() {
  return inner_->HasNext();
}

void TFilterDataReader::Next() {
  inner_->Next();
}

std::string TFilterDataReader::FieldName(int index) const {
  return inner_->FieldName(index);
}

std::string_view TFilterDataReader::Value(int index) {
  return inner_->Value(index);
}

std::string_view TFilterDataReader::FilteredValue(int index) {
  return inner_->FilteredValue(index);
}

bool TFilterDataReader::IsNull(int index) const {
  return inner_->IsNull(index);
}

const TColumnType* TFilterDataReader::ColumnType(int index) const {
  return inner_->ColumnType(index);
}

std::string TFilterDataReader::PlainValue(int index, std::string_view filtered) const {
  return inner_->PlainValue(index, filtered);
}

std::int64_t TFilterDataReader::RecordCount() const {
  return inner_->RecordCount();
}

int TFilterDataReader::FieldCount() const {
  return inner_->FieldCount();
}

std::string TFilterDataReader::SourceDescription() const {
  return inner_->SourceDescription();
}

std::string TFilterDataReader::BadFileName() const {
  return inner_->BadFileName();
}

std::string TFilterDataReader::BadFileOwner() const {
  return inner_->BadFileOwner();
}

// ---------------------------------------------------------------------------------------------

TPartColumnDataReader::TPartColumnDataReader(TDataReader* inner, const TStringList* columnMap)
    : TFilterDataReader(inner), columnMap_(columnMap) {
  // Each override below reads the map on every call, so the map must outlive this reader.
  if (columnMap_ == nullptr) throw Exception("TPartColumnDataReader: no column map");
}

int TPartColumnDataReader::FieldCount() const {
  // The count is the map's size, not the inner reader's: a map of three entries over a ten-column
  // reader shows three columns.
  return static_cast<int>(columnMap_->size());
}

int TPartColumnDataReader::InnerIndex(int index) const {
  // Checked before the map is indexed, so a bad index raises instead of reading past the list.
  if (index < 0 || static_cast<std::size_t>(index) >= columnMap_->size())
    throw Exception("Column index out of range: " + std::to_string(index));
  // With the map {"2", "-1", "0"}, column 0 reads inner column 2, column 1 maps to -1, and column
  // 2 reads inner column 0.
  return StrToInt((*columnMap_)[static_cast<std::size_t>(index)]);
}

std::string TPartColumnDataReader::FieldName(int index) const {
  const int inner = InnerIndex(index);
  // Each override tests for -1 before calling the inner reader, so the inner reader is never asked
  // for column -1.
  return inner == -1 ? std::string() : Inner()->FieldName(inner);
}

std::string_view TPartColumnDataReader::Value(int index) {
  const int inner = InnerIndex(index);
  return inner == -1 ? std::string_view() : Inner()->Value(inner);
}

std::string_view TPartColumnDataReader::FilteredValue(int index) {
  const int inner = InnerIndex(index);
  return inner == -1 ? std::string_view() : Inner()->FilteredValue(inner);
}

bool TPartColumnDataReader::IsNull(int index) const {
  const int inner = InnerIndex(index);
  // The short-circuit keeps the inner reader out of it: a column mapped to -1 is NULL without a
  // call.
  return inner == -1 || Inner()->IsNull(inner);
}

const TColumnType* TPartColumnDataReader::ColumnType(int index) const {
  const int inner = InnerIndex(index);
  return inner == -1 ? nullptr : Inner()->ColumnType(inner);
}

std::string TPartColumnDataReader::PlainValue(int index, std::string_view filtered) const {
  const int inner = InnerIndex(index);
  // With no inner column there is no type to convert by, so the filtered text comes back
  // unchanged.
  return inner == -1 ? std::string(filtered) : Inner()->PlainValue(inner, filtered);
}

// ---------------------------------------------------------------------------------------------

TPartRowDataReader::TPartRowDataReader(TDataReader* inner, std::int64_t rowLimit,
                                       std::int64_t startIndex)
    : TFilterDataReader(inner), rowLimit_(rowLimit), startIndex_(startIndex) {}

std::int64_t TPartRowDataReader::RecordIndex() const {
  // With StartIndex 101, inner row 101 reads as row 1 and inner row 150 as row 50.
  return Inner()->RecordIndex() - startIndex_ + 1;
}

void TPartRowDataReader::GotoIndex(std::int64_t index) {
  // The inverse of RecordIndex: going to row 1 with StartIndex 101 moves the inner reader to its
  // row 101.
  Inner()->GotoIndex(index + startIndex_ - 1);
}

std::int64_t TPartRowDataReader::RecordCount() const {
  const std::int64_t inner = Inner()->RecordCount();
  // A negative inner count means the inner reader could not count; a negative RowLimit is then
  // reported as 0 rows.
  if (inner < 0) return rowLimit_ < 0 ? 0 : rowLimit_;
  // With 250 inner rows, StartIndex 101 and RowLimit 100: min(100, 150) = 100; with 120 inner
  // rows: min(100, 20) = 20; with StartIndex 300: -49, clamped to 0 below.
  const std::int64_t count = std::min(rowLimit_, inner + 1 - startIndex_);
  return count < 0 ? 0 : count;
}

// ---------------------------------------------------------------------------------------------

TPartColumnDataReaderAdapter::~TPartColumnDataReaderAdapter() = default;

TDataReader* TPartColumnDataReaderAdapter::Wrap(TDataReader* inner, const TStringList* columnMap) {
  // The old filter is freed before the new one is built, so a pointer from an earlier Wrap is
  // invalid from here on, and if the constructor raises on a null reader or map, Reader() stays
  // null.
  reader_.reset();
  reader_ = std::make_unique<TPartColumnDataReader>(inner, columnMap);
  return reader_.get();
}

}  // namespace vod

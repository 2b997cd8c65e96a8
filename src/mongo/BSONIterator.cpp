/*
 * Reads BSON at the byte level without crossing any boundary. OpenBSONDocument checks a document's
 * length prefix against the reader's limit. TBSONCursor then checks every primitive read against
 * that document's end, advances the shared reader's position, and reports shortfalls as
 * EBSONException at the current element's offset. TBSONIterator owns a reader over one document
 * and steps through its elements. It skips each value through the cursor so the same checks apply,
 * then reads typed values straight from the recorded value position.
 */
#include "mongo/BSONIterator.h"

#include <cstring>

#include "app/base/TextUtils.h"
#include "app/base/Utf8.h"

namespace vod {
namespace {

TBSONReader ReaderOver(std::string_view data, std::size_t pos, std::size_t limit) {
  TBSONReader reader(data, pos);
  // The limit is narrowed only when it lies inside the data, so npos means the whole buffer and
  // OpenBSONDocument sees no enclosing document.
  if (limit < data.size()) reader.SetLimit(limit);
  return reader;
}

// Values of a fixed size, or -1.
int FixedValueSize(TBSONType type) {
  switch (type) {
    case TBSONType::Undefined:
    case TBSONType::Null:
    case TBSONType::MinKey:
    case TBSONType::MaxKey:
      return 0;
    case TBSONType::Int32:
      return 4;
    case TBSONType::Double:
    case TBSONType::DateTime:
    case TBSONType::Timestamp:
    case TBSONType::Int64:
      return 8;
    case TBSONType::ObjectId:
      return 12;
    // Decimal128 and Undefined are skipped by size here, although the document loader refuses
    // them.
    case TBSONType::Decimal128:
      return 16;
    default:
      return -1;
  }
}

}  // namespace

std::string BSONOffsetText(std::size_t offset) {
  return HexNumber(offset, 8);
}

std::size_t OpenBSONDocument(TBSONReader& reader) {
  const std::size_t start = reader.Position();
  // This is zero when the position is at or past the limit, so the checks below fail instead of
  // wrapping.
  const std::size_t available = reader.Limit() > start ? reader.Limit() - start : 0;
  // Short of the bytes the document declares: inside an enclosing document that document's
  // declared length was too small, otherwise the input ended early.
  const auto shortOfData = [&reader] {
    // A limit below the data size was set for an enclosing document, so the fault lies in that
    // document's length.
    if (reader.Limit() < reader.Data().size())
      throw EBSONException("More BSON data than declared", 0);
    throw EBSONException("Unexpected end of stream", 0);
  };
  if (available < 4) shortOfData();
  const std::int32_t declared = GetInt32LE(reader.Data().data() + start);
  // Five bytes is the smallest document: the length field and the terminator.
  if (declared < 5) throw EBSONException("More BSON data than declared", 0);
  if (static_cast<std::size_t>(declared) > available) shortOfData();
  // For example, declared 5 at start 10 returns 15 and leaves the position at 14, on the
  // terminator.
  reader.SetPosition(start + 4);
  return start + static_cast<std::size_t>(declared);
}

// --- TBSONCursor ---

void TBSONCursor::Fail(const std::string& message, std::size_t elementOffset) const {
  throw EBSONException(message + " at offset " + BSONOffsetText(elementOffset), elementOffset);
}

void TBSONCursor::Need(std::size_t count) const {
  // Subtracting from end_ keeps a huge count from overflowing; the position never passes end_
  // because every read checks first.
  if (count > end_ - reader_.Position())
    throw EBSONException("More BSON data than declared", element_);
}

std::uint8_t TBSONCursor::Byte() {
  Need(1);
  const auto b = static_cast<std::uint8_t>(reader_.Data()[reader_.Position()]);
  reader_.SetPosition(reader_.Position() + 1);
  return b;
}

std::int32_t TBSONCursor::Int32() {
  Need(4);
  // BSON integers are little-endian.
  const std::int32_t v = GetInt32LE(reader_.Data().data() + reader_.Position());
  reader_.SetPosition(reader_.Position() + 4);
  return v;
}

std::int64_t TBSONCursor::Int64() {
  Need(8);
  const std::int64_t v = GetInt64LE(reader_.Data().data() + reader_.Position());
  reader_.SetPosition(reader_.Position() + 8);
  return v;
}

double TBSONCursor::Double() {
  const std::int64_t bits = Int64();
  double d = 0;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

std::string_view TBSONCursor::Bytes(std::size_t count) {
  Need(count);
  std::string_view bytes = reader_.Data().substr(reader_.Position(), count);
  reader_.SetPosition(reader_.Position() + count);
  return bytes;
}

std::string_view TBSONCursor::CString(const char* what, std::size_t elementOffset) {
  const std::size_t from = reader_.Position();
  const char* data = reader_.Data().data();
  // The search is bounded by end_, so text with no NUL before the end becomes a length error.
  const void* nul = std::memchr(data + from, 0, end_ - from);
  if (!nul) throw EBSONException("More BSON data than declared", elementOffset);
  const auto length = static_cast<std::size_t>(static_cast<const char*>(nul) - (data + from));
  std::string_view text = reader_.Data().substr(from, length);
  reader_.SetPosition(from + length + 1);
  if (!utf8::IsValid(text)) Fail(std::string("Invalid UTF-8 in BSON ") + what, elementOffset);
  return text;
}

std::string_view TBSONCursor::String(std::size_t elementOffset) {
  const std::int32_t length = Int32();
  // The length counts the NUL: 1 is the empty string, and "hi" is 3 followed by h, i and 0.
  if (length < 1) Fail("Invalid BSON string length " + std::to_string(length), elementOffset);
  std::string_view text = Bytes(static_cast<std::size_t>(length) - 1);
  if (Byte() != 0) Fail("BSON string incorrectly terminated", elementOffset);
  if (!utf8::IsValid(text)) Fail("Invalid UTF-8 in BSON string", elementOffset);
  return text;
}

TBSONCursor::TBinaryView TBSONCursor::Binary(std::size_t elementOffset) {
  const std::int32_t length = Int32();
  // The length excludes the subtype byte, which sits between it and the data.
  if (length < 0) Fail("Invalid BSON binary length " + std::to_string(length), elementOffset);
  TBinaryView value;
  value.Subtype = Byte();
  value.Data = Bytes(static_cast<std::size_t>(length));
  if ((value.Subtype == bsOldUuid || value.Subtype == bsUuid) && length != 16)
    Fail("Unexpected UUID length (" + std::to_string(length) + ")", elementOffset);
  // For example, an outer length of 7 must begin with an inner length of 3.
  if (value.Subtype == bsOldBinary && (length < 4 || GetInt32LE(value.Data.data()) != length - 4))
    Fail("Invalid BSON binary (subtype 02) length", elementOffset);
  return value;
}

bool TBSONCursor::Bool(std::size_t elementOffset) {
  const std::uint8_t b = Byte();
  if (b > 1) Fail("Invalid BSON boolean value " + HexNumber(b, 2), elementOffset);
  return b == 1;
}

std::size_t TBSONCursor::EmbeddedLength(TBSONType type, std::size_t elementOffset) const {
  Need(4);
  const std::size_t at = reader_.Position();
  // Read straight from the buffer so the position stays on the length field.
  const std::int32_t declared = GetInt32LE(reader_.Data().data() + at);
  // 14 for code with scope: 4 bytes of total length, a string of at least 5 (length and NUL) and a
  // document of at least 5.
  const std::size_t smallest = type == TBSONType::CodeWithScope ? 14 : 5;
  if (declared < static_cast<std::int32_t>(smallest) ||
      static_cast<std::size_t>(declared) > end_ - at) {
    if (type == TBSONType::Array) Fail("More BSON array data than declared", elementOffset);
    throw EBSONException("More BSON data than declared", elementOffset);
  }
  return static_cast<std::size_t>(declared);
}

// --- TBSONIterator ---

TBSONIterator::TBSONIterator(std::string_view data, std::size_t pos, std::size_t limit)
    : data_(data),
      reader_(ReaderOver(data, pos, limit)),
      start_(pos),
      end_(OpenBSONDocument(reader_)),
      cursor_(reader_, start_, end_) {
  // The terminator is checked up front, at the last byte the length declares, before any element
  // is read.
  if (data_[end_ - 1] != 0) throw EBSONException("Less BSON data than declared", end_ - 1 - start_);
}

bool TBSONIterator::Next() {
  if (done_) return false;
  // This happens when the last value used up the terminator byte.
  if (cursor_.Pos() >= end_) throw EBSONException("More BSON data than declared", cursor_.Offset());
  offset_ = cursor_.StartElement();
  const std::uint8_t type = cursor_.Byte();
  if (type == 0) {
    // A type byte of 0 counts as the terminator only when it is the document's last byte.
    if (cursor_.Pos() != end_) throw EBSONException("Less BSON data than declared", offset_);
    done_ = true;
    type_ = TBSONType::EndOfDocument;
    key_ = {};
    return false;
  }
  type_ = static_cast<TBSONType>(type);
  // key_ is a view into the caller's bytes and lives only as long as they do.
  key_ = cursor_.CString("key", offset_);
  valuePos_ = cursor_.Pos();
  // Skipping through the cursor validates the value, so the As accessors read it unchecked;
  // valuePos_ and valueEnd_ bracket its bytes.
  SkipValue();
  valueEnd_ = cursor_.Pos();
  return true;
}

void TBSONIterator::SkipValue() {
  if (const int size = FixedValueSize(type_); size >= 0) {
    cursor_.Bytes(static_cast<std::size_t>(size));
    return;
  }
  switch (type_) {
    case TBSONType::String:
    case TBSONType::Code:
    case TBSONType::Symbol:
      cursor_.String(offset_);
      return;
    case TBSONType::Document:
    case TBSONType::Array:
    case TBSONType::CodeWithScope:
      // The position is still on the length field, so Bytes skips the whole value including it;
      // the contents are checked only when Recurse walks them.
      cursor_.Bytes(cursor_.EmbeddedLength(type_, offset_));
      return;
    case TBSONType::Binary:
      cursor_.Binary(offset_);
      return;
    case TBSONType::Bool:
      cursor_.Bool(offset_);
      return;
    case TBSONType::Regex:
      cursor_.CString("regular expression", offset_);
      cursor_.CString("regular expression", offset_);
      return;
    case TBSONType::DBPointer:
      cursor_.String(offset_);
      // A DBPointer is a string followed by a 12-byte id.
      cursor_.Bytes(12);
      return;
    default:
      throw EBSONException("Unknown BSON element type " +
                               HexNumber(static_cast<std::uint8_t>(type_), 2) + " at offset " +
                               BSONOffsetText(offset_),
                           offset_);
  }
}

bool TBSONIterator::Find(std::string_view key) {
  // The search runs forward from the current element, so elements already passed are not found
  // again.
  while (Next())
    if (key_ == key) return true;
  return false;
}

TBSONIterator TBSONIterator::Recurse() const {
  if (type_ != TBSONType::Document && type_ != TBSONType::Array)
    throw EInvalidOperation("BSON element \"" + std::string(key_) +
                            "\" is not an embedded document or array");
  // The new iterator stops at the value's end and counts offsets from the embedded document's
  // first byte.
  return TBSONIterator(data_, valuePos_, valueEnd_);
}

void TBSONIterator::CheckType(TBSONType type, const char* what) const {
  // The type must match exactly; for example, an Int32 element is not read by AsInt64.
  if (type_ != type)
    throw EInvalidOperation("BSON element \"" + std::string(key_) + "\" is not " + what);
}

double TBSONIterator::AsDouble() const {
  CheckType(TBSONType::Double, "a double");
  const std::int64_t bits = GetInt64LE(data_.data() + valuePos_);
  double d = 0;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

bool TBSONIterator::AsBool() const {
  CheckType(TBSONType::Bool, "a boolean");
  // Next accepted only 0 or 1, so this is the stored value.
  return data_[valuePos_] == 1;
}

std::int32_t TBSONIterator::AsInt32() const {
  CheckType(TBSONType::Int32, "a 32-bit integer");
  return GetInt32LE(data_.data() + valuePos_);
}

std::int64_t TBSONIterator::AsInt64() const {
  CheckType(TBSONType::Int64, "a 64-bit integer");
  return GetInt64LE(data_.data() + valuePos_);
}

std::string_view TBSONIterator::AsString() const {
  // For example, "hi" spans 7 value bytes, giving substr(valuePos_ + 4, 2).
  CheckType(TBSONType::String, "a string");
  // int32 length, the text, its NUL byte.
  return data_.substr(valuePos_ + 4, valueEnd_ - valuePos_ - 5);
}

}  // namespace vod

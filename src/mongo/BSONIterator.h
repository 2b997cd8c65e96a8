#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mongo/BSONTypes.h"
#include "mongo/MongoErrors.h"

namespace vod {

// A position in a byte buffer from which documents are read. The limit is the end of the bytes
// the current document may use (the enclosing document's end); Depth counts the documents and
// arrays being read, to refuse deep nesting.
class TBSONReader {
 public:
  explicit TBSONReader(std::string_view data, std::size_t position = 0)
      : data_(data), position_(position), limit_(data.size()) {}
  std::string_view Data() const { return data_; }
  std::size_t Position() const { return position_; }
  void SetPosition(std::size_t position) { position_ = position; }
  std::size_t Limit() const { return limit_; }
  void SetLimit(std::size_t limit) { limit_ = limit; }
  int Depth = 0;

 private:
  std::string_view data_;
  std::size_t position_;
  std::size_t limit_;
};

// "Unknown BSON element type 13 (decimal128) at offset 00000004": offsets in the messages of the
// reader are 8 upper-case hexadecimal digits, counted from the document's first byte.
std::string BSONOffsetText(std::size_t offset);

// Checks the length field of the document at the reader's position against the bytes the reader
// may use and moves past it; returns the document's end (one past its terminator).
std::size_t OpenBSONDocument(TBSONReader& reader);

// Bounds-checked reads inside one document: nothing is read at or past its end. Errors raise
// EBSONException with the offset of the element being read (the byte of its type, from the
// document's first byte). The document loader reads values with it, and TBSONIterator walks
// elements with it.
class TBSONCursor {
 public:
  // Reads from the reader's position up to end; start is the document's first byte.
  TBSONCursor(TBSONReader& reader, std::size_t start, std::size_t end)
      : reader_(reader), start_(start), end_(end) {}

  std::size_t Pos() const { return reader_.Position(); }
  // Marks the position as the start of the next element (its type byte) and returns its offset:
  // the offset that errors from here on name.
  std::size_t StartElement() { return element_ = Offset(); }
  // The position as an offset from the document's first byte.
  std::size_t Offset() const { return reader_.Position() - start_; }
  std::size_t End() const { return end_; }

  // count more bytes exist before the end ("More BSON data than declared" at the element).
  void Need(std::size_t count) const;
  std::uint8_t Byte();
  std::int32_t Int32();
  std::int64_t Int64();
  double Double();
  std::string_view Bytes(std::size_t count);
  // NUL-terminated UTF-8 text (a key, the parts of a regular expression).
  std::string_view CString(const char* what, std::size_t elementOffset);
  // A string value: int32 length L (at least 1), L - 1 bytes of UTF-8, a NUL byte.
  std::string_view String(std::size_t elementOffset);
  // A binary value: its subtype and bytes. A UUID (subtype 3 or 4) has 16 bytes; the old binary
  // subtype 2 starts with the length of the bytes that follow (kept in Data).
  struct TBinaryView {
    std::uint8_t Subtype = 0;
    std::string_view Data;
  };
  TBinaryView Binary(std::size_t elementOffset);
  // A boolean value: the byte 0 or 1.
  bool Bool(std::size_t elementOffset);
  // The length field of an embedded document, array or code with scope at the position, checked
  // to lie within the end; the position stays on the length field.
  std::size_t EmbeddedLength(TBSONType type, std::size_t elementOffset) const;

 private:
  [[noreturn]] void Fail(const std::string& message, std::size_t elementOffset) const;

  TBSONReader& reader_;
  std::size_t start_;
  std::size_t end_;
  std::size_t element_ = 0;
};

// Walks the elements of one encoded document without decoding them, checking each as the
// document loader does (lengths, string terminators, UTF-8 of keys and strings, booleans, binary
// lengths). Malformed input raises EBSONException naming the offset of the element at fault;
// nothing is read outside the document, which must lie within the given bytes.
//
//   TBSONIterator it(reply);
//   if (it.Find("ok") && it.Type() == TBSONType::Double) ...
class TBSONIterator {
 public:
  // The document at pos of data, within limit (the end of data when npos).
  explicit TBSONIterator(std::string_view data, std::size_t pos = 0,
                         std::size_t limit = std::string_view::npos);
  TBSONIterator(const TBSONIterator&) = delete;
  TBSONIterator& operator=(const TBSONIterator&) = delete;

  // Moves to the next element; false at the document's terminator.
  bool Next();
  // Moves to the next element named key; false when no later element has it.
  bool Find(std::string_view key);
  // An iterator over the current element's embedded document or array.
  TBSONIterator Recurse() const;

  // The current element.
  TBSONType Type() const { return type_; }
  std::string_view Key() const { return key_; }
  // The element's offset from the document's first byte.
  std::size_t Offset() const { return offset_; }
  // The value's bytes and where they start in the data.
  std::size_t ValuePos() const { return valuePos_; }
  std::string_view Value() const { return data_.substr(valuePos_, valueEnd_ - valuePos_); }

  // The value of an element of that type (EInvalidOperation for another type).
  double AsDouble() const;
  bool AsBool() const;
  std::int32_t AsInt32() const;
  std::int64_t AsInt64() const;
  std::string_view AsString() const;

 private:
  void SkipValue();
  void CheckType(TBSONType type, const char* what) const;

  std::string_view data_;
  TBSONReader reader_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  TBSONCursor cursor_;
  bool done_ = false;
  TBSONType type_ = TBSONType::EndOfDocument;
  std::string_view key_;
  std::size_t offset_ = 0;
  std::size_t valuePos_ = 0;
  std::size_t valueEnd_ = 0;
};

}  // namespace vod

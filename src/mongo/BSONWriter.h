#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mongo/BSONTypes.h"
#include "mongo/Variant.h"

namespace vod {

class IBSONDocument;

// Appends BSON to a byte buffer that the caller owns and reuses (a message buffer, a batch of
// documents). Documents and arrays are opened and closed explicitly; their lengths are
// back-patched when they close, so a document is written in one pass without recursion:
//
//   TBSONWriter w(buffer);
//   w.BeginDocument();
//   w.AppendInt32("a", 1);
//   w.BeginArray("b"); w.AppendString("0", "x"); w.End();
//   w.End();
//
// Keys must not contain NUL characters (EBSONException).
class TBSONWriter {
 public:
  explicit TBSONWriter(std::string& buffer) : buffer_(&buffer) {}

  std::string& Buffer() { return *buffer_; }
  std::size_t Size() const { return buffer_->size(); }
  // Open documents and arrays.
  std::size_t Depth() const { return frames_.size(); }

  // Starts a top-level document at the end of the buffer; returns its offset.
  std::size_t BeginDocument();
  void BeginSubDocument(std::string_view key);
  void BeginArray(std::string_view key);
  // Closes the innermost document or array: writes the terminator and patches its length.
  void End();
  // Forgets the open frames (after a failed encoding, before the buffer is reused).
  void Reset() { frames_.clear(); }
  // Forgets the frames above depth (after dropping a partly written document).
  void PopFramesTo(std::size_t depth) {
    if (frames_.size() > depth) frames_.resize(depth);
  }

  void AppendDouble(std::string_view key, double value);
  void AppendString(std::string_view key, std::string_view value);
  void AppendBinary(std::string_view key, std::uint8_t subtype, std::string_view data);
  void AppendObjectId(std::string_view key, const TObjectId& id);
  void AppendBool(std::string_view key, bool value);
  void AppendDateTime(std::string_view key, std::int64_t milliseconds);
  void AppendNull(std::string_view key);
  void AppendRegex(std::string_view key, std::string_view pattern, std::string_view options);
  void AppendCode(std::string_view key, std::string_view code);
  void AppendSymbol(std::string_view key, std::string_view symbol);
  void AppendInt32(std::string_view key, std::int32_t value);
  void AppendTimestamp(std::string_view key, const TTimestamp& value);
  void AppendInt64(std::string_view key, std::int64_t value);
  // A decimal128 given as its low and high 64-bit halves (see Decimal128.h).
  void AppendDecimal128(std::string_view key, std::uint64_t low, std::uint64_t high);
  void AppendMinKey(std::string_view key);
  void AppendMaxKey(std::string_view key);
  // A text value by the document value rules: a text in one of the special shapes of
  // BSONDocument.h (ObjectId, GUID, code, regular expression) is stored as that type, every other
  // text as a string.
  void AppendText(std::string_view key, std::string_view text);
  // An already encoded document or array as the value of key.
  void AppendEncoded(std::string_view key, TBSONType type, std::string_view bson);

  // Writes a value by the document value rules (see BSONDocument.h). atDocumentLevel: a Null
  // value is skipped at document level and written as BSON null inside arrays. Documents are
  // written through their own Save; arrays with an explicit stack.
  void AppendValue(std::string_view key, const TVariant& value, bool atDocumentLevel,
                   bool clearDirty = false);

  // Low-level pieces for message framing.
  void AppendRawInt32(std::int32_t value);
  void AppendRawInt64(std::int64_t value);
  void AppendRawByte(std::uint8_t value) { buffer_->push_back(static_cast<char>(value)); }
  void AppendRawBytes(std::string_view bytes) { buffer_->append(bytes); }
  // NUL-terminated text.
  void AppendCString(std::string_view text);
  void PatchInt32(std::size_t offset, std::int32_t value);

 private:
  void AppendKey(TBSONType type, std::string_view key);
  void AppendStringBody(std::string_view text);
  void AppendArrayValue(std::string_view key, const TVarArray& array, bool clearDirty);
  void AppendScalar(std::string_view key, const TVariant& value, bool atDocumentLevel,
                    bool clearDirty);

  std::string* buffer_;
  std::vector<std::size_t> frames_;
};

}  // namespace vod

/*
 * Encodes values as BSON, appending the bytes to a string the caller owns. Each Begin call records
 * the offset of a zero length placeholder in frames_, and End writes the terminator and patches
 * that length, so Begin and End calls must pair innermost first. Typed Append methods write a type
 * byte and key through AppendKey, then a little-endian payload. AppendValue takes a TVariant: byte
 * arrays become binary, other arrays are walked with an explicit stack, and scalars go through a
 * std::visit, where text may be recognized as a GUID, ObjectId, code or regular expression.
 */
#include "mongo/BSONWriter.h"

#include <cstring>
#include <limits>

#include "app/base/TextUtils.h"
#include "app/base/Utf8.h"
#include "mongo/BSONDocument.h"
#include "mongo/MongoErrors.h"

namespace vod {
namespace {

int HexNibble(char32_t c) {
  // Characters from '0' to '?' give the low four bits of their code, all others those bits plus
  // nine, so that 'a'-'f' and 'A'-'F' give 10-15.
  if (c >= U'0' && c <= U'?') return static_cast<int>(c & 15);
  return static_cast<int>((c & 15) + 9) & 15;
}

// Checks only the braces, the length and the four dash positions, so digits are not validated
// here; GuidBytes throws EConvertError on a non-hex digit instead of the text falling back to a
// plain string.
bool LooksLikeGuid(std::string_view text) {
  return text.size() == 38 && text[0] == '{' && text[37] == '}' && text[9] == '-' &&
         text[14] == '-' && text[19] == '-' && text[24] == '-';
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" to the 16 bytes in GUID memory order (the first group
// as a little-endian 32-bit number, the next two as little-endian 16-bit numbers, the rest as
// written).
std::string GuidBytes(std::string_view text) {
  // The 32 hex digits are collected without braces and dashes, then paired into 16 bytes. For
  // example "{00112233-4455-6677-8899-AABBCCDDEEFF}" gives raw 00 11 22 33 44 55 66 77 88 99 AA BB
  // CC DD EE FF and bytes 33 22 11 00 55 44 77 66 88 99 AA BB CC DD EE FF.
  std::string hex;
  for (std::size_t i = 1; i < 37; ++i) {
    if (i == 9 || i == 14 || i == 19 || i == 24) continue;
    if (HexDigitValue(text[i]) < 0)
      throw EConvertError("'" + std::string(text) + "' is not a valid GUID value");
    hex += text[i];
  }
  std::string raw;
  for (std::size_t i = 0; i < 32; i += 2)
    raw += static_cast<char>(HexDigitValue(hex[i]) * 16 + HexDigitValue(hex[i + 1]));
  // The copy keeps bytes 8 to 15 as written; only the first eight are reordered below.
  std::string bytes = raw;
  bytes[0] = raw[3];
  bytes[1] = raw[2];
  bytes[2] = raw[1];
  bytes[3] = raw[0];
  bytes[4] = raw[5];
  bytes[5] = raw[4];
  bytes[6] = raw[7];
  bytes[7] = raw[6];
  return bytes;
}

bool ObjectIdFromText(std::string_view text, TObjectId& id) {
  constexpr std::string_view prefix = "ObjectID(\"";
  if (text.size() < 36 || text.substr(0, prefix.size()) != prefix) return false;
  // The length is counted again in code points, so multi-byte UTF-8 text whose byte length reaches
  // 36 is rejected when it holds fewer than 36 characters.
  const std::u32string chars = utf8::ToU32(text);
  if (chars.size() != 36) return false;
  // The 24 hex digits start right after the ten-character prefix, two characters per byte.
  for (std::size_t i = 0; i < 12; ++i)
    id.Bytes[i] =
        static_cast<std::uint8_t>(HexNibble(chars[10 + 2 * i]) * 16 + HexNibble(chars[11 + 2 * i]));
  return true;
}

}  // namespace

std::size_t TBSONWriter::BeginDocument() {
  // The returned offset lets the caller find this document in a shared buffer that may already
  // hold earlier messages or documents.
  const std::size_t start = buffer_->size();
  frames_.push_back(start);
  AppendRawInt32(0);
  return start;
}

void TBSONWriter::BeginSubDocument(std::string_view key) {
  // The frame is recorded after the type byte and key, so the patched length covers only the
  // embedded document itself: its length field, its elements and its terminator.
  AppendKey(TBSONType::Document, key);
  frames_.push_back(buffer_->size());
  AppendRawInt32(0);
}

void TBSONWriter::BeginArray(std::string_view key) {
  AppendKey(TBSONType::Array, key);
  frames_.push_back(buffer_->size());
  AppendRawInt32(0);
}

void TBSONWriter::End() {
  // Thrown before any byte is written, so an unbalanced End leaves the buffer unchanged.
  if (frames_.empty()) throw EBSONException("BSON writer: no open document");
  AppendRawByte(0);
  const std::size_t start = frames_.back();
  frames_.pop_back();
  // The length includes the four-byte length field and the terminator. An empty document gives 4 +
  // 1 = 5; one holding only Int32 "a" = 1 gives 4 + (1 + 2 + 4) + 1 = 12.
  const std::size_t length = buffer_->size() - start;
  if (length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw EBSONException("BSON document too large");
  PatchInt32(start, static_cast<std::int32_t>(length));
}

void TBSONWriter::AppendRawInt32(std::int32_t value) {
  char bytes[4];
  PutInt32LE(bytes, value);
  buffer_->append(bytes, 4);
}

void TBSONWriter::AppendRawInt64(std::int64_t value) {
  const auto v = static_cast<std::uint64_t>(value);
  // Low half first, so the eight bytes come out little-endian.
  AppendRawInt32(static_cast<std::int32_t>(static_cast<std::uint32_t>(v & 0xFFFFFFFFu)));
  AppendRawInt32(static_cast<std::int32_t>(static_cast<std::uint32_t>(v >> 32)));
}

void TBSONWriter::AppendCString(std::string_view text) {
  buffer_->append(text);
  buffer_->push_back('\0');
}

void TBSONWriter::PatchInt32(std::size_t offset, std::int32_t value) {
  // The offset must point at four bytes already in the buffer; nothing here checks that.
  PutInt32LE(buffer_->data() + offset, value);
}

void TBSONWriter::AppendKey(TBSONType type, std::string_view key) {
  // A NUL would end the key's C string early and shift every later byte, so it is refused. The
  // message quotes only the part before the NUL.
  if (key.find('\0') != std::string_view::npos)
    throw EBSONException("BSON key contains a NUL character: \"" +
                         std::string(key.substr(0, key.find('\0'))) + "\"");
  AppendRawByte(static_cast<std::uint8_t>(type));
  AppendCString(key);
}

void TBSONWriter::AppendStringBody(std::string_view text) {
  // The check uses >= because the written length adds one for the terminator: "ab" is written as
  // 3, 'a', 'b', 0.
  if (text.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw EBSONException("BSON string too long");
  AppendRawInt32(static_cast<std::int32_t>(text.size() + 1));
  AppendCString(text);
}

void TBSONWriter::AppendDouble(std::string_view key, double value) {
  AppendKey(TBSONType::Double, key);
  std::uint64_t bits = 0;
  // The bit pattern of the double is copied unchanged and written as a little-endian 64-bit
  // integer.
  std::memcpy(&bits, &value, sizeof bits);
  AppendRawInt64(static_cast<std::int64_t>(bits));
}

void TBSONWriter::AppendString(std::string_view key, std::string_view value) {
  AppendKey(TBSONType::String, key);
  AppendStringBody(value);
}

void TBSONWriter::AppendBinary(std::string_view key, std::uint8_t subtype, std::string_view data) {
  AppendKey(TBSONType::Binary, key);
  // The old binary subtype repeats the length.
  const std::size_t extra = subtype == bsOldBinary ? 4 : 0;
  if (data.size() + extra > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw EBSONException("BSON binary value too long");
  AppendRawInt32(static_cast<std::int32_t>(data.size() + extra));
  AppendRawByte(subtype);
  if (extra) AppendRawInt32(static_cast<std::int32_t>(data.size()));
  AppendRawBytes(data);
}

void TBSONWriter::AppendObjectId(std::string_view key, const TObjectId& id) {
  AppendKey(TBSONType::ObjectId, key);
  buffer_->append(reinterpret_cast<const char*>(id.Bytes.data()), id.Bytes.size());
}

void TBSONWriter::AppendBool(std::string_view key, bool value) {
  AppendKey(TBSONType::Bool, key);
  AppendRawByte(value ? 1 : 0);
}

void TBSONWriter::AppendDateTime(std::string_view key, std::int64_t milliseconds) {
  AppendKey(TBSONType::DateTime, key);
  AppendRawInt64(milliseconds);
}

void TBSONWriter::AppendNull(std::string_view key) {
  AppendKey(TBSONType::Null, key);
}

void TBSONWriter::AppendRegex(std::string_view key, std::string_view pattern,
                              std::string_view options) {
  if (pattern.find('\0') != std::string_view::npos || options.find('\0') != std::string_view::npos)
    throw EBSONException("BSON regular expression contains a NUL character");
  AppendKey(TBSONType::Regex, key);
  AppendCString(pattern);
  AppendCString(options);
}

void TBSONWriter::AppendCode(std::string_view key, std::string_view code) {
  AppendKey(TBSONType::Code, key);
  AppendStringBody(code);
}

void TBSONWriter::AppendSymbol(std::string_view key, std::string_view symbol) {
  AppendKey(TBSONType::Symbol, key);
  AppendStringBody(symbol);
}

void TBSONWriter::AppendInt32(std::string_view key, std::int32_t value) {
  AppendKey(TBSONType::Int32, key);
  AppendRawInt32(value);
}

void TBSONWriter::AppendTimestamp(std::string_view key, const TTimestamp& value) {
  AppendKey(TBSONType::Timestamp, key);
  // The increment comes before the time, as the eight Timestamp bytes are laid out in BSON.
  AppendRawInt32(static_cast<std::int32_t>(value.Increment));
  AppendRawInt32(static_cast<std::int32_t>(value.Time));
}

void TBSONWriter::AppendInt64(std::string_view key, std::int64_t value) {
  AppendKey(TBSONType::Int64, key);
  AppendRawInt64(value);
}

void TBSONWriter::AppendDecimal128(std::string_view key, std::uint64_t low, std::uint64_t high) {
  AppendKey(TBSONType::Decimal128, key);
  // Low half first, matching the little-endian layout of the 16 bytes.
  AppendRawInt64(static_cast<std::int64_t>(low));
  AppendRawInt64(static_cast<std::int64_t>(high));
}

void TBSONWriter::AppendMinKey(std::string_view key) {
  AppendKey(TBSONType::MinKey, key);
}
void TBSONWriter::AppendMaxKey(std::string_view key) {
  AppendKey(TBSONType::MaxKey, key);
}

void TBSONWriter::AppendEncoded(std::string_view key, TBSONType type, std::string_view bson) {
  AppendKey(type, key);
  // The bytes are copied as they are; they must already be a complete document or array with its
  // own length and terminator.
  AppendRawBytes(bson);
}

void TBSONWriter::AppendValue(std::string_view key, const TVariant& value, bool atDocumentLevel,
                              bool clearDirty) {
  if (const TVarArray* array = value.Array()) {
    AppendArrayValue(key, *array, clearDirty);
    return;
  }
  AppendScalar(key, value, atDocumentLevel, clearDirty);
}

void TBSONWriter::AppendArrayValue(std::string_view key, const TVarArray& array, bool clearDirty) {
  if (array.ElementType == varUInt8) {
    // An array of unsigned bytes is binary data.
    std::string bytes;
    bytes.reserve(array.Items.size());
    for (const TVariant& item : array.Items) {
      std::int64_t v = 0;
      item.TryInt64(v);
      bytes += static_cast<char>(static_cast<std::uint8_t>(v));
    }
    AppendBinary(key, bsGeneric, bytes);
    return;
  }
  // Nested arrays are written with an explicit stack; only documents recurse.
  struct Frame {
    const TVarArray* Array;
    std::size_t Next;
  };
  // Each frame holds an array and the index of its next item. An empty frame is closed with End
  // and popped, so every BeginArray here, the outer one included, gets exactly one End.
  std::vector<Frame> stack;
  BeginArray(key);
  stack.push_back({&array, 0});
  char indexKey[24];
  // For example [[1, 2], 3] under key "k" runs BeginArray("k"), BeginArray("0"), "0": 1, "1": 2,
  // End, "1": 3, End.
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.Next >= frame.Array->Items.size()) {
      End();
      stack.pop_back();
      continue;
    }
    const std::size_t index = frame.Next++;
    // Array keys are the decimal indexes "0", "1" and so on, as BSON arrays require.
    const int n = std::snprintf(indexKey, sizeof indexKey, "%zu", index);
    const std::string_view itemKey(indexKey, static_cast<std::size_t>(n));
    const TVariant& item = frame.Array->Items[index];
    const TVarArray* inner = item.Array();
    // Nested byte arrays are not pushed; AppendValue writes them as binary.
    if (inner && inner->ElementType != varUInt8) {
      BeginArray(itemKey);
      stack.push_back({inner, 0});
    } else {
      // Passing false makes a Null item a BSON null, so the indexes of later items stay in
      // sequence.
      AppendValue(itemKey, item, false, clearDirty);
    }
  }
}

void TBSONWriter::AppendText(std::string_view key, std::string_view text) {
  TObjectId id;
  // The shapes are tried in this order and the first match wins; text matching none is written as
  // a plain string.
  if (LooksLikeGuid(text)) {
    AppendBinary(key, bsUuid, GuidBytes(text));
  } else if (ObjectIdFromText(text, id)) {
    AppendObjectId(key, id);
  } else if (text.substr(0, kCodeMarker.size()) == kCodeMarker) {
    AppendCode(key, text.substr(kCodeMarker.size()));
  } else if (text.substr(0, kRegexMarker.size()) == kRegexMarker) {
    std::string_view rest = text.substr(kRegexMarker.size());
    // A leading slash is dropped, and the first remaining slash splits pattern from options:
    // "/ab/i" after the marker gives pattern "ab" and options "i". Without a slash, the whole rest
    // is the pattern and the options are empty.
    if (!rest.empty() && rest[0] == '/') rest.remove_prefix(1);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
      AppendRegex(key, rest, "");
    else
      AppendRegex(key, rest.substr(0, slash), rest.substr(slash + 1));
  } else {
    AppendString(key, text);
  }
}

void TBSONWriter::AppendScalar(std::string_view key, const TVariant& value, bool atDocumentLevel,
                               bool clearDirty) {
  const auto unsupported = [&] {
    return EBSONException("Unsupported variant type " + VarTypeHex(value.VarType()) + " \"" +
                          std::string(key) + "\"");
  };
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, TNull>) {
          // At document level a Null writes nothing at all, so the key is absent from the output.
          if (!atDocumentLevel) AppendNull(key);
        } else if constexpr (std::is_same_v<T, std::int8_t> || std::is_same_v<T, std::uint8_t> ||
                             std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::uint16_t> ||
                             std::is_same_v<T, std::int32_t>) {
          AppendInt32(key, static_cast<std::int32_t>(v));
        } else if constexpr (std::is_same_v<T, std::uint32_t>) {
          // Converted to signed 32-bit, as the stored kind requires.
          AppendInt32(key, static_cast<std::int32_t>(v));
        } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
          AppendDouble(key, static_cast<double>(v));
        } else if constexpr (std::is_same_v<T, bool>) {
          AppendBool(key, v);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          AppendInt64(key, v);
        } else if constexpr (std::is_same_v<T, TDateValue>) {
          AppendDateTime(key, v.Milliseconds);
        } else if constexpr (std::is_same_v<T, std::string>) {
          AppendText(key, v);
        } else if constexpr (std::is_same_v<T, TBinary>) {
          AppendBinary(key, v.Subtype, v.Data);
        } else if constexpr (std::is_same_v<T, TDocumentRef>) {
          if (v) {
            // The type byte and key come first; Save then writes the nested document itself
            // through this writer, passing clearDirty along.
            AppendKey(TBSONType::Document, key);
            v->Save(*this, clearDirty);
          } else if (!atDocumentLevel) {
            // No document: nothing at document level; inside an array the position still needs
            // a value, so that the indexes stay in sequence.
            AppendNull(key);
          }
        } else if constexpr (std::is_same_v<T, TObjectId>) {
          AppendObjectId(key, v);
        } else if constexpr (std::is_same_v<T, TBSONRegex>) {
          AppendRegex(key, v.Pattern, v.Options);
        } else if constexpr (std::is_same_v<T, TCode>) {
          AppendCode(key, v.Code);
        } else if constexpr (std::is_same_v<T, TSymbol>) {
          AppendSymbol(key, v.Text);
        } else if constexpr (std::is_same_v<T, TTimestamp>) {
          AppendTimestamp(key, v);
        } else if constexpr (std::is_same_v<T, TMinKey>) {
          AppendMinKey(key);
        } else if constexpr (std::is_same_v<T, TMaxKey>) {
          AppendMaxKey(key);
        } else {
          // Empty, unsigned 64-bit and arrays handled elsewhere.
          throw unsupported();
        }
      },
      value.Value());
}

}  // namespace vod

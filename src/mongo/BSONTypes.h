#pragma once

#include <cstdint>

namespace vod {

// The element types of BSON: the byte in front of every element's key.
enum class TBSONType : std::uint8_t {
  EndOfDocument = 0x00,
  Double = 0x01,
  String = 0x02,
  Document = 0x03,
  Array = 0x04,
  Binary = 0x05,
  Undefined = 0x06,  // deprecated
  ObjectId = 0x07,
  Bool = 0x08,
  DateTime = 0x09,
  Null = 0x0A,
  Regex = 0x0B,
  DBPointer = 0x0C,  // deprecated
  Code = 0x0D,
  Symbol = 0x0E,         // deprecated
  CodeWithScope = 0x0F,  // deprecated
  Int32 = 0x10,
  Timestamp = 0x11,
  Int64 = 0x12,
  Decimal128 = 0x13,
  MaxKey = 0x7F,
  MinKey = 0xFF,
};

// Subtypes of binary values (the byte after the length).
enum TBSONSubtype : std::uint8_t {
  bsGeneric = 0x00,
  bsFunction = 0x01,
  bsOldBinary = 0x02,  // repeats the length of the bytes that follow
  bsOldUuid = 0x03,
  bsUuid = 0x04,
  bsMd5 = 0x05,
};

// Little-endian integers of BSON and of the wire protocol.
inline void PutInt32LE(char* at, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  at[0] = static_cast<char>(v & 0xFF);
  at[1] = static_cast<char>((v >> 8) & 0xFF);
  at[2] = static_cast<char>((v >> 16) & 0xFF);
  at[3] = static_cast<char>((v >> 24) & 0xFF);
}

inline std::int32_t GetInt32LE(const char* at) {
  const auto* p = reinterpret_cast<const unsigned char*>(at);
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
      (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

inline std::int64_t GetInt64LE(const char* at) {
  const auto low = static_cast<std::uint32_t>(GetInt32LE(at));
  const auto high = static_cast<std::uint32_t>(GetInt32LE(at + 4));
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}

}  // namespace vod

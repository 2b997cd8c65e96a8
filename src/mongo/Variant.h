#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The value type of documents: one tagged value standing for every kind a document can hold.
namespace vod {

class IBSONDocument;
using TDocumentRef = std::shared_ptr<IBSONDocument>;

// Kind codes. The classic codes follow the usual variant numbering (they appear in messages such
// as "Unsupported variant type 0000"); the BSON-only kinds use codes of their own from 0x0100 up.
using TVarType = std::uint16_t;
constexpr TVarType varEmpty = 0;
constexpr TVarType varNull = 1;
constexpr TVarType varInt16 = 2;
constexpr TVarType varInt32 = 3;
constexpr TVarType varSingle = 4;
constexpr TVarType varDouble = 5;
constexpr TVarType varCurrency = 6;
constexpr TVarType varDate = 7;
constexpr TVarType varText = 8;
constexpr TVarType varDispatch = 9;
constexpr TVarType varError = 10;
constexpr TVarType varBoolean = 11;
constexpr TVarType varVariant = 12;
constexpr TVarType varUnknown = 13;  // an object: here always a document (or none)
constexpr TVarType varDecimal = 14;
constexpr TVarType varInt8 = 16;
constexpr TVarType varUInt8 = 17;
constexpr TVarType varUInt16 = 18;
constexpr TVarType varUInt32 = 19;
constexpr TVarType varInt64 = 20;
constexpr TVarType varUInt64 = 21;
constexpr TVarType varObjectId = 0x0101;
constexpr TVarType varRegex = 0x0102;
constexpr TVarType varCode = 0x0103;
constexpr TVarType varSymbol = 0x0104;
constexpr TVarType varTimestamp = 0x0105;
constexpr TVarType varMinKey = 0x0106;
constexpr TVarType varMaxKey = 0x0107;
constexpr TVarType varBinary = 0x0108;  // binary data of a subtype other than 0
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;
constexpr TVarType varByRef = 0x4000;

struct TNull {
  bool operator==(const TNull&) const = default;
};

// A point in time, held as milliseconds since 1970-01-01 (no time zone) so that BSON datetimes
// stay exact. Days() and FromDays() convert to and from the day count since 1899-12-30 (the
// fraction is the time of day) where calculations need that form.
struct TDateValue {
  std::int64_t Milliseconds = 0;

  // Rounds to the nearest millisecond.
  static TDateValue FromDays(double days);
  double Days() const;
  // Raises EConvertError "Invalid argument to date encode" for an impossible date or time.
  static TDateValue FromParts(int year, int month, int day, int hour = 0, int minute = 0,
                              int second = 0, int millisecond = 0);
  void ToParts(int& year, int& month, int& day, int& hour, int& minute, int& second,
               int& millisecond) const;
  // "yyyy-mm-ddThh:nn:ss.zzz".
  std::string IsoText() const;
  bool operator==(const TDateValue&) const = default;
};

struct TObjectId {
  std::array<std::uint8_t, 12> Bytes{};
  std::string Hex() const;  // 24 lowercase hex digits
  // "ObjectID(\"" + Hex() + "\")": the text form documents show.
  std::string Text() const;
  bool operator==(const TObjectId&) const = default;
};

struct TBSONRegex {
  std::string Pattern;
  std::string Options;
  bool operator==(const TBSONRegex&) const = default;
};

struct TCode {
  std::string Code;
  bool operator==(const TCode&) const = default;
};

struct TSymbol {
  std::string Text;
  bool operator==(const TSymbol&) const = default;
};

// BSON timestamp: seconds and an ordinal within the second.
struct TTimestamp {
  std::uint32_t Time = 0;
  std::uint32_t Increment = 0;
  // Time in the high 32 bits, the increment in the low ones (the 64-bit value as stored).
  std::int64_t AsInt64() const;
  bool operator==(const TTimestamp&) const = default;
};

struct TMinKey {
  bool operator==(const TMinKey&) const = default;
};
struct TMaxKey {
  bool operator==(const TMaxKey&) const = default;
};

// Binary data. Subtype 0 is the plain byte array (the "array of unsigned bytes" kind).
struct TBinary {
  std::uint8_t Subtype = 0;
  std::string Data;
  bool operator==(const TBinary&) const = default;
};

struct TVarArray;

// Owns an array and copies it deeply, so arrays behave as values.
class TArrayBox {
 public:
  TArrayBox();
  explicit TArrayBox(TVarArray array);
  TArrayBox(const TArrayBox& other);
  TArrayBox(TArrayBox&& other) noexcept;
  TArrayBox& operator=(const TArrayBox& other);
  TArrayBox& operator=(TArrayBox&& other) noexcept;
  ~TArrayBox();
  TVarArray& operator*() const { return *ptr_; }
  TVarArray* operator->() const { return ptr_.get(); }
  bool operator==(const TArrayBox& other) const;

 private:
  std::unique_ptr<TVarArray> ptr_;
};

class TVariant {
 public:
  using Storage =
      std::variant<std::monostate, TNull, std::int8_t, std::uint8_t, std::int16_t, std::uint16_t,
                   std::int32_t, std::uint32_t, std::int64_t, std::uint64_t, float, double, bool,
                   TDateValue, std::string, TBinary, TArrayBox, TDocumentRef, TObjectId, TBSONRegex,
                   TCode, TSymbol, TTimestamp, TMinKey, TMaxKey>;

  TVariant() = default;
  TVariant(TNull v) : value_(v) {}
  TVariant(std::int8_t v) : value_(v) {}
  TVariant(std::uint8_t v) : value_(v) {}
  TVariant(std::int16_t v) : value_(v) {}
  TVariant(std::uint16_t v) : value_(v) {}
  TVariant(std::int32_t v) : value_(v) {}
  TVariant(std::uint32_t v) : value_(v) {}
  TVariant(long v) : value_(static_cast<std::int64_t>(v)) {}
  TVariant(long long v) : value_(static_cast<std::int64_t>(v)) {}
  TVariant(unsigned long v) : value_(static_cast<std::uint64_t>(v)) {}
  TVariant(unsigned long long v) : value_(static_cast<std::uint64_t>(v)) {}
  TVariant(float v) : value_(v) {}
  TVariant(double v) : value_(v) {}
  TVariant(bool v) : value_(v) {}
  TVariant(TDateValue v) : value_(v) {}
  TVariant(std::string v) : value_(std::move(v)) {}
  TVariant(std::string_view v) : value_(std::string(v)) {}
  TVariant(const char* v) : value_(std::string(v)) {}
  TVariant(TBinary v) : value_(std::move(v)) {}
  TVariant(TVarArray v);
  TVariant(TDocumentRef v) : value_(std::move(v)) {}
  TVariant(TObjectId v) : value_(v) {}
  TVariant(TBSONRegex v) : value_(std::move(v)) {}
  TVariant(TCode v) : value_(std::move(v)) {}
  TVariant(TSymbol v) : value_(std::move(v)) {}
  TVariant(TTimestamp v) : value_(v) {}
  TVariant(TMinKey v) : value_(v) {}
  TVariant(TMaxKey v) : value_(v) {}
  // A document value held by a derived pointer.
  template <class Doc>
  TVariant(std::shared_ptr<Doc> doc) : value_(TDocumentRef(std::move(doc))) {}

  static TVariant Null() { return TVariant(TNull{}); }

  // The kind code; arrays carry varArray with their element kind, a subtype-0 binary is
  // varArray | varUInt8.
  TVarType VarType() const;
  bool IsEmpty() const { return value_.index() == 0; }
  bool IsNull() const { return std::holds_alternative<TNull>(value_); }
  bool IsArray() const { return std::holds_alternative<TArrayBox>(value_); }
  bool IsDocument() const { return std::holds_alternative<TDocumentRef>(value_); }
  bool IsText() const { return std::holds_alternative<std::string>(value_); }
  // Any integer kind, single or double.
  bool IsNumeric() const;
  bool IsInteger() const;

  template <class T>
  bool Is() const {
    return std::holds_alternative<T>(value_);
  }
  template <class T>
  const T& Get() const {
    return std::get<T>(value_);
  }
  template <class T>
  T& Get() {
    return std::get<T>(value_);
  }
  template <class T>
  const T* GetIf() const {
    return std::get_if<T>(&value_);
  }
  template <class T>
  T* GetIf() {
    return std::get_if<T>(&value_);
  }

  const TVarArray* Array() const;
  TVarArray* Array();
  // The document of a document value (null for none or another kind).
  IBSONDocument* Document() const;
  const std::string& Text() const { return std::get<std::string>(value_); }

  // Numeric value of a numeric or boolean value (dates give their day count); false otherwise.
  bool TryDouble(double& out) const;
  // Exact integer value of an integer or boolean value (a double only when it holds an integer);
  // false otherwise.
  bool TryInt64(std::int64_t& out) const;
  // The value as text the way messages show it: Null and Empty give "", numbers decimal, booleans
  // "True"/"False", dates "yyyy-mm-dd hh:nn:ss.zzz", ObjectIds, code and regular expressions in
  // their text forms.
  std::string ToText() const;

  const Storage& Value() const { return value_; }
  Storage& Value() { return value_; }
  bool operator==(const TVariant& other) const { return value_ == other.value_; }

 private:
  Storage value_;
};

// A one-dimensional array with bounds 0..n-1. ElementType is the common kind of its values, or
// varVariant when they differ (or the array is empty).
struct TVarArray {
  TVarType ElementType = varVariant;
  std::vector<TVariant> Items;
  bool operator==(const TVarArray&) const = default;
};

// Four uppercase hex digits of a kind code ("000C").
std::string VarTypeHex(TVarType type);
// Formats a double in the shortest general form with at most 15 significant digits, "." as the
// decimal separator and an upper-case E without "+" or leading zeros in the exponent
// (0.1, 1.5, 1E20, 1E-5).
std::string FormatDouble(double value);

}  // namespace vod

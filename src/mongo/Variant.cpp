/*
 * Implements the value kinds of documents: date conversions between milliseconds, calendar parts
 * and day counts, the text forms of ObjectIds and timestamps, the deep-copying array box, and the
 * queries of TVariant. Each TVariant query runs std::visit over the stored alternative and picks
 * its branch by type at compile time. An alternative added to Storage without a branch of its own
 * falls into each visitor's last case: varMaxKey in VarType, false in the Try methods, the
 * document error in ToText. VarTypeHex and FormatDouble make the text that ToText and its error
 * messages use.
 */
#include "mongo/Variant.h"

#include <cmath>
#include <cstdio>
#include <type_traits>

#include "app/base/DateTime.h"
#include "app/base/Exception.h"
#include "app/base/TextUtils.h"
#include "mongo/BSONDocument.h"

namespace vod {
// Days() is the inverse, so a round trip starting from a day count keeps the value only to the
// millisecond.
TDateValue TDateValue::FromDays(double days) {
  return TDateValue{DateTimeToUnixMs(days)};
}

double TDateValue::Days() const {
  return UnixMsToDateTime(Milliseconds);
}

// The parts are checked before any conversion, so a rejected combination raises EConvertError and
// no TDateValue is built.
TDateValue TDateValue::FromParts(int year, int month, int day, int hour, int minute, int second,
                                 int millisecond) {
  const TDateTimeParts parts{year, month, day, hour, minute, second, millisecond};
  if (!IsValidDateTimeParts(parts)) throw EConvertError("Invalid argument to date encode");
  return TDateValue{PartsToUnixMs(parts)};
}

void TDateValue::ToParts(int& year, int& month, int& day, int& hour, int& minute, int& second,
                         int& millisecond) const {
  const TDateTimeParts parts = UnixMsToParts(Milliseconds);
  year = parts.year;
  month = parts.month;
  day = parts.day;
  hour = parts.hour;
  minute = parts.minute;
  second = parts.second;
  millisecond = parts.millisecond;
}

std::string TDateValue::IsoText() const {
  std::string text = FormatIsoUtc(UnixMsToParts(Milliseconds));
  text.pop_back();  // no "Z"
  return text;
}

std::string TObjectId::Hex() const {
  return HexText(std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()),
                 false);
}

std::string TObjectId::Text() const {
  return "ObjectID(\"" + Hex() + "\")";
}

// The high half is shifted as a 64-bit unsigned value, because shifting a 32-bit value by 32 is
// undefined. Time 1 and Increment 2 give 0x100000002 = 4294967298. A Time of 2^31 or more comes
// out negative.
std::int64_t TTimestamp::AsInt64() const {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(Time) << 32) | Increment);
}

// The default box holds an empty array rather than null, so a newly made box can be dereferenced.
TArrayBox::TArrayBox() : ptr_(std::make_unique<TVarArray>()) {}
TArrayBox::TArrayBox(TVarArray array) : ptr_(std::make_unique<TVarArray>(std::move(array))) {}
// Copies allocate a new array, so a change to one TVariant's array never shows in another's.
TArrayBox::TArrayBox(const TArrayBox& other) : ptr_(std::make_unique<TVarArray>(*other.ptr_)) {}
// The move leaves other's pointer null, so the moved-from box holds no array.
TArrayBox::TArrayBox(TArrayBox&& other) noexcept : ptr_(std::move(other.ptr_)) {}
TArrayBox& TArrayBox::operator=(const TArrayBox& other) {
  if (this != &other) ptr_ = std::make_unique<TVarArray>(*other.ptr_);
  return *this;
}
TArrayBox& TArrayBox::operator=(TArrayBox&& other) noexcept {
  ptr_ = std::move(other.ptr_);
  return *this;
}
TArrayBox::~TArrayBox() = default;
bool TArrayBox::operator==(const TArrayBox& other) const {
  // Boxes emptied by a move compare equal only to each other; otherwise the arrays are compared by
  // element kind and items.
  if (!ptr_ || !other.ptr_) return ptr_ == other.ptr_;
  return *ptr_ == *other.ptr_;
}

TVariant::TVariant(TVarArray v) : value_(TArrayBox(std::move(v))) {}

// A subtype-0 binary reports as a byte array, varArray | varUInt8 = 0x2011, and other subtypes
// report as varBinary. An array reports varArray with its ElementType, so an int32 array gives
// 0x2003 and an empty or mixed one gives 0x200C. A document gives varUnknown, and the last branch
// is reached only by TMaxKey.
TVarType TVariant::VarType() const {
  return std::visit(
      [](const auto& v) -> TVarType {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          return varEmpty;
        else if constexpr (std::is_same_v<T, TNull>)
          return varNull;
        else if constexpr (std::is_same_v<T, std::int8_t>)
          return varInt8;
        else if constexpr (std::is_same_v<T, std::uint8_t>)
          return varUInt8;
        else if constexpr (std::is_same_v<T, std::int16_t>)
          return varInt16;
        else if constexpr (std::is_same_v<T, std::uint16_t>)
          return varUInt16;
        else if constexpr (std::is_same_v<T, std::int32_t>)
          return varInt32;
        else if constexpr (std::is_same_v<T, std::uint32_t>)
          return varUInt32;
        else if constexpr (std::is_same_v<T, std::int64_t>)
          return varInt64;
        else if constexpr (std::is_same_v<T, std::uint64_t>)
          return varUInt64;
        else if constexpr (std::is_same_v<T, float>)
          return varSingle;
        else if constexpr (std::is_same_v<T, double>)
          return varDouble;
        else if constexpr (std::is_same_v<T, bool>)
          return varBoolean;
        else if constexpr (std::is_same_v<T, TDateValue>)
          return varDate;
        else if constexpr (std::is_same_v<T, std::string>)
          return varText;
        else if constexpr (std::is_same_v<T, TBinary>)
          return v.Subtype == 0 ? static_cast<TVarType>(varArray | varUInt8) : varBinary;
        else if constexpr (std::is_same_v<T, TArrayBox>)
          return static_cast<TVarType>(varArray | v->ElementType);
        else if constexpr (std::is_same_v<T, TDocumentRef>)
          return varUnknown;
        else if constexpr (std::is_same_v<T, TObjectId>)
          return varObjectId;
        else if constexpr (std::is_same_v<T, TBSONRegex>)
          return varRegex;
        else if constexpr (std::is_same_v<T, TCode>)
          return varCode;
        else if constexpr (std::is_same_v<T, TSymbol>)
          return varSymbol;
        else if constexpr (std::is_same_v<T, TTimestamp>)
          return varTimestamp;
        else if constexpr (std::is_same_v<T, TMinKey>)
          return varMinKey;
        else
          return varMaxKey;
      },
      value_);
}

// Only the eight integer kinds count; booleans and floating kinds do not, although TryInt64
// accepts booleans and whole doubles.
bool TVariant::IsInteger() const {
  switch (VarType()) {
    case varInt8:
    case varUInt8:
    case varInt16:
    case varUInt16:
    case varInt32:
    case varUInt32:
    case varInt64:
    case varUInt64:
      return true;
    default:
      return false;
  }
}

bool TVariant::IsNumeric() const {
  return IsInteger() || Is<double>() || Is<float>();
}

// The result points into the boxed array and is valid while this variant holds it. It is null for
// every other kind, including a subtype-0 binary that VarType reports as an array.
const TVarArray* TVariant::Array() const {
  const auto* box = std::get_if<TArrayBox>(&value_);
  return box ? &**box : nullptr;
}

TVarArray* TVariant::Array() {
  auto* box = std::get_if<TArrayBox>(&value_);
  return box ? &**box : nullptr;
}

// Null both for a kind other than a document and for a document value holding an empty pointer.
IBSONDocument* TVariant::Document() const {
  const auto* doc = std::get_if<TDocumentRef>(&value_);
  return doc ? doc->get() : nullptr;
}

bool TVariant::TryInt64(std::int64_t& out) const {
  return std::visit(
      [&out](const auto& v) -> bool {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
          out = v ? 1 : 0;
          return true;
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
          // Only uint64 can exceed the int64 range; values above INT64_MAX fail instead of
          // wrapping to negative numbers.
          if (v > static_cast<std::uint64_t>(INT64_MAX)) return false;
          out = static_cast<std::int64_t>(v);
          return true;
        } else if constexpr (std::is_integral_v<T>) {
          out = static_cast<std::int64_t>(v);
          return true;
        } else if constexpr (std::is_floating_point_v<T>) {
          const double d = static_cast<double>(v);
          // Only finite whole numbers under 9.2e18 in magnitude pass, which keeps the cast inside
          // the int64 range. So 3.0 gives 3, while 2.5, NaN and 1e19 give false.
          if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= 9.2e18) return false;
          out = static_cast<std::int64_t>(d);
          return true;
        } else {
          // Dates, text and all other non-numeric kinds fail here, whereas TryDouble accepts
          // dates.
          return false;
        }
      },
      value_);
}

// There is no range check: integers above 2^53 lose precision in the double, and a date gives its
// day count through Days().
bool TVariant::TryDouble(double& out) const {
  return std::visit(
      [&out](const auto& v) -> bool {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
          out = v ? 1.0 : 0.0;
          return true;
        } else if constexpr (std::is_arithmetic_v<T>) {
          out = static_cast<double>(v);
          return true;
        } else if constexpr (std::is_same_v<T, TDateValue>) {
          out = v.Days();
          return true;
        } else {
          return false;
        }
      },
      value_);
}

std::string TVariant::ToText() const {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, TNull>) {
          return "";
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? "True" : "False";
        } else if constexpr (std::is_integral_v<T>) {
          return std::to_string(v);
        } else if constexpr (std::is_floating_point_v<T>) {
          return FormatDouble(static_cast<double>(v));
        } else if constexpr (std::is_same_v<T, TDateValue>) {
          std::string text = v.IsoText();
          // Index 10 is the 'T' between date and time in IsoText's form; it becomes a space.
          text[10] = ' ';
          return text;
        } else if constexpr (std::is_same_v<T, std::string>) {
          return v;
        } else if constexpr (std::is_same_v<T, TBinary>) {
          // Binary data comes back as its raw bytes, not as hex.
          return v.Data;
        } else if constexpr (std::is_same_v<T, TObjectId>) {
          return v.Text();
        } else if constexpr (std::is_same_v<T, TBSONRegex>) {
          // Regular expressions and code are prefixed with their markers, but a symbol gives its
          // bare text, so it reads the same as a string.
          return std::string(kRegexMarker) + "/" + v.Pattern + "/" + v.Options;
        } else if constexpr (std::is_same_v<T, TCode>) {
          return std::string(kCodeMarker) + v.Code;
        } else if constexpr (std::is_same_v<T, TSymbol>) {
          return v.Text;
        } else if constexpr (std::is_same_v<T, TTimestamp>) {
          return std::to_string(v.AsInt64());
        } else if constexpr (std::is_same_v<T, TMinKey>) {
          return "MinKey";
        } else if constexpr (std::is_same_v<T, TMaxKey>) {
          return "MaxKey";
        } else if constexpr (std::is_same_v<T, TArrayBox>) {
          // Arrays cannot become text; the message names the array's code, for example 2003 for an
          // int32 array.
          throw EConvertError("Could not convert variant of type (" +
                              VarTypeHex(static_cast<TVarType>(varArray | v->ElementType)) +
                              ") into type (String)");
        } else {
          // The only kind left here is a document, whose code varUnknown is 000D.
          throw EConvertError("Could not convert variant of type (000D) into type (String)");
        }
      },
      value_);
}

// TVarType is 16 bits, so four digits plus the terminator fit the buffer; 0x2003 gives "2003".
std::string VarTypeHex(TVarType type) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(type));
  return buffer;
}

std::string FormatDouble(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char buffer[64];
  // %.15G switches to exponent form for large or small values, for example 1E+20 or 1E-05. The
  // code that follows rewrites only that exponent.
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  std::string text = buffer;
  const std::size_t e = text.find('E');
  if (e == std::string::npos) return text;
  std::string mantissa = text.substr(0, e);
  std::string exponent = text.substr(e + 1);
  bool negative = false;
  // The sign is removed, and only a minus is written back.
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
    negative = exponent[0] == '-';
    exponent.erase(0, 1);
  }
  while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
  return mantissa + "E" + (negative ? "-" : "") + exponent;
}

}  // namespace vod

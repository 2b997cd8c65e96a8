#include "mongo/Variant.h"

#include <cmath>
#include <cstdio>
#include <type_traits>

#include "app/Exception.h"
#include "mongo/BSONDocument.h"

namespace vod {
namespace {

constexpr std::int64_t kMsPerDay = 86400000;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
}

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

TDateValue TDateValue::FromDays(double days) {
  return TDateValue{
      static_cast<std::int64_t>(std::llround((days - UnixEpochDays) * MillisecondsPerDay))};
}

double TDateValue::Days() const {
  // Whole days and the remainder separately, so that large values keep their precision.
  const std::int64_t whole = FloorDiv(Milliseconds, kMsPerDay);
  const std::int64_t rest = Milliseconds - whole * kMsPerDay;
  return static_cast<double>(whole) + UnixEpochDays +
         static_cast<double>(rest) / MillisecondsPerDay;
}

TDateValue TDateValue::FromParts(int year, int month, int day, int hour, int minute, int second,
                                 int millisecond) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59 || millisecond < 0 || millisecond > 999)
    throw EConvertError("Invalid argument to date encode");
  const std::int64_t days =
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  return TDateValue{days * kMsPerDay + ((hour * 60 + minute) * 60 + second) * 1000LL + millisecond};
}

void TDateValue::ToParts(int& year, int& month, int& day, int& hour, int& minute, int& second,
                         int& millisecond) const {
  const std::int64_t days = FloorDiv(Milliseconds, kMsPerDay);
  std::int64_t rest = Milliseconds - days * kMsPerDay;
  std::int64_t y = 0;
  unsigned m = 0;
  unsigned d = 0;
  CivilFromDays(days, y, m, d);
  year = static_cast<int>(y);
  month = static_cast<int>(m);
  day = static_cast<int>(d);
  millisecond = static_cast<int>(rest % 1000);
  rest /= 1000;
  second = static_cast<int>(rest % 60);
  rest /= 60;
  minute = static_cast<int>(rest % 60);
  hour = static_cast<int>(rest / 60);
}

std::string TDateValue::IsoText() const {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  ToParts(y, mo, d, h, mi, s, ms);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", y, mo, d, h, mi, s,
                ms);
  return buffer;
}

std::string TObjectId::Hex() const {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(24);
  for (std::uint8_t b : Bytes) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

std::string TObjectId::Text() const {
  return "ObjectID(\"" + Hex() + "\")";
}

std::int64_t TTimestamp::AsInt64() const {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(Time) << 32) | Increment);
}

TArrayBox::TArrayBox() : ptr_(std::make_unique<TVarArray>()) {}
TArrayBox::TArrayBox(TVarArray array) : ptr_(std::make_unique<TVarArray>(std::move(array))) {}
TArrayBox::TArrayBox(const TArrayBox& other) : ptr_(std::make_unique<TVarArray>(*other.ptr_)) {}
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
  if (!ptr_ || !other.ptr_) return ptr_ == other.ptr_;
  return *ptr_ == *other.ptr_;
}

TVariant::TVariant(TVarArray v) : value_(TArrayBox(std::move(v))) {}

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

const TVarArray* TVariant::Array() const {
  const auto* box = std::get_if<TArrayBox>(&value_);
  return box ? &**box : nullptr;
}

TVarArray* TVariant::Array() {
  auto* box = std::get_if<TArrayBox>(&value_);
  return box ? &**box : nullptr;
}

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
          if (v > static_cast<std::uint64_t>(INT64_MAX)) return false;
          out = static_cast<std::int64_t>(v);
          return true;
        } else if constexpr (std::is_integral_v<T>) {
          out = static_cast<std::int64_t>(v);
          return true;
        } else if constexpr (std::is_floating_point_v<T>) {
          const double d = static_cast<double>(v);
          if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= 9.2e18) return false;
          out = static_cast<std::int64_t>(d);
          return true;
        } else {
          return false;
        }
      },
      value_);
}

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
          text[10] = ' ';
          return text;
        } else if constexpr (std::is_same_v<T, std::string>) {
          return v;
        } else if constexpr (std::is_same_v<T, TBinary>) {
          return v.Data;
        } else if constexpr (std::is_same_v<T, TObjectId>) {
          return v.Text();
        } else if constexpr (std::is_same_v<T, TBSONRegex>) {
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
          throw EConvertError("Could not convert variant of type (" +
                              VarTypeHex(static_cast<TVarType>(varArray | v->ElementType)) +
                              ") into type (String)");
        } else {
          throw EConvertError("Could not convert variant of type (000D) into type (String)");
        }
      },
      value_);
}

std::string VarTypeHex(TVarType type) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(type));
  return buffer;
}

std::string FormatDouble(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  std::string text = buffer;
  const std::size_t e = text.find('E');
  if (e == std::string::npos) return text;
  std::string mantissa = text.substr(0, e);
  std::string exponent = text.substr(e + 1);
  bool negative = false;
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
    negative = exponent[0] == '-';
    exponent.erase(0, 1);
  }
  while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
  return mantissa + "E" + (negative ? "-" : "") + exponent;
}

}  // namespace vod

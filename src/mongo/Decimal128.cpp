#include "mongo/Decimal128.h"

#include <string>

namespace vod {
namespace {

__extension__ using TUInt128 = unsigned __int128;

constexpr int kMaxDigits = 34;
constexpr int kExponentBias = 6176;
constexpr int kMinExponent = -6176;
constexpr int kMaxExponent = 6111;
constexpr std::uint64_t kSignBit = 0x8000000000000000ULL;

bool EqualsNoCase(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((text[i] | 0x20) != word[i]) return false;
  return true;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool ParseDecimal128(std::string_view text, TDecimal128& value) {
  value = TDecimal128();
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  const std::uint64_t sign = negative ? kSignBit : 0;
  if (EqualsNoCase(text, "nan")) {
    value.High = 0x7C00000000000000ULL;
    return true;
  }
  if (EqualsNoCase(text, "infinity") || EqualsNoCase(text, "inf")) {
    value.High = sign | 0x7800000000000000ULL;
    return true;
  }
  // The significant digits (leading zeros dropped) and the exponent of the last one.
  // A work buffer that keeps its capacity from value to value.
  static thread_local std::string digits;
  digits.clear();
  long long exponent = 0;
  std::size_t i = 0;
  bool anyDigit = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      if (point) return false;
      point = true;
      continue;
    }
    if (!IsDigit(c)) break;
    anyDigit = true;
    if (point) --exponent;
    if (c == '0' && digits.empty()) continue;
    digits += c;
  }
  if (!anyDigit) return false;
  if (i < text.size()) {
    if (text[i] != 'e' && text[i] != 'E') return false;
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    if (i >= text.size()) return false;
    long long written = 0;
    for (; i < text.size(); ++i) {
      if (!IsDigit(text[i])) return false;
      if (written < 100000000) written = written * 10 + (text[i] - '0');
    }
    exponent += negativeExponent ? -written : written;
  }
  if (digits.empty()) {
    // Zero keeps its exponent, within the range.
    if (exponent < kMinExponent) exponent = kMinExponent;
    if (exponent > kMaxExponent) exponent = kMaxExponent;
  } else {
    // Trailing zeros may go into the exponent when there are too many digits or the exponent is
    // too small; leading zeros may be added when the exponent is too large.
    while (digits.size() > static_cast<std::size_t>(kMaxDigits) && digits.back() == '0') {
      digits.pop_back();
      ++exponent;
    }
    while (exponent < kMinExponent && digits.size() > 1 && digits.back() == '0') {
      digits.pop_back();
      ++exponent;
    }
    while (exponent > kMaxExponent && digits.size() < static_cast<std::size_t>(kMaxDigits)) {
      digits += '0';
      --exponent;
    }
    if (digits.size() > static_cast<std::size_t>(kMaxDigits) || exponent < kMinExponent ||
        exponent > kMaxExponent)
      return false;
  }
  TUInt128 coefficient = 0;
  for (const char c : digits) coefficient = coefficient * 10 + static_cast<unsigned>(c - '0');
  const auto biased = static_cast<std::uint64_t>(exponent + kExponentBias);
  value.Low = static_cast<std::uint64_t>(coefficient);
  value.High = sign | (biased << 49) | static_cast<std::uint64_t>(coefficient >> 64);
  return true;
}

}  // namespace vod

#include "mongo/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace vod {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Digits that start with a zero followed by another digit ("06897"): a code such as a postal
// code or an account number, whose leading zeros a number would lose.
bool HasLeadingZero(std::string_view digits) {
  return digits.size() > 1 && digits[0] == '0' && IsDigit(digits[1]);
}

// The significant digits of a decimal number text (no leading or trailing zeros) into digits,
// and the power of ten of the place before the first of them: the number is
// 0.<digits> x 10^point. An empty digits means zero.
void Normalize(std::string_view text, std::string& digits, long long& point) {
  digits.clear();
  point = 0;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool afterPoint = false;
  long long integerDigits = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      afterPoint = true;
      continue;
    }
    if (!IsDigit(c)) break;
    if (!afterPoint) ++integerDigits;
    if (c == '0' && digits.empty()) {
      --integerDigits;  // a leading zero moves the first significant digit one place down
      continue;
    }
    digits += c;
  }
  long long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    for (; i < text.size() && IsDigit(text[i]); ++i)
      if (exponent < 100000000) exponent = exponent * 10 + (text[i] - '0');
    if (negative) exponent = -exponent;
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  point = integerDigits + exponent;
}

}  // namespace

bool ParseWholeNumber(std::string_view v, std::int64_t& out) {
  std::size_t i = 0;
  bool negative = false;
  if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
    negative = v[0] == '-';
    i = 1;
  }
  if (i == v.size() || HasLeadingZero(v.substr(i))) return false;
  for (std::size_t j = i; j < v.size(); ++j)
    if (!IsDigit(v[j])) return false;
  std::uint64_t magnitude = 0;
  const auto [ptr, ec] = std::from_chars(v.data() + i, v.data() + v.size(), magnitude);
  if (ec != std::errc() || ptr != v.data() + v.size()) return false;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (magnitude > kMax + 1) return false;
    out = static_cast<std::int64_t>(0 - magnitude);
  } else {
    if (magnitude > kMax) return false;
    out = static_cast<std::int64_t>(magnitude);
  }
  return true;
}

bool ParseDecimalNumber(std::string_view v, double& out) {
  std::size_t i = 0;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
  if (HasLeadingZero(v.substr(i))) return false;
  std::size_t digits = 0;
  while (i < v.size() && IsDigit(v[i])) ++i, ++digits;
  if (i < v.size() && v[i] == '.') {
    ++i;
    while (i < v.size() && IsDigit(v[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
    ++i;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < v.size() && IsDigit(v[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  if (i != v.size()) return false;
  std::string_view number = v;
  if (number[0] == '+') number.remove_prefix(1);
  const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), out);
  return ec == std::errc() && ptr == number.data() + number.size() && std::isfinite(out);
}

bool DoubleHoldsDecimal(std::string_view text, double value) {
  // Work buffers that keep their capacity from value to value.
  static thread_local std::string written, held;
  long long writtenPoint = 0, heldPoint = 0;
  Normalize(text, written, writtenPoint);
  // Up to 15 significant digits always come back from the nearest double of a normal number.
  if (written.size() <= 15 &&
      (value == 0 || std::fabs(value) >= std::numeric_limits<double>::min()))
    return true;
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return false;
  Normalize(std::string_view(buffer, static_cast<std::size_t>(end - buffer)), held, heldPoint);
  return written == held && (written.empty() || writtenPoint == heldPoint);
}

}  // namespace vod

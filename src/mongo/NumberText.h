#pragma once

#include <cstdint>
#include <string_view>

// Decimal number texts read without locale and without allocating.
namespace vod {

// A whole number: an optional sign and decimal digits without leading zeros, nothing else,
// within 64 bits.
bool ParseWholeNumber(std::string_view text, std::int64_t& value);
// A decimal floating-point number with "." as separator: sign, digits without leading zeros
// with an optional fraction (or a fraction alone), an optional exponent; nothing else. Values
// beyond the double range are not numbers.
bool ParseDecimalNumber(std::string_view text, double& value);
// Whether the nearest double of the decimal number text (digits, an optional point and
// exponent) shows the same number again: false when text has more significant digits than a
// double holds (0.1 and 1.500 are held; 9007199254740993 is not).
bool DoubleHoldsDecimal(std::string_view text, double value);

}  // namespace vod

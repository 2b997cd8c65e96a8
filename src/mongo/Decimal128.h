#pragma once

#include <cstdint>
#include <string_view>

namespace vod {

// A BSON decimal128 value: an IEEE 754-2008 128-bit decimal with a binary integer significand,
// as two 64-bit halves (written low half first, each little-endian).
struct TDecimal128 {
  std::uint64_t Low = 0;
  std::uint64_t High = 0;
};

// Reads a decimal text, [sign] digits [. digits] [e|E [sign] digits], or NaN, Infinity, inf with
// an optional sign (any case), into the decimal128 of exactly that value, keeping its digits as
// written (1.50 stays 150 x 10^-2). False when the text is no such number or its value has no
// exact decimal128 form: more than 34 significant digits, or an exponent beyond the range.
bool ParseDecimal128(std::string_view text, TDecimal128& value);

}  // namespace vod

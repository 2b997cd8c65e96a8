/*
 * Checks conversion between calendar parts and day counts whose zero is 1899-12-30 midnight. It
 * also checks round trips through Unix milliseconds, ISO formatting, and which parts encoding
 * refuses with EConvertError.
 */
#include <gtest/gtest.h>

#include "app/base/DateTime.h"
#include "app/base/Exception.h"

namespace vod {
namespace {

// Example: 1900-01-01 lies two days after the zero, so it encodes to 2.0; noon adds 0.5, giving
// 44319.5 for 2021-05-03 12:00.
TEST(DateTimeTest, DayCountsMatchTheClassicEpoch) {
  struct Case {
    TDateTimeParts parts;
    double days;
  };
  const Case cases[] = {
      {{1899, 12, 30, 0, 0, 0, 0}, 0.0},   {{1900, 1, 1, 0, 0, 0, 0}, 2.0},
      {{1970, 1, 1, 0, 0, 0, 0}, 25569.0}, {{2021, 5, 3, 12, 0, 0, 0}, 44319.5},
      {{1899, 12, 29, 6, 0, 0, 0}, -1.25},  // before the epoch the fraction counts forward
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(EncodeDateTime(c.parts), c.days) << c.days;
    const TDateTimeParts back = DecodeDateTime(c.days);
    // Decoded parts are compared as Unix milliseconds, one number per instant, not field by field.
    EXPECT_EQ(PartsToUnixMs(back), PartsToUnixMs(c.parts)) << c.days;
  }
}

TEST(DateTimeTest, MillisecondsRoundTripExactly) {
  for (std::int64_t ms : {0LL, 1LL, -1LL, 1620043230123LL, -2208988800000LL, 253402300799999LL}) {
    EXPECT_EQ(DateTimeToUnixMs(UnixMsToDateTime(ms)), ms) << ms;
    EXPECT_EQ(PartsToUnixMs(UnixMsToParts(ms)), ms) << ms;
  }
  EXPECT_EQ(FormatIsoUtc(UnixMsToParts(1620037230123LL)), "2021-05-03T10:20:30.123Z");
}

TEST(DateTimeTest, InvalidPartsAreRefused) {
  EXPECT_THROW(EncodeDateTime({2021, 0, 1, 0, 0, 0, 0}), EConvertError);
  // 2021 is not a leap year, so its February 29 is refused, while 2020's is accepted on the next
  // line.
  EXPECT_THROW(EncodeDateTime({2021, 2, 29, 0, 0, 0, 0}), EConvertError);
  EXPECT_NO_THROW(EncodeDateTime({2020, 2, 29, 0, 0, 0, 0}));
  EXPECT_THROW(EncodeDateTime({2021, 1, 1, 24, 0, 0, 0}), EConvertError);
  EXPECT_THROW(EncodeDateTime({2021, 1, 1, 0, 0, 0, 1000}), EConvertError);
}

}  // namespace
}  // namespace vod

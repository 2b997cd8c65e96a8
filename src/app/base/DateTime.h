#pragma once

#include <cstdint>
#include <string>

namespace vod {

// A date-time as a count of days since 1899-12-30 00:00 with the time of day as the fraction,
// the form the rest of the program computes with. Conversions to exact instants go through
// TDateTimeParts or Unix milliseconds.
using TDateTime = double;

struct TDateTimeParts {
  int year = 1900, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Checks the parts and raises EConvertError "Invalid argument to date encode" /
// "Invalid argument to time encode" when they cannot form a date-time.
TDateTime EncodeDateTime(const TDateTimeParts& parts);
TDateTimeParts DecodeDateTime(TDateTime value);
bool IsValidDateTimeParts(const TDateTimeParts& parts);
// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(int year, int month, int day);
// Milliseconds since 1970-01-01 00:00, taking the parts as UTC.
std::int64_t PartsToUnixMs(const TDateTimeParts& parts);
TDateTimeParts UnixMsToParts(std::int64_t ms);
std::int64_t DateTimeToUnixMs(TDateTime value);
TDateTime UnixMsToDateTime(std::int64_t ms);
// "yyyy-mm-ddThh:mi:ss.zzzZ".
std::string FormatIsoUtc(const TDateTimeParts& parts);

}  // namespace vod

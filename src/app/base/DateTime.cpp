/*
 * Converts between the day-count TDateTime, calendar parts and Unix milliseconds, with Unix
 * milliseconds as the exact middle form. Parts become milliseconds through DaysFromCivil, and
 * milliseconds are split into whole days and a non-negative remainder before they become parts or
 * a TDateTime. EncodeDateTime validates and then takes that same path, and DecodeDateTime goes
 * back through milliseconds, so a time of day is rounded to the nearest millisecond. FormatIsoUtc
 * only prints the parts and checks nothing.
 */
#include "app/base/DateTime.h"

#include <cmath>
#include <cstdio>

#include "app/base/Exception.h"

namespace vod {
namespace {

constexpr std::int64_t kMsPerDay = 86400000;
// 1899-12-30 is 25569 days before 1970-01-01.
constexpr std::int64_t kEpochOffsetDays = 25569;

bool IsLeap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Expects month in 1..12; both callers test the month first, and && stops before the table is
  // indexed.
  return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Floor division for negative instants.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // Example: FloorDiv(-1, 86400000) gives q = 0, a non-zero remainder and differing signs, so the
  // result is -1, the day before the epoch, where plain / would truncate to 0.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

std::int64_t DaysFromCivil(int year, int month, int day) {
  // Howard Hinnant's days_from_civil.
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (month + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Example: 1970-01-01 gives y = 1969, era = 4, yoe = 369, mp = 10, doy = 306, doe = 135080, and
  // 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

bool IsValidDateTimeParts(const TDateTimeParts& p) {
  return p.year >= 1 && p.year <= 9999 && p.month >= 1 && p.month <= 12 && p.day >= 1 &&
         p.day <= DaysInMonth(p.year, p.month) && p.hour >= 0 && p.hour < 24 && p.minute >= 0 &&
         p.minute < 60 && p.second >= 0 && p.second < 60 && p.millisecond >= 0 &&
         p.millisecond < 1000;
}

std::int64_t PartsToUnixMs(const TDateTimeParts& p) {
  return DaysFromCivil(p.year, p.month, p.day) * kMsPerDay +
         ((p.hour * 60LL + p.minute) * 60LL + p.second) * 1000LL + p.millisecond;
}

TDateTimeParts UnixMsToParts(std::int64_t ms) {
  const std::int64_t days = FloorDiv(ms, kMsPerDay);
  // rest is always in [0, kMsPerDay) because days is floored; ms = -1 gives days = -1 and rest =
  // 86399999, which reads back as 23:59:59.999 on the previous day.
  std::int64_t rest = ms - days * kMsPerDay;
  // Howard Hinnant's civil_from_days.
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  TDateTimeParts p;
  p.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  p.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  p.year = static_cast<int>(yoe + era * 400 + (p.month <= 2 ? 1 : 0));
  p.hour = static_cast<int>(rest / 3600000);
  rest %= 3600000;
  p.minute = static_cast<int>(rest / 60000);
  rest %= 60000;
  p.second = static_cast<int>(rest / 1000);
  p.millisecond = static_cast<int>(rest % 1000);
  return p;
}

TDateTime EncodeDateTime(const TDateTimeParts& p) {
  const bool dateOk = p.year >= 1 && p.year <= 9999 && p.month >= 1 && p.month <= 12 &&
                      p.day >= 1 && p.day <= DaysInMonth(p.year, p.month);
  // The date is checked on its own first so a bad date gets the date message; the full check after
  // it can then fail only on the time fields.
  if (!dateOk) throw EConvertError("Invalid argument to date encode");
  if (!IsValidDateTimeParts(p)) throw EConvertError("Invalid argument to time encode");
  return UnixMsToDateTime(PartsToUnixMs(p));
}

std::int64_t DateTimeToUnixMs(TDateTime value) {
  // The day count and the time of day are separate: before 1899-12-30 the fraction still counts
  // forward from midnight (so -1.25 is 1899-12-29 06:00).
  const double whole = std::trunc(value);
  const double fraction = std::fabs(value - whole);
  const auto day = static_cast<std::int64_t>(whole) - kEpochOffsetDays;
  // Example: -1.25 gives whole = -1 and fraction = 0.25, so day = -25570 and 21600000 ms (06:00)
  // is added to that day's midnight.
  return day * kMsPerDay + std::llround(fraction * static_cast<double>(kMsPerDay));
}

TDateTime UnixMsToDateTime(std::int64_t ms) {
  const std::int64_t day = FloorDiv(ms, kMsPerDay);
  const std::int64_t rest = ms - day * kMsPerDay;
  const auto whole = static_cast<double>(day + kEpochOffsetDays);
  const double fraction = static_cast<double>(rest) / static_cast<double>(kMsPerDay);
  // Mirrors the sign handling of DateTimeToUnixMs: before 1899-12-30 the fraction is subtracted,
  // so day -1 at 06:00 becomes -1.25.
  return whole >= 0 ? whole + fraction : whole - fraction;
}

TDateTimeParts DecodeDateTime(TDateTime value) {
  return UnixMsToParts(DateTimeToUnixMs(value));
}

std::string FormatIsoUtc(const TDateTimeParts& p) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", p.year, p.month,
                p.day, p.hour, p.minute, p.second, p.millisecond);
  return buffer;
}

}  // namespace vod

/*
 * Formats task times, dates and day names in the process locale through strftime and nl_langinfo,
 * filling a zeroed std::tm with only the fields each format uses.
 */
#include "tasks/TaskTexts.h"

#include <langinfo.h>

#include "tasks/Trigger.h"

namespace vod {
namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// The formats are the fixed texts of this file.
std::string Strftime(const char* format, const std::tm& parts) {
  char buffer[128];
  // strftime returns 0 when the text does not fit the 128 bytes, so an overlong result comes back
  // empty.
  const std::size_t n = std::strftime(buffer, sizeof buffer, format, &parts);
  return std::string(buffer, n);
}
#pragma GCC diagnostic pop

std::tm LocalParts(std::time_t time) {
  std::tm parts{};
  localtime_r(&time, &parts);
  return parts;
}

}  // namespace

std::string FormatTaskTime(int hour, int minute) {
  std::tm parts{};
  parts.tm_hour = hour;
  parts.tm_min = minute;
  return Strftime("%H:%M", parts);
}

std::string FormatTaskDate(const TTaskDate& date) {
  std::tm parts{};
  parts.tm_year = date.Year - 1900;
  parts.tm_mon = date.Month - 1;
  parts.tm_mday = date.Day;
  return Strftime("%x", parts);
}

std::string LongDayName(int weekday) {
  static const nl_item days[] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
  if (weekday < 0 || weekday > 6) return std::string();
  // nl_langinfo's DAY_1 is Sunday, matching the 0 = Sunday numbering; an index outside 0..6 gives
  // an empty name.
  return nl_langinfo(days[weekday]);
}

std::string FormatRunTime(std::time_t time) {
  // Times of 0 and 1 both read "Never"; other times are broken into local time by localtime_r.
  if (time <= 1) return "Never";
  return Strftime("%x %H:%M", LocalParts(time));
}

std::string FormatLongRunTime(std::time_t time) {
  if (time <= 1) return "Never";
  return Strftime("%X, %A, %d %B %Y", LocalParts(time));
}

}  // namespace vod

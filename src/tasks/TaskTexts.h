#pragma once

#include <ctime>
#include <string>

namespace vod {

struct TTaskDate;

// Times and dates of the task texts in the locale of the process: times as hours and minutes,
// dates in the short date format, day names in full (0 = Sunday).
std::string FormatTaskTime(int hour, int minute);
std::string FormatTaskDate(const TTaskDate& date);
std::string LongDayName(int weekday);
// A point in time for the task list ("Never" when time is 0): short date and time.
std::string FormatRunTime(std::time_t time);
// The properties dialog's form: long time, ", ", long date ("Never" when time is 0).
std::string FormatLongRunTime(std::time_t time);

}  // namespace vod

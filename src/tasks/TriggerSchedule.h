#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "tasks/Trigger.h"

namespace vod {

// A minute of local (wall-clock) time.
struct TLocalMinute {
  TTaskDate Date;
  int Hour = 0, Minute = 0;
  friend bool operator==(const TLocalMinute&, const TLocalMinute&) = default;
};

TLocalMinute LocalMinuteOf(std::time_t time);
// The first second of the minute in local time.
std::time_t TimeOf(const TLocalMinute& minute);
// Days since 1970-01-01 and the weekday (0 = Sunday) of a date.
long long DayNumber(const TTaskDate& date);
TTaskDate DateOfDayNumber(long long day);
int WeekdayOf(const TTaskDate& date);
int DaysInMonth(int year, int month);

// One line of a crontab's schedule: five time fields, or "@reboot".
struct TCronLine {
  std::string Minute, Hour, DayOfMonth, Month, DayOfWeek;
  bool Reboot = false;
  // "m h dom mon dow" or "@reboot".
  std::string Fields() const;
  friend bool operator==(const TCronLine&, const TCronLine&) = default;
};

// Why a trigger cannot be scheduled here (a kind the system has no equivalent for, or a schedule
// that would never run); empty when it can.
std::string ScheduleProblem(const TTrigger& trigger);
// The message that refuses a trigger kind without an equivalent here; empty for the others.
std::string UnsupportedTriggerMessage(TTriggerType type);

// The cron lines that start a trigger: every run time of the trigger matches one of them. Some
// schedules (every n days or weeks, a begin or end date, a week of the month, a single date)
// are wider in cron than the trigger; the task-run entry checks IsRunTime before it runs.
// At-logon triggers have no line (they start through the desktop's autostart).
std::vector<TCronLine> CronLinesOf(const TTrigger& trigger);
// Whether the minute matches the line's time fields, with cron's rule that a restricted day of
// month and a restricted day of week match when either does.
bool CronLineMatches(const TCronLine& line, const TLocalMinute& minute);
// Whether the trigger runs at this minute.
bool IsRunTime(const TTrigger& trigger, const TLocalMinute& minute);
// The first run time strictly after the given minute, from the cron lines narrowed by IsRunTime;
// none when the trigger has no time (startup, logon) or no run within the next eleven years.
std::optional<TLocalMinute> NextRunTime(const TTrigger& trigger, const TLocalMinute& after);

}  // namespace vod

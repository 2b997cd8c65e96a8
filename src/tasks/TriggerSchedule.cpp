/*
 * Turns task triggers into cron schedule lines and decides when a trigger runs. ScheduleProblem
 * rejects kinds cron cannot start and triggers lacking days, months or a valid time; CronLinesOf
 * writes the rest as five-field lines or "@reboot". The lines carry no year, begin or end date,
 * day or week interval or week of the month, so they can match more minutes than the trigger, and
 * IsRunTime checks a local minute against the trigger itself. NextRunTime walks forward day by
 * day, takes each day's times from the lines and keeps the first that IsRunTime accepts.
 */
#include "tasks/TriggerSchedule.h"

#include <algorithm>
#include <bitset>
#include <map>
#include <set>

#include "app/base/DateTime.h"

namespace vod {
namespace {

constexpr int MinutesPerDay = 1440;
// NextRunTime looks at most 4026 days past the day of its "after" time; without a match by then
// there is no next run.
constexpr long long SearchDays = 11 * 366;

// Values lo..hi as a cron field: "*", "a-b" for a run, "a-hi/step" for a progression that runs
// to the end, or a list.
std::string FieldOf(const std::set<int>& values, int lo, int hi) {
  // A full range, such as all seven weekdays over 0..6, becomes "*".
  if (static_cast<int>(values.size()) == hi - lo + 1) return "*";
  std::vector<int> v(values.begin(), values.end());
  if (v.size() >= 2) {
    const int step = v[1] - v[0];
    bool progression = true;
    for (std::size_t i = 1; i < v.size(); ++i) progression = progression && v[i] - v[i - 1] == step;
    // {1,2,3} gives "1-3"; minutes {0,15,30,45} give "0-59/15" because 45 + 15 passes 59; {5,10}
    // stays "5,10", since both short forms need three values.
    if (progression && step == 1 && v.size() >= 3)
      return std::to_string(v.front()) + "-" + std::to_string(v.back());
    if (progression && v.back() + step > hi && v.size() >= 3)
      return std::to_string(v.front()) + "-" + std::to_string(hi) + "/" + std::to_string(step);
  }
  std::string text;
  for (int value : v) text += (text.empty() ? "" : ",") + std::to_string(value);
  return text;
}

// Each set bit becomes bit + first: day-of-month bit 0 is day 1, weekday bit 0 is 0 (Sunday).
std::set<int> BitsOf(unsigned mask, int count, int first) {
  std::set<int> values;
  for (int bit = 0; bit < count; ++bit)
    if (mask & (1u << bit)) values.insert(bit + first);
  return values;
}

// Parses a field of our own lines (lists of numbers, ranges, steps, "*") into a bit set.
std::bitset<64> ParseField(const std::string& field, int lo, int hi) {
  std::bitset<64> bits;
  std::size_t start = 0;
  while (start <= field.size()) {
    std::size_t comma = field.find(',', start);
    if (comma == std::string::npos) comma = field.size();
    std::string item = field.substr(start, comma - start);
    int step = 1;
    const std::size_t slash = item.find('/');
    if (slash != std::string::npos) {
      // A step below 1 or one that is not a number becomes 1.
      step = std::max(1, std::atoi(item.c_str() + slash + 1));
      item.resize(slash);
    }
    int from = lo, to = hi;
    if (item != "*") {
      const std::size_t dash = item.find('-');
      from = std::atoi(item.c_str());
      to = dash == std::string::npos ? (slash == std::string::npos ? from : hi)
                                     : std::atoi(item.c_str() + dash + 1);
    }
    // The loop stops past hi and skips values below lo, so only bits lo..hi are set.
    for (int v = from; v <= to && v <= hi; v += step)
      if (v >= lo) bits.set(static_cast<std::size_t>(v));
    start = comma + 1;
  }
  return bits;
}

bool DateFieldsMatch(const TCronLine& line, const TTaskDate& date) {
  if (!ParseField(line.Month, 1, 12).test(static_cast<std::size_t>(date.Month))) return false;
  std::bitset<64> dow = ParseField(line.DayOfWeek, 0, 7);
  // Cron takes 7 as Sunday as well as 0.
  if (dow.test(7)) dow.set(0);
  const bool domMatch = ParseField(line.DayOfMonth, 1, 31).test(static_cast<std::size_t>(date.Day));
  const bool dowMatch = dow.test(static_cast<std::size_t>(WeekdayOf(date)));
  // Cron's rule: when both day fields are restricted a day matching either runs; otherwise both
  // must match, "*" matching any day. The month must match in every case.
  if (line.DayOfMonth != "*" && line.DayOfWeek != "*") return domMatch || dowMatch;
  return domMatch && dowMatch;
}

long long MinuteNumber(const TLocalMinute& m) {
  // Counts local wall-clock minutes from day 0, so every day holds exactly 1440 of them whatever
  // daylight saving does.
  return DayNumber(m.Date) * MinutesPerDay + m.Hour * 60 + m.Minute;
}

long long FloorDiv(long long a, long long b) {
  // Rounds toward minus infinity, unlike "/": FloorDiv(-1, 7) is -1 and FloorDiv(6, 7) is 0.
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The repetition of a daily trigger: step between runs and how long a day's series lasts.
void DailySeries(const TTrigger& trigger, int& step, int& window) {
  const int span = std::max(1, trigger.Details.DaysInterval) * MinutesPerDay;
  // DaysInterval 1, Interval 90, Duration 240 gives step 90 and window 240, runs at offsets 0, 90
  // and 180; Duration 0 gives window 1440 and sixteen runs.
  if (trigger.Interval > 0 && trigger.Interval < span) {
    step = trigger.Interval;
    window = trigger.Duration > 0 ? std::min(trigger.Duration, span) : span;
  } else {
    step = span;
    // An interval of a whole period or more cannot repeat inside it: step is the period, and
    // window 1 admits only offset 0, the start time.
    window = 1;
  }
}

}  // namespace

TLocalMinute LocalMinuteOf(std::time_t time) {
  std::tm parts{};
  localtime_r(&time, &parts);
  return {{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday}, parts.tm_hour, parts.tm_min};
}

std::time_t TimeOf(const TLocalMinute& minute) {
  std::tm parts{};
  parts.tm_year = minute.Date.Year - 1900;
  parts.tm_mon = minute.Date.Month - 1;
  parts.tm_mday = minute.Date.Day;
  parts.tm_hour = minute.Hour;
  parts.tm_min = minute.Minute;
  // -1 lets mktime decide whether daylight saving applies at that local time.
  parts.tm_isdst = -1;
  return std::mktime(&parts);
}

long long DayNumber(const TTaskDate& date) {
  return DaysFromCivil(date.Year, date.Month, date.Day);
}

TTaskDate DateOfDayNumber(long long day) {
  const TDateTimeParts parts = UnixMsToParts(day * 86400000LL);
  return {parts.year, parts.month, parts.day};
}

int WeekdayOf(const TTaskDate& date) {
  // C++ % keeps a negative sign, so adding 11 before the second % keeps the result in 0..6 (0 =
  // Sunday): day 0 gives 4, Thursday, and day -1 gives (-1 + 11) % 7 = 3, Wednesday.
  return static_cast<int>(((DayNumber(date) % 7) + 11) % 7);  // 1970-01-01 was a Thursday
}

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian leap rule: 2024 and 2000 give 29 days, 1900 gives 28.
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return days[(month - 1 + 12) % 12];
}

std::string TCronLine::Fields() const {
  if (Reboot) return "@reboot";
  return Minute + " " + Hour + " " + DayOfMonth + " " + Month + " " + DayOfWeek;
}

std::string UnsupportedTriggerMessage(TTriggerType type) {
  switch (type) {
    case TTriggerType::ttOnIdle:
      return "This system cannot start a task when the computer is idle. Choose another schedule.";
    case TTriggerType::ttOnConnect:
      return "This system cannot start a task on connection to a user session. Choose another "
             "schedule.";
    case TTriggerType::ttOnDisconnect:
      return "This system cannot start a task on disconnect from a user session. Choose another "
             "schedule.";
    case TTriggerType::ttOnLock:
      return "This system cannot start a task when the workstation is locked. Choose another "
             "schedule.";
    case TTriggerType::ttOnUnlock:
      return "This system cannot start a task when the workstation is unlocked. Choose another "
             "schedule.";
    case TTriggerType::ttUnknown:
      return "This system cannot start a task with this kind of schedule. Choose another "
             "schedule.";
    default:
      // Once, daily, weekly, monthly and startup triggers, and any kind not listed, get an empty
      // text.
      return std::string();
  }
}

std::string ScheduleProblem(const TTrigger& trigger) {
  const std::string unsupported = UnsupportedTriggerMessage(trigger.TriggerType);
  // Unsupported kinds are reported before any detail check. Each mask counts only its meaningful
  // bits: 7 weekdays, 31 days, 12 months, 5 weeks.
  if (!unsupported.empty()) return unsupported;
  const TTriggerDetails& d = trigger.Details;
  switch (trigger.TriggerType) {
    case TTriggerType::ttWeekly:
      if ((d.DaysOfTheWeek & 0x7f) == 0) return "Please choose at least one day of the week.";
      break;
    case TTriggerType::ttMonthlyDate:
      if ((d.Days & 0x7fffffff) == 0) return "Please choose at least one day of the month.";
      if ((d.Months & 0xfff) == 0) return "Please choose at least one month.";
      break;
    case TTriggerType::ttMonthlyDow:
      if ((d.DaysOfTheWeek & 0x7f) == 0) return "Please choose at least one day of the week.";
      if ((d.WeeksOfMonth & 0x1f) == 0 && !d.RunOnLastWeekOfMonth)
        return "Please choose the week of the month.";
      if ((d.Months & 0xfff) == 0) return "Please choose at least one month.";
      break;
    default:
      break;
  }
  // The time check applies to every kind, including those without a start time, whose hour and
  // minute default to 0.
  if (trigger.StartHour < 0 || trigger.StartHour > 23 || trigger.StartMinute < 0 ||
      trigger.StartMinute > 59)
    return "The start time of a schedule must lie between 00:00 and 23:59.";
  return std::string();
}

std::vector<TCronLine> CronLinesOf(const TTrigger& trigger) {
  const std::string minute = std::to_string(trigger.StartMinute);
  const std::string hour = std::to_string(trigger.StartHour);
  const TTriggerDetails& d = trigger.Details;
  switch (trigger.TriggerType) {
    case TTriggerType::ttOnce:
      // With no year and weekday "*", the line matches the begin date every year; IsRunTime keeps
      // only its first minute.
      return {{minute, hour, std::to_string(trigger.BeginDate.Day),
               std::to_string(trigger.BeginDate.Month), "*"}};
    case TTriggerType::ttDaily: {
      int step = 0, window = 0;
      DailySeries(trigger, step, window);
      // The times of day of one series, grouped into one line per set of hours that share the
      // same minutes.
      std::map<int, std::set<int>> minutesByHour;
      // Start 08:00 with Interval 90 and Duration 240 gives 08:00, 09:30 and 11:00, so the lines
      // become "0 8,11 * * *" and "30 9 * * *". The % MinutesPerDay wraps a series that passes
      // midnight.
      const int start = trigger.StartHour * 60 + trigger.StartMinute;
      for (int offset = 0; offset < window; offset += step) {
        const int time = (start + offset) % MinutesPerDay;
        minutesByHour[time / 60].insert(time % 60);
      }
      std::map<std::set<int>, std::set<int>> hoursByMinutes;
      for (const auto& [h, minutes] : minutesByHour) hoursByMinutes[minutes].insert(h);
      std::vector<TCronLine> lines;
      // These lines fire every day; DaysInterval is left to IsRunTime.
      for (const auto& [minutes, hours] : hoursByMinutes)
        lines.push_back({FieldOf(minutes, 0, 59), FieldOf(hours, 0, 23), "*", "*", "*"});
      return lines;
    }
    case TTriggerType::ttWeekly:
      // WeeksInterval is not in the line; IsRunTime drops the weeks in between.
      return {{minute, hour, "*", "*", FieldOf(BitsOf(d.DaysOfTheWeek, 7, 0), 0, 6)}};
    case TTriggerType::ttMonthlyDate:
      return {{minute, hour, FieldOf(BitsOf(d.Days, 31, 1), 1, 31),
               FieldOf(BitsOf(d.Months, 12, 1), 1, 12), "*"}};
    case TTriggerType::ttMonthlyDow:
      // Day of month stays "*", so the line matches the weekday in every week; IsRunTime keeps the
      // chosen weeks.
      return {{minute, hour, "*", FieldOf(BitsOf(d.Months, 12, 1), 1, 12),
               FieldOf(BitsOf(d.DaysOfTheWeek, 7, 0), 0, 6)}};
    case TTriggerType::ttAtStartup: {
      TCronLine line;
      line.Reboot = true;
      return {line};
    }
    default:
      // Other event kinds give no line, and NextRunTime then finds no run.
      return {};
  }
}

bool CronLineMatches(const TCronLine& line, const TLocalMinute& minute) {
  // "@reboot" runs at startup and never matches a given minute.
  if (line.Reboot) return false;
  return ParseField(line.Minute, 0, 59).test(static_cast<std::size_t>(minute.Minute)) &&
         ParseField(line.Hour, 0, 23).test(static_cast<std::size_t>(minute.Hour)) &&
         DateFieldsMatch(line, minute.Date);
}

bool IsRunTime(const TTrigger& trigger, const TLocalMinute& minute) {
  const long long at = MinuteNumber(minute);
  // The end date is exclusive: from its midnight on nothing runs.
  if (trigger.HasEndDate && !trigger.EndDate.Empty() &&
      at >= DayNumber(trigger.EndDate) * MinutesPerDay)
    return false;
  const long long startDay = trigger.BeginDate.Empty() ? 0 : DayNumber(trigger.BeginDate);
  const long long start = startDay * MinutesPerDay + trigger.StartHour * 60 + trigger.StartMinute;
  if (at < start) return false;
  const bool atStartTime = minute.Hour == trigger.StartHour && minute.Minute == trigger.StartMinute;
  const TTriggerDetails& d = trigger.Details;
  switch (trigger.TriggerType) {
    case TTriggerType::ttOnce:
      return at == start;
    case TTriggerType::ttDaily: {
      int step = 0, window = 0;
      DailySeries(trigger, step, window);
      // into is the offset within the current period of DaysInterval days, never negative since at
      // >= start. Begin day D 08:00, DaysInterval 2, Interval 90, Duration 240: D+2 at 09:30 gives
      // into 90, inside the window and a multiple of 90, so it runs; D+1 at 08:00 gives 1440,
      // outside the window.
      const long long into = (at - start) % (std::max(1, d.DaysInterval) * MinutesPerDay);
      return into < window && into % step == 0;
    }
    case TTriggerType::ttWeekly: {
      if (!atStartTime || !(d.DaysOfTheWeek & (1u << WeekdayOf(minute.Date)))) return false;
      // Weeks run from Sunday; the week of the begin date is the first.
      const long long firstSunday = startDay - (startDay + 4) % 7;
      // Weeks are counted in Sunday-started blocks from firstSunday, and only every
      // WeeksInterval-th runs: with 2, weeks 0, 2, 4 and so on.
      const long long week = FloorDiv(DayNumber(minute.Date) - firstSunday, 7);
      return week % std::max(1, d.WeeksInterval) == 0;
    }
    case TTriggerType::ttMonthlyDate:
      return atStartTime && (d.Days & (1u << (minute.Date.Day - 1))) &&
             (d.Months & (1u << (minute.Date.Month - 1)));
    case TTriggerType::ttMonthlyDow: {
      if (!atStartTime || !(d.Months & (1u << (minute.Date.Month - 1))) ||
          !(d.DaysOfTheWeek & (1u << WeekdayOf(minute.Date))))
        return false;
      const int day = minute.Date.Day;
      // Days 1-7 are the first week (bit 0) up to 22-28 the fourth (bit 3); days 29 to 31 are in
      // no numbered week.
      const bool inWeek = day <= 28 && (d.WeeksOfMonth & (1u << ((day - 1) / 7)));
      // The last week is the month's final seven days: in a 31-day month day 25 gives 25 + 7 > 31,
      // so the 25th can be both fourth and last.
      const bool last = ((d.WeeksOfMonth & (1u << 4)) || d.RunOnLastWeekOfMonth) &&
                        day + 7 > DaysInMonth(minute.Date.Year, minute.Date.Month);
      return inWeek || last;
    }
    default:
      return false;
  }
}

std::optional<TLocalMinute> NextRunTime(const TTrigger& trigger, const TLocalMinute& after) {
  const std::vector<TCronLine> lines = CronLinesOf(trigger);
  if (lines.empty() || lines.front().Reboot) return std::nullopt;
  long long day = DayNumber(after.Date);
  // The search starts at the later of after's day and the begin date, but its limit counts from
  // after's day.
  if (!trigger.BeginDate.Empty()) day = std::max(day, DayNumber(trigger.BeginDate));
  const long long last = DayNumber(after.Date) + SearchDays;
  const long long afterNumber = MinuteNumber(after);
  for (; day <= last; ++day) {
    if (trigger.HasEndDate && !trigger.EndDate.Empty() && day >= DayNumber(trigger.EndDate))
      return std::nullopt;
    const TTaskDate date = DateOfDayNumber(day);
    std::set<int> times;
    for (const TCronLine& line : lines) {
      if (!DateFieldsMatch(line, date)) continue;
      const std::bitset<64> hours = ParseField(line.Hour, 0, 23);
      const std::bitset<64> minutes = ParseField(line.Minute, 0, 59);
      // Hours missing from the hour field skip the minute loop; the set gathers every matching
      // line's times in ascending order.
      for (int h = 0; h < 24; ++h)
        for (int m = 0; m < 60 && hours.test(static_cast<std::size_t>(h)); ++m)
          if (minutes.test(static_cast<std::size_t>(m))) times.insert(h * 60 + m);
    }
    for (int time : times) {
      const TLocalMinute candidate{date, time / 60, time % 60};
      // A candidate must lie strictly after "after" and pass IsRunTime, which removes the lines'
      // extra matches; days and times ascend, so the first survivor is the earliest.
      if (MinuteNumber(candidate) > afterNumber && IsRunTime(trigger, candidate)) return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace vod

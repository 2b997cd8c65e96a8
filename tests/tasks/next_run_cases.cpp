// Prints triggers of every timed kind with their cron lines and the next run times this program
// computes after a set of moments, one JSON object per line, for check_next_run.py to compare
// with croniter.
#include <cstdio>
#include <string>
#include <vector>

#include "tasks/TriggerSchedule.h"

namespace {

using namespace vod;

// A fixed seed makes every run print the same 400 triggers, so a mismatch found by the checker can
// be reproduced.
unsigned long long seed = 20240301;
// Returns a value in [0, n): the 64-bit state advances by a multiply-add that wraps modulo 2^64,
// and only the bits from 33 upward feed the result, because the low bits of such a generator
// repeat with short periods.
int Random(int n) {
  seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<int>((seed >> 33) % static_cast<unsigned long long>(n));
}

// Formats as YYYY-MM-DDTHH:MM, e.g. {{2024, 3, 31}, 12, 0} gives "2024-03-31T12:00".
std::string Minute(const TLocalMinute& m) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d", m.Date.Year, m.Date.Month,
                m.Date.Day, m.Hour, m.Minute);
  return text;
}

// Reuses Minute at midnight and keeps the first 10 characters, "YYYY-MM-DD".
std::string Date(const TTaskDate& d) {
  return Minute({d, 0, 0}).substr(0, 10);
}

// The loop only ends once the mask is nonzero and Random(3) returns 0, so at least one bit is set
// and each further round adds a bit with probability 2/3; a bit already set may be drawn again.
unsigned Mask(int bits, int atLeast) {
  unsigned mask = 0;
  while (mask == 0 || Random(3) != 0) {
    mask |= 1u << Random(bits);
    if (--atLeast > 0) continue;
  }
  return mask;
}

// Days stay within 1..28 so every month accepts them; one trigger in five gets an end date one or
// two years after the begin year.
TTrigger RandomTrigger(int kind) {
  TTrigger t(static_cast<TTriggerType>(kind));
  t.StartHour = Random(24);
  t.StartMinute = Random(60);
  t.BeginDate = {2023 + Random(3), 1 + Random(12), 1 + Random(28)};
  if (Random(5) == 0) {
    t.HasEndDate = true;
    t.EndDate = {t.BeginDate.Year + 1 + Random(2), 1 + Random(12), 1 + Random(28)};
  }
  TTriggerDetails& d = t.Details;
  switch (t.TriggerType) {
    case TTriggerType::ttDaily:
      // Half the daily triggers run every day; the rest run every 2 to 7 days.
      d.DaysInterval = Random(2) ? 1 : 2 + Random(6);
      if (Random(2)) {
        // With repetition, runs come every Interval minutes within a Duration of 1440 minutes; the
        // other branch sets Interval and Duration both to 1440.
        static const int steps[] = {1, 5, 7, 10, 15, 20, 30, 45, 60, 90, 120, 180, 300, 420, 720};
        t.Interval = steps[Random(15)];
        t.Duration = 1440;
      } else {
        t.Interval = 1440;
        t.Duration = 1440;
      }
      break;
    case TTriggerType::ttWeekly:
      // Half run every week, the rest every 2 to 5 weeks.
      d.WeeksInterval = Random(2) ? 1 : 2 + Random(4);
      d.DaysOfTheWeek = Mask(7, 1);
      break;
    case TTriggerType::ttMonthlyDate:
      d.Days = Mask(31, 1);
      d.Months = Mask(12, 2);
      break;
    case TTriggerType::ttMonthlyDow:
      // One week of the month from 1 to 5 and exactly one weekday bit.
      t.SetWhichWeek(1 + Random(5));
      d.DaysOfTheWeek = 1u << Random(7);
      d.Months = Mask(12, 2);
      break;
    // Kinds this switch does not name keep the details the constructor gave them.
    default:
      break;
  }
  return t;
}

}  // namespace

int main() {
  // The moments sit on edges: the end of February in a leap year, the last day of a 31-day month,
  // the new year and the last minute of a year.
  const std::vector<TLocalMinute> moments{{{2024, 2, 28}, 23, 59},
                                          {{2024, 3, 31}, 12, 0},
                                          {{2025, 1, 1}, 0, 0},
                                          {{2025, 6, 15}, 7, 31},
                                          {{2025, 12, 31}, 23, 59}};
  // n % 5 gives each of the five kinds 80 triggers; each trigger prints one line per moment, 2000
  // lines in all.
  for (int n = 0; n < 400; ++n) {
    const int kind = n % 5;
    const TTrigger t = RandomTrigger(kind);
    std::string lines;
    // Builds the cron lines as the inside of a JSON string array, a comma only between items.
    for (const TCronLine& line : CronLinesOf(t))
      lines += (lines.empty() ? "\"" : ", \"") + line.Fields() + "\"";
    for (const TLocalMinute& after : moments) {
      // An empty optional, no run after that moment, is printed as JSON null.
      const std::optional<TLocalMinute> next = NextRunTime(t, after);
      std::printf(
          "{\"kind\": %d, \"hour\": %d, \"minute\": %d, \"begin\": \"%s\", \"end\": \"%s\", "
          "\"days_interval\": %d, \"weeks_interval\": %d, \"interval\": %d, \"duration\": %d, "
          "\"dow\": %u, \"dom\": %u, \"months\": %u, \"weeks\": %u, \"lines\": [%s], "
          "\"after\": \"%s\", \"next\": %s}\n",
          kind, t.StartHour, t.StartMinute, Date(t.BeginDate).c_str(),
          t.HasEndDate ? Date(t.EndDate).c_str() : "", t.Details.DaysInterval,
          t.Details.WeeksInterval, t.Interval, t.Duration, t.Details.DaysOfTheWeek, t.Details.Days,
          t.Details.Months, t.Details.WeeksOfMonth, lines.c_str(), Minute(after).c_str(),
          next ? ("\"" + Minute(*next) + "\"").c_str() : "null");
    }
  }
  return 0;
}

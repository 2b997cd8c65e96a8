// The texts of triggers and tasks, and the duration texts, in the C locale of the tests (times
// hh:mm, dates mm/dd/yy, English day names).
#include <gtest/gtest.h>

#include "tasks/TaskDuration.h"
#include "tasks/Trigger.h"

namespace vod {
namespace {

// Every trigger begins on 2024-03-01, which the texts show as "03/01/24".
TTrigger Make(TTriggerType type, int hour, int minute) {
  TTrigger t(type);
  t.StartHour = hour;
  t.StartMinute = minute;
  t.BeginDate = {2024, 3, 1};
  return t;
}

// One trigger with the text AsString must give and the repetition suffix RepetitionSuffix must
// give.
struct TTextCase {
  const char* what;
  TTrigger trigger;
  const char* text;
  const char* suffix;
};

// Duration is a whole day only when there is a repetition, so Daily(1, 0) has neither interval nor
// duration and no suffix.
TTrigger Daily(int days, int interval) {
  TTrigger t = Make(TTriggerType::ttDaily, 10, 0);
  t.Details.DaysInterval = days;
  t.Interval = interval;
  t.Duration = interval ? 1440 : 0;
  return t;
}

// Days bit 0 is Sunday: Weekly(1, 0b0100010) reads "Monday, Friday" below.
TTrigger Weekly(int weeks, unsigned days) {
  TTrigger t = Make(TTriggerType::ttWeekly, 7, 5);
  t.Details.WeeksInterval = weeks;
  t.Details.DaysOfTheWeek = days;
  return t;
}

// Bit n of days is day n+1 and bit n of months is month n+1: 1u | 1u << 14 | 1u << 30 gives days
// 1, 15, 31.
TTrigger MonthlyDate(unsigned days, unsigned months) {
  TTrigger t = Make(TTriggerType::ttMonthlyDate, 23, 59);
  t.Details.Days = days;
  t.Details.Months = months;
  return t;
}

TTrigger MonthlyDow(int week, unsigned days, unsigned months) {
  TTrigger t = Make(TTriggerType::ttMonthlyDow, 10, 0);
  // Week 5 stands for the last week of the month (see LastWeekSetsTheLastWeekBitAndSetting).
  t.SetWhichWeek(week);
  t.Details.DaysOfTheWeek = days;
  t.Details.Months = months;
  return t;
}

// An interval of 1440 minutes reads "every 24 hours", whole hours read as hours (120 gives "2
// hours"), others stay in minutes (90), and a count of one is singular.
TEST(TriggerTextTest, EveryKindHasItsText) {
  const TTextCase cases[] = {
      {"once", Make(TTriggerType::ttOnce, 10, 5), "At 10:05 on 03/01/24", ""},
      {"daily without repetition", Daily(1, 1440), "At 10:00 every day", " every 24 hours"},
      {"daily, no interval at all", Daily(1, 0), "At 10:00 every day", ""},
      {"every 3 days", Daily(3, 0), "At 10:00 every 3 days", ""},
      {"repeated every 90 minutes", Daily(1, 90), "At 10:00 every day", " every 90 minutes"},
      {"repeated every 2 hours", Daily(1, 120), "At 10:00 every day", " every 2 hours"},
      {"repeated every minute", Daily(1, 1), "At 10:00 every day", " every 1 minute"},
      {"repeated every hour", Daily(1, 60), "At 10:00 every day", " every 1 hour"},
      {"weekly", Weekly(1, 0b0100010),
       "At 07:05 every Monday, Friday of every week, starting 03/01/24", ""},
      {"every 2 weeks", Weekly(2, 0b1000001),
       "At 07:05 every Sunday, Saturday of every 2 weeks, starting 03/01/24", ""},
      {"monthly by date", MonthlyDate(1u | 1u << 14 | 1u << 30, 1u | 1u << 11),
       "At 23:59 on day 1, 15, 31 of month 1, 12, starting 03/01/24", ""},
      {"last Friday of March and June", MonthlyDow(5, 1u << 5, 1u << 2 | 1u << 5),
       "Runs at 10:00 on the Last Friday of month 3, 6, starting 03/01/24", ""},
      {"second Tuesday", MonthlyDow(2, 1u << 2, 0xfff),
       "Runs at 10:00 on the Second Tuesday of month 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, "
       "starting 03/01/24",
       ""},
      {"idle", Make(TTriggerType::ttOnIdle, 0, 0), "When computer is idle", ""},
      {"startup", Make(TTriggerType::ttAtStartup, 0, 0), "On system startup", ""},
      {"logon", Make(TTriggerType::ttAtLogon, 0, 0), "At logon", ""},
      {"connect", Make(TTriggerType::ttOnConnect, 0, 0), "At connect to user session", ""},
      {"disconnect", Make(TTriggerType::ttOnDisconnect, 0, 0), "At disconnect from user session",
       ""},
      {"lock", Make(TTriggerType::ttOnLock, 0, 0), "At session lock", ""},
      {"unlock", Make(TTriggerType::ttOnUnlock, 0, 0), "At session unlock", ""},
      {"unknown", Make(TTriggerType::ttUnknown, 0, 0), "Trigger 0", ""},
  };
  for (const TTextCase& c : cases) {
    // The repetition suffix is not part of AsString, so a daily trigger's text is the same
    // whatever its interval.
    EXPECT_EQ(c.trigger.AsString(), c.text) << c.what;
    EXPECT_EQ(c.trigger.RepetitionSuffix(), c.suffix) << c.what;
  }
  // Only daily triggers have a repetition suffix.
  TTrigger weekly = Weekly(1, 1);
  // A weekly trigger with an interval set still has no suffix.
  weekly.Interval = 30;
  EXPECT_EQ(weekly.RepetitionSuffix(), "");
}

TEST(TriggerTextTest, LastWeekSetsTheLastWeekBitAndSetting) {
  TTrigger t = MonthlyDow(5, 1u << 5, 1u << 2 | 1u << 5);
  // SetWhichWeek(5) sets week bit 4 and the last-week setting together.
  EXPECT_EQ(t.Details.WeeksOfMonth, 1u << 4);
  EXPECT_TRUE(t.Details.RunOnLastWeekOfMonth);
  t.SetVistaMDOWWeeks(1u << tvmdowFirst | 1u << tvmdowLast);
  // Bits for the first and the last week give 0b10001 (bits 0 and 4), read as "First, Last".
  EXPECT_EQ(t.Details.WeeksOfMonth, 0b10001u);
  EXPECT_TRUE(t.Details.RunOnLastWeekOfMonth);
  EXPECT_EQ(t.AsString(),
            "Runs at 10:00 on the First, Last Friday of month 3, 6, starting 03/01/24");
  // The setting alone names the last week too.
  t.Details.WeeksOfMonth = 0;
  // With no week bits left the last-week setting alone still gives "Last".
  EXPECT_EQ(t.AsString(), "Runs at 10:00 on the Last Friday of month 3, 6, starting 03/01/24");
}

TEST(TriggerTextTest, TaskTextsFromItsTriggers) {
  TTriggers triggers;
  TStringList lines;
  EXPECT_EQ(TaskScheduleText(triggers), "Task not scheduled");
  TaskScheduleLines(triggers, lines);
  // With no triggers the single line is the same text in angle brackets.
  EXPECT_EQ(lines, TStringList{"<Task not scheduled>"});

  triggers.Add(TTriggerType::ttDaily) = Daily(1, 90);
  EXPECT_EQ(TaskScheduleText(triggers), "At 10:00 every day every 90 minutes");
  triggers.Add(TTriggerType::ttAtStartup);
  EXPECT_EQ(triggers.TriggerString(), "Multiple schedule times");
  // The list row takes the first trigger's suffix.
  EXPECT_EQ(TaskScheduleText(triggers), "Multiple schedule times every 90 minutes");
  TaskScheduleLines(triggers, lines);
  EXPECT_EQ(lines, (TStringList{"1. At 10:00 every day every 90 minutes", "2. On system startup"}));
  triggers.GetTriggerStrings(lines);
  // GetTriggerStrings numbers the lines like TaskScheduleLines but leaves out the repetition
  // suffixes.
  EXPECT_EQ(lines, (TStringList{"1. At 10:00 every day", "2. On system startup"}));

  try {
    // Two triggers exist, so index 2 is out of range.
    triggers.GetItem(2);
    FAIL() << "no error";
  } catch (const ETaskError& error) {
    EXPECT_STREQ(error.what(), "Trigger index out of bounds (2)");
  }
}

// Under a day the hours are left out when zero ("PT5M") but minutes stay once hours are there
// ("PT2H0M"); from a day up all three parts are written, so 2 * 1440 + 61 gives "P2DT1H1M".
TEST(DurationTest, MinutesToTextAndBack) {
  const struct {
    int minutes;
    const char* text;
  } cases[] = {{1440, "P1DT0H0M"}, {90, "PT1H30M"}, {120, "PT2H0M"},
               {5, "PT5M"},        {0, "PT0M"},     {2 * 1440 + 61, "P2DT1H1M"},
               {59, "PT59M"}};
  for (const auto& c : cases) {
    EXPECT_EQ(MinutesToDuration(c.minutes), c.text) << c.minutes;
    EXPECT_EQ(DurationToMinutes(c.text), c.minutes) << c.text;
  }
  const struct {
    const char* text;
    int minutes;
  } readings[] = {{"P1D", 1440},      {"PT1H", 60}, {"PT30S", 0},   {"PT1H30M15S", 90},
                  {"P3D", 3 * 1440},  {"", 0},      {"garbage", 0}, {"P1DT", 1440},
                  {"PT72H", 72 * 60}, {"P1M", 0}};
  for (const auto& r : readings) EXPECT_EQ(DurationToMinutes(r.text), r.minutes) << r.text;
}

// Counts with a unit become durations ("365 days" stays "P365D", with no years), while "0" and
// "Immediately" pass through unchanged.
TEST(DurationTest, ChoicesOfTheSettingsPage) {
  const struct {
    const char* choice;
    const char* text;
  } cases[] = {{"1 hour", "PT1H"},
               {"3 days", "P3D"},
               {"5 minutes", "PT5M"},
               {"1 minute", "PT1M"},
               {"12 hours", "PT12H"},
               {"0", "0"},
               {"Immediately", "Immediately"},
               {"365 days", "P365D"}};
  for (const auto& c : cases) EXPECT_EQ(DurationChoiceToText(c.choice), c.text) << c.choice;
}

}  // namespace
}  // namespace vod

// Triggers as cron lines, the calendar check of the task-run entry, next run times, and the
// quoting of commands for cron and the shell.
#include <gtest/gtest.h>

#include "tasks/Process.h"
#include "tasks/TaskScheduler.h"
#include "tasks/TriggerSchedule.h"

namespace vod {
namespace {

// Begins on 2024-01-01 unless a date is given.
TTrigger Make(TTriggerType type, int hour, int minute, TTaskDate begin = {2024, 1, 1}) {
  TTrigger t(type);
  t.StartHour = hour;
  t.StartMinute = minute;
  t.BeginDate = begin;
  return t;
}

// A daily trigger whose repetition covers the whole day (Duration 1440), with a day interval.
TTrigger Repeated(int hour, int minute, int interval, int days = 1) {
  TTrigger t = Make(TTriggerType::ttDaily, hour, minute);
  t.Interval = interval;
  t.Duration = 1440;
  t.Details.DaysInterval = days;
  return t;
}

TLocalMinute At(int y, int mo, int d, int h, int mi) {
  return {{y, mo, d}, h, mi};
}

// Only the time fields of each cron line, without the command, one entry per line.
std::vector<std::string> Fields(const TTrigger& trigger) {
  std::vector<std::string> lines;
  for (const TCronLine& line : CronLinesOf(trigger)) lines.push_back(line.Fields());
  return lines;
}

TEST(CronLinesTest, EveryKindBecomesCronFields) {
  TTrigger weekly = Make(TTriggerType::ttWeekly, 6, 30);
  weekly.Details.DaysOfTheWeek = 0b0111110;  // Monday to Friday
  TTrigger monthly = Make(TTriggerType::ttMonthlyDate, 2, 0);
  monthly.Details.Days = 1u | 1u << 14;
  monthly.Details.Months = 0xfff;
  TTrigger lastFriday = Make(TTriggerType::ttMonthlyDow, 18, 45);
  lastFriday.SetWhichWeek(5);
  lastFriday.Details.DaysOfTheWeek = 1u << 5;
  lastFriday.Details.Months = 1u << 2 | 1u << 5 | 1u << 8 | 1u << 11;
  const struct {
    const char* what;
    TTrigger trigger;
    std::vector<std::string> lines;
  } cases[] = {
      {"once", Make(TTriggerType::ttOnce, 9, 7, {2025, 2, 28}), {"7 9 28 2 *"}},
      {"daily", Repeated(2, 0, 1440), {"0 2 * * *"}},
      {"every 3 days (checked at run time)", Repeated(2, 0, 0, 3), {"0 2 * * *"}},
      {"every 15 minutes from 10:07", Repeated(10, 7, 15), {"7-59/15 * * * *"}},
      {"every 2 hours from 01:30", Repeated(1, 30, 120), {"30 1-23/2 * * *"}},
      {"every 5 hours from 10:07", Repeated(10, 7, 300), {"7 1,6,10,15,20 * * *"}},
      {"every 40 minutes from 00:00", Repeated(0, 0, 40), {"0,40 0-23/2 * * *", "20 1-23/2 * * *"}},
      {"weekdays", weekly, {"30 6 * * 1-5"}},
      {"monthly by date", monthly, {"0 2 1,15 * *"}},
      {"last Friday of each quarter", lastFriday, {"45 18 * 3-12/3 5"}},
      {"startup", Make(TTriggerType::ttAtStartup, 0, 0), {"@reboot"}},
      {"logon (autostart, no line)", Make(TTriggerType::ttAtLogon, 0, 0), {}},
  };
  // Worked cases: 15 divides 60, so "7-59/15" runs at :07, :22, :37, :52 of every hour; 300
  // minutes do not divide a day, so from 10:07 the day's window gives 10, 15, 20, then 1 and 6
  // next morning, while 11:07 would pass 24 hours; 40 minutes repeat every 2 hours as 0:00, 0:40
  // on even hours and 1:20 on odd ones, hence two lines; months 3, 6, 9, 12 fold to "3-12/3", and
  // the Friday fires every Friday of those months until the calendar check keeps the last.
  for (const auto& c : cases) EXPECT_EQ(Fields(c.trigger), c.lines) << c.what;
}

TEST(CronLinesTest, KindsWithoutEquivalentAndEmptySchedulesAreRefused) {
  for (TTriggerType type :
       {TTriggerType::ttOnIdle, TTriggerType::ttOnConnect, TTriggerType::ttOnDisconnect,
        TTriggerType::ttOnLock, TTriggerType::ttOnUnlock})
    EXPECT_NE(ScheduleProblem(TTrigger(type)).find("This system cannot start a task"),
              std::string::npos);
  // An empty result means the trigger can be scheduled; otherwise it is the message shown to the
  // user.
  EXPECT_EQ(ScheduleProblem(TTrigger(TTriggerType::ttOnIdle)),
            "This system cannot start a task when the computer is idle. Choose another schedule.");
  EXPECT_EQ(ScheduleProblem(Make(TTriggerType::ttWeekly, 1, 0)),
            "Please choose at least one day of the week.");
  // A day of the month alone is not enough; with no month bit set the trigger is refused.
  TTrigger monthly = Make(TTriggerType::ttMonthlyDate, 1, 0);
  monthly.Details.Days = 1;
  EXPECT_EQ(ScheduleProblem(monthly), "Please choose at least one month.");
  // Default-made triggers of these kinds are accepted as they are.
  for (TTriggerType type : {TTriggerType::ttOnce, TTriggerType::ttDaily, TTriggerType::ttAtStartup,
                            TTriggerType::ttAtLogon})
    EXPECT_EQ(ScheduleProblem(TTrigger(type)), "");
}

// IsRunTime is the check the task-run entry makes when cron fires; each case it accepts must also
// match one of the trigger's cron lines, so those lines cover every real run time.
TEST(RunTimeTest, TheCalendarCheckNarrowsTheCronLines) {
  TTrigger lastFriday = Make(TTriggerType::ttMonthlyDow, 10, 0);
  lastFriday.SetWhichWeek(5);
  lastFriday.Details.DaysOfTheWeek = 1u << 5;
  lastFriday.Details.Months = 0xfff;
  TTrigger firstMonday = lastFriday;
  firstMonday.SetWhichWeek(1);
  firstMonday.Details.DaysOfTheWeek = 1u << 1;
  TTrigger fourthSunday = lastFriday;
  fourthSunday.SetWhichWeek(4);
  fourthSunday.Details.DaysOfTheWeek = 1u;
  TTrigger everyOtherDay = Repeated(8, 0, 0, 2);
  everyOtherDay.BeginDate = {2024, 2, 27};
  TTrigger everyOtherWeek = Make(TTriggerType::ttWeekly, 9, 0, {2024, 3, 6});  // a Wednesday
  everyOtherWeek.Details.WeeksInterval = 2;
  everyOtherWeek.Details.DaysOfTheWeek = 1u << 1 | 1u << 3;  // Monday, Wednesday
  TTrigger ended = Repeated(8, 0, 1440);
  ended.HasEndDate = true;
  ended.EndDate = {2024, 3, 10};
  TTrigger once = Make(TTriggerType::ttOnce, 9, 7, {2025, 2, 28});
  TTrigger quarterHours = Repeated(10, 7, 15);
  quarterHours.BeginDate = {2024, 3, 5};
  const struct {
    const char* what;
    const TTrigger& trigger;
    TLocalMinute at;
    // In 2024 February has 29 days and 1 March is a Friday, so 23 February is February's last
    // Friday; April's Sundays are 7, 14, 21, 28, so the 28th is the fourth; March's are 3, 10, 17,
    // 24, 31, so the 31st is the fifth.
    bool runs;
  } cases[] = {
      {"last Friday of March 2024", lastFriday, At(2024, 3, 29, 10, 0), true},
      {"a Friday a week before the last", lastFriday, At(2024, 3, 22, 10, 0), false},
      {"last Friday of February 2024 (leap year, the 23rd)", lastFriday, At(2024, 2, 23, 10, 0),
       true},
      {"wrong minute", lastFriday, At(2024, 3, 29, 10, 1), false},
      {"first Monday", firstMonday, At(2024, 4, 1, 10, 0), true},
      {"second Monday", firstMonday, At(2024, 4, 8, 10, 0), false},
      {"fourth Sunday on the 28th", fourthSunday, At(2024, 4, 28, 10, 0), true},
      {"fifth Sunday is not the fourth", fourthSunday, At(2024, 3, 31, 10, 0), false},
      {"every other day: begin date", everyOtherDay, At(2024, 2, 27, 8, 0), true},
      {"every other day: next day", everyOtherDay, At(2024, 2, 28, 8, 0), false},
      {"every other day: across February 29", everyOtherDay, At(2024, 2, 29, 8, 0), true},
      {"every other day: March 2", everyOtherDay, At(2024, 3, 2, 8, 0), true},
      {"every other week: first week Wednesday", everyOtherWeek, At(2024, 3, 6, 9, 0), true},
      {"every other week: first week Monday is before the begin", everyOtherWeek,
       At(2024, 3, 4, 9, 0), false},
      {"every other week: second week", everyOtherWeek, At(2024, 3, 11, 9, 0), false},
      {"every other week: third week Monday", everyOtherWeek, At(2024, 3, 18, 9, 0), true},
      {"end date itself is over", ended, At(2024, 3, 10, 8, 0), false},
      {"day before the end date", ended, At(2024, 3, 9, 8, 0), true},
      {"once: the date", once, At(2025, 2, 28, 9, 7), true},
      {"once: a year later", once, At(2026, 2, 28, 9, 7), false},
      {"repetition before the first start", quarterHours, At(2024, 3, 5, 9, 52), false},
      {"repetition at the first start", quarterHours, At(2024, 3, 5, 10, 7), true},
      {"repetition the next night", quarterHours, At(2024, 3, 6, 3, 37), true},
      {"repetition off the step", quarterHours, At(2024, 3, 6, 3, 38), false},
  };
  for (const auto& c : cases) {
    // Worked repetition case: 3:37 is 30 minutes past :07, a multiple of 15, so it runs; 3:38 is
    // not; 9:52 is on the step but before the first start at 10:07 on the begin day.
    EXPECT_EQ(IsRunTime(c.trigger, c.at), c.runs) << c.what;
    // Every-other-day from 27 February counts through 29 February: 27, 29, then 2 March; the
    // fortnightly trigger runs in the begin week (not before the begin day), skips the next week,
    // and runs again the week of 18 March; the end date itself is already over.
    if (c.runs) {
      // Every run time matches a cron line of the trigger.
      bool matched = false;
      for (const TCronLine& line : CronLinesOf(c.trigger))
        matched = matched || CronLineMatches(line, c.at);
      EXPECT_TRUE(matched) << c.what;
    }
  }
}

TEST(RunTimeTest, NextRunTimes) {
  TTrigger lastFriday = Make(TTriggerType::ttMonthlyDow, 10, 0);
  lastFriday.SetWhichWeek(5);
  lastFriday.Details.DaysOfTheWeek = 1u << 5;
  lastFriday.Details.Months = 1u << 2 | 1u << 5;
  // The next run is strictly after the given minute: at 10:00 on the last Friday of March the next
  // is the last Friday of June, while at 9:59 it is the same day.
  EXPECT_EQ(NextRunTime(lastFriday, At(2024, 3, 29, 10, 0)), At(2024, 6, 28, 10, 0));
  EXPECT_EQ(NextRunTime(lastFriday, At(2024, 3, 29, 9, 59)), At(2024, 3, 29, 10, 0));
  TTrigger once = Make(TTriggerType::ttOnce, 9, 7, {2025, 2, 28});
  EXPECT_EQ(NextRunTime(once, At(2025, 1, 1, 0, 0)), At(2025, 2, 28, 9, 7));
  EXPECT_EQ(NextRunTime(once, At(2025, 2, 28, 9, 7)), std::nullopt);
  TTrigger leap = Make(TTriggerType::ttMonthlyDate, 0, 0);
  leap.Details.Days = 1u << 28;
  leap.Details.Months = 1u << 1;  // February 29
  // After 29 February 2024 the next February 29 is in 2028.
  EXPECT_EQ(NextRunTime(leap, At(2024, 3, 1, 0, 0)), At(2028, 2, 29, 0, 0));
  TTrigger never = Make(TTriggerType::ttMonthlyDate, 0, 0);
  never.Details.Days = 1u << 30;
  never.Details.Months = 1u << 1;  // February 31
  // February never has a 31st, so there is no next run; triggers without a time, such as startup,
  // have none either.
  EXPECT_EQ(NextRunTime(never, At(2024, 1, 1, 0, 0)), std::nullopt);
  EXPECT_EQ(NextRunTime(Make(TTriggerType::ttAtStartup, 0, 0), At(2024, 1, 1, 0, 0)), std::nullopt);
  TTrigger future = Repeated(23, 30, 1440);
  future.BeginDate = {2030, 5, 6};
  // A begin date in the future gives the first start time on that date.
  EXPECT_EQ(NextRunTime(future, At(2024, 1, 1, 0, 0)), At(2030, 5, 6, 23, 30));
}

// Undoes what cron does to a command before it hands it to the shell: "\%" and "\\" lose their
// backslash, other backslashes stay, and an unescaped "%" ends the command.
std::string AsCronPassesIt(const std::string& command) {
  std::string out;
  for (std::size_t i = 0; i < command.size(); ++i) {
    // A backslash before "%" or another backslash is dropped and the next character kept as it is.
    if (command[i] == '\\' && i + 1 < command.size() &&
        (command[i + 1] == '%' || command[i + 1] == '\\')) {
      out += command[++i];
    } else if (command[i] == '%') {
      // A bare "%" ends the command; what follows would go to the program's input, not its
      // arguments.
      break;
    } else {
      out += command[i];
    }
  }
  return out;
}

TEST(CronCommandTest, EveryCharacterReachesTheProgramUnchanged) {
  // printf with the format "[%s]\n" prints each later argument in brackets, so each word's exact
  // bytes show in the output; the words hold quotes, a percent sign, backslashes, "$HOME",
  // backticks, a tab and a trailing backslash.
  const std::vector<std::string> argv{"/bin/printf",     "[%s]\\n",   "it's",
                                      "50% off",         "a\\b",      "a\\%b",
                                      "$HOME `x` \"q\"", "tab\there", "end\\"};
  const std::string command = CronCommand(argv);
  // A cron line ends at a newline, so the command must fit on one line.
  EXPECT_EQ(command.find('\n'), std::string::npos);
  const TProcessResult result = RunProcess({"/bin/sh", "-c", AsCronPassesIt(command)}, "");
  ASSERT_EQ(result.ExitCode, 0) << result.Errors;
  std::string expected;
  // The first two words are the program and its format, not printed arguments.
  for (std::size_t i = 2; i < argv.size(); ++i) expected += "[" + argv[i] + "]\n";
  EXPECT_EQ(result.Output, expected);
}

TEST(CronCommandTest, ParametersSplitLikeAShellWithoutExpansion) {
  const struct {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"session=x.uld logfile=x.log Nightly", {"session=x.uld", "logfile=x.log", "Nightly"}},
      {"  spaced   out  ", {"spaced", "out"}},
      {"session=\"/a b/c.uld\"", {"session=/a b/c.uld"}},
      {"'$HOME' \"a\\\"b\" c\\ d", {"$HOME", "a\"b", "c d"}},
      {"''", {""}},
      {"", {}},
  };
  // Blanks separate words; single quotes keep "$HOME" literal, a backslash in double quotes keeps
  // the quote that follows, a backslash outside quotes keeps a blank, "''" gives one empty word
  // and empty text no words.
  for (const auto& c : cases) EXPECT_EQ(SplitParameters(c.text), c.words) << c.text;
  // An unterminated quote throws instead of guessing where the word ends.
  EXPECT_THROW(SplitParameters("session=\"open"), ETaskError);
}

}  // namespace
}  // namespace vod

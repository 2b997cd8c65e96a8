/*
 * Builds the texts the task list shows for triggers and keeps a task's trigger list. AsString
 * describes one trigger by its kind, with helpers turning bit masks into day numbers, day names
 * and week names, and RepetitionSuffix adds a daily trigger's repeat interval. TTriggers stores
 * triggers in order and checks every index it is given; TaskScheduleText and TaskScheduleLines
 * join its texts with the suffixes.
 */
#include "tasks/Trigger.h"

#include "tasks/TaskTexts.h"

namespace vod {
namespace {

// The numbers of the set bits (bit 0 = first), joined with ", ".
std::string BitNumbers(unsigned mask, int count) {
  TStringList numbers;
  // Bit n reads as n + 1: mask 0b101 gives "1, 3".
  for (int bit = 0; bit < count; ++bit)
    if (mask & (1u << bit)) numbers.push_back(std::to_string(bit + 1));
  return JoinText(numbers, ", ");
}

std::string DayNames(unsigned mask) {
  TStringList names;
  for (int day = 0; day < 7; ++day)
    if (mask & (1u << day)) names.push_back(LongDayName(day));
  return JoinText(names, ", ");
}

std::string WeekNames(const TTriggerDetails& details) {
  static const char* const names[] = {"First", "Second", "Third", "Fourth"};
  TStringList weeks;
  for (int bit = 0; bit < 4; ++bit)
    if (details.WeeksOfMonth & (1u << bit)) weeks.push_back(names[bit]);
  // "Last" is added once, from bit 4 or from RunOnLastWeekOfMonth, after any of First to Fourth:
  // bits 1 and 4 give "Second, Last".
  if ((details.WeeksOfMonth & (1u << 4)) || details.RunOnLastWeekOfMonth) weeks.push_back("Last");
  return JoinText(weeks, ", ");
}

}  // namespace

bool HasStartTime(TTriggerType type) {
  // Relies on the enum order: the five kinds from ttOnce to ttMonthlyDow run at a time of day, and
  // every later kind does not.
  return static_cast<int>(type) <= static_cast<int>(TTriggerType::ttMonthlyDow);
}

void TTrigger::SetWhichWeek(int week) {
  // Week 3 gives bit 2 (0b100); week 5 gives bit 4 and sets the last-week flag; any other number
  // clears both.
  Details.WeeksOfMonth = week >= 1 && week <= 5 ? 1u << (week - 1) : 0;
  Details.RunOnLastWeekOfMonth = week == 5;
}

void TTrigger::SetVistaMDOWWeeks(unsigned weeks) {
  Details.WeeksOfMonth = weeks & 0x1f;
  // Bits beyond the five weeks are dropped, and tvmdowLast is bit 4, so that bit also sets the
  // last-week flag.
  Details.RunOnLastWeekOfMonth = (weeks & (1u << tvmdowLast)) != 0;
}

std::string TTrigger::AsString() const {
  const std::string time = FormatTaskTime(StartHour, StartMinute);
  const std::string date = FormatTaskDate(BeginDate);
  switch (TriggerType) {
    case TTriggerType::ttOnce:
      return "At " + time + " on " + date;
    case TTriggerType::ttDaily:
      // A DaysInterval of 0 or 1 both read "every day".
      if (Details.DaysInterval < 2) return "At " + time + " every day";
      return "At " + time + " every " + std::to_string(Details.DaysInterval) + " days";
    case TTriggerType::ttWeekly:
      if (Details.WeeksInterval < 2)
        return "At " + time + " every " + DayNames(Details.DaysOfTheWeek) +
               " of every week, starting " + date;
      return "At " + time + " every " + DayNames(Details.DaysOfTheWeek) + " of every " +
             std::to_string(Details.WeeksInterval) + " weeks, starting " + date;
    case TTriggerType::ttMonthlyDate:
      return "At " + time + " on day " + BitNumbers(Details.Days, 31) + " of month " +
             BitNumbers(Details.Months, 12) + ", starting " + date;
    case TTriggerType::ttMonthlyDow:
      return "Runs at " + time + " on the " + WeekNames(Details) + " " +
             DayNames(Details.DaysOfTheWeek) + " of month " + BitNumbers(Details.Months, 12) +
             ", starting " + date;
    case TTriggerType::ttOnIdle:
      return "When computer is idle";
    case TTriggerType::ttAtStartup:
      return "On system startup";
    case TTriggerType::ttAtLogon:
      return "At logon";
    case TTriggerType::ttOnConnect:
      return "At connect to user session";
    case TTriggerType::ttOnDisconnect:
      return "At disconnect from user session";
    case TTriggerType::ttOnLock:
      return "At session lock";
    case TTriggerType::ttOnUnlock:
      return "At session unlock";
    case TTriggerType::ttUnknown:
      break;
  }
  // ttUnknown leaves the switch and gets this text.
  return "Trigger 0";
}

std::string TTrigger::RepetitionSuffix() const {
  if (TriggerType != TTriggerType::ttDaily || Interval == 0) return std::string();
  // Whole hours read in hours: 90 gives " every 90 minutes", 120 gives " every 2 hours", 60 gives
  // " every 1 hour".
  if (Interval % 60 != 0)
    return " every " + std::to_string(Interval) + " minute" + (Interval > 1 ? "s" : "");
  const int hours = Interval / 60;
  return " every " + std::to_string(hours) + " hour" + (hours > 1 ? "s" : "");
}

TTrigger& TTriggers::Add(TTriggerType type) {
  items_.emplace_back(type);
  return items_.back();
}

TTrigger& TTriggers::GetItem(int index) {
  if (index < 0 || index >= Count()) throw ETaskError(TriggerIndexMessage(index));
  return items_[static_cast<std::size_t>(index)];
}

const TTrigger& TTriggers::GetItem(int index) const {
  if (index < 0 || index >= Count()) throw ETaskError(TriggerIndexMessage(index));
  return items_[static_cast<std::size_t>(index)];
}

void TTriggers::Delete(int index) {
  // GetItem throws ETaskError for a bad index before anything is erased.
  GetItem(index);
  items_.erase(items_.begin() + index);
}

void TTriggers::GetTriggerStrings(TStringList& lines) const {
  lines.clear();
  if (items_.empty()) {
    lines.push_back("<Task not scheduled>");
    return;
  }
  for (std::size_t i = 0; i < items_.size(); ++i)
    lines.push_back(std::to_string(i + 1) + ". " + items_[i].AsString());
}

std::string TTriggers::TriggerString() const {
  if (items_.empty()) return "Task not scheduled";
  if (items_.size() > 1) return "Multiple schedule times";
  return items_.front().AsString();
}

std::string TaskScheduleText(const TTriggers& triggers) {
  std::string text = triggers.TriggerString();
  // Only the first trigger's suffix is appended; with no trigger nothing is added.
  if (triggers.Count() > 0) text += triggers.GetItem(0).RepetitionSuffix();
  return text;
}

void TaskScheduleLines(const TTriggers& triggers, TStringList& lines) {
  triggers.GetTriggerStrings(lines);
  // GetTriggerStrings gave one line per trigger in the same order, so line i takes trigger i's
  // suffix; with no trigger the loop does not run and "<Task not scheduled>" stays alone.
  for (int i = 0; i < triggers.Count(); ++i)
    lines[static_cast<std::size_t>(i)] += triggers.GetItem(i).RepetitionSuffix();
}

}  // namespace vod

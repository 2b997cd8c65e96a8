/*
 * Converts between a TTrigger and the flat control values of the schedule panels. LoadFrom copies
 * a trigger's kind, start time and kind-specific details into the fields. ApplyTo writes them back
 * into a trigger of FinalKind, and Complete tells whether the current values make a usable weekly
 * or monthly schedule. Masks are cut to seven weekday bits, twelve month bits and 31 day bits.
 */
#include "tasks/ui/TriggerPanel.h"

#include <algorithm>
#include <ctime>

namespace vod {

TTaskDate Today() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  // localtime_r fills in the broken-down local time. tm_year counts from 1900 and tm_mon from 0,
  // hence the offsets; for example, tm_mon 0 gives month 1.
  localtime_r(&now, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
}

TTriggerType TTriggerPanel::FinalKind() const {
  // Both monthly kinds are resolved by the radio buttons, so loading a by-weekday trigger and
  // choosing "Day" turns it into a by-date trigger.
  if (Kind == TTriggerType::ttMonthlyDate || Kind == TTriggerType::ttMonthlyDow)
    return ByDayOfMonth ? TTriggerType::ttMonthlyDate : TTriggerType::ttMonthlyDow;
  return Kind;
}

void TTriggerPanel::LoadFrom(const TTrigger& trigger) {
  Kind = trigger.TriggerType;
  StartHour = trigger.StartHour;
  StartMinute = trigger.StartMinute;
  StartDate = trigger.BeginDate;
  const TTriggerDetails& d = trigger.Details;
  switch (trigger.TriggerType) {
    case TTriggerType::ttDaily:
      // A day interval below 2 means every day. Other intervals are clamped to 2-7, so an interval
      // of 10 shows as 7.
      EveryDay = d.DaysInterval < 2;
      EveryDays = std::clamp(d.DaysInterval, EveryDaysMin, EveryDaysMax);
      // Repeating means an interval of 1 to 1439 minutes. A whole number of hours shows in hours:
      // 120 gives 2 hours, while 90 gives 90 minutes.
      Repeat = trigger.Interval > 0 && trigger.Interval < 1440;
      RepeatInHours = Repeat && trigger.Interval % 60 == 0;
      if (Repeat) RepeatEvery = RepeatInHours ? trigger.Interval / 60 : trigger.Interval;
      break;
    case TTriggerType::ttWeekly:
      EveryWeeks = std::clamp(d.WeeksInterval, EveryWeeksMin, EveryWeeksMax);
      WeekDays = d.DaysOfTheWeek & 0x7f;
      break;
    case TTriggerType::ttMonthlyDate:
      ByDayOfMonth = true;
      DaysOfMonth = d.Days;
      // DayOfMonth takes the lowest checked day; for example, Days 0b1100 gives day 3. With no bit
      // set, DayOfMonth keeps its previous value.
      for (int day = 0; day < 31; ++day)
        if (d.Days & (1u << day)) {
          DayOfMonth = day + 1;
          break;
        }
      Months = d.Months;
      break;
    case TTriggerType::ttMonthlyDow:
      ByDayOfMonth = false;
      WeekOfMonth = 0;
      for (int week = 0; week < 5; ++week)
        if (d.WeeksOfMonth & (1u << week)) {
          WeekOfMonth = week;
          break;
        }
      // The last-week flag overrides any week bit and maps to 4, "Last".
      if (d.RunOnLastWeekOfMonth) WeekOfMonth = 4;
      for (int day = 0; day < 7; ++day)
        if (d.DaysOfTheWeek & (1u << day)) {
          Weekday = day;
          break;
        }
      Months = d.Months;
      break;
    default:
      break;
  }
}

bool TTriggerPanel::Complete(bool dialog) const {
  switch (FinalKind()) {
    case TTriggerType::ttWeekly:
      return (WeekDays & 0x7f) != 0;
    case TTriggerType::ttMonthlyDate:
      // Monthly needs at least one of the twelve month bits. Only the dialog's day check list must
      // also have a day set among its 31 bits.
      return (Months & 0xfff) != 0 && (!dialog || (DaysOfMonth & 0x7fffffff) != 0);
    case TTriggerType::ttMonthlyDow:
      return (Months & 0xfff) != 0;
    default:
      return true;
  }
}

void TTriggerPanel::ApplyTo(TTrigger& trigger, bool dialog, const TTaskDate& today) const {
  // Saved before any field changes, so that a repeated daily trigger can keep the duration it had.
  const int keptDuration = trigger.Duration;
  trigger.TriggerType = FinalKind();
  trigger.StartHour = StartHour;
  trigger.StartMinute = StartMinute;
  TTriggerDetails& d = trigger.Details;
  switch (trigger.TriggerType) {
    case TTriggerType::ttOnce:
      trigger.BeginDate = StartDate.Empty() ? today : StartDate;
      break;
    case TTriggerType::ttDaily:
      trigger.BeginDate = StartDate.Empty() ? today : StartDate;
      if (EveryDay) {
        d.DaysInterval = 1;
        const int every = std::clamp(RepeatEvery, RepeatMin, RepeatMax);
        // Interval is in minutes, with 1440 meaning no repetition; RepeatEvery 2 in hours gives
        // 120. Duration is kept only in the dialog, for a repeating trigger that already had one;
        // otherwise it is 1440.
        trigger.Interval = Repeat ? (RepeatInHours ? every * 60 : every) : 1440;
        trigger.Duration = dialog && Repeat && keptDuration > 0 ? keptDuration : 1440;
      } else {
        d.DaysInterval = std::clamp(EveryDays, EveryDaysMin, EveryDaysMax);
        trigger.Interval = 0;
        trigger.Duration = 0;
      }
      break;
    case TTriggerType::ttWeekly:
      trigger.BeginDate = today;
      d.WeeksInterval = std::clamp(EveryWeeks, EveryWeeksMin, EveryWeeksMax);
      d.DaysOfTheWeek = WeekDays & 0x7f;
      break;
    case TTriggerType::ttMonthlyDate:
      trigger.BeginDate = today;
      // The wizard's single day becomes one bit; for example, day 3 gives 1u << 2, which is 4. The
      // dialog writes its whole check list.
      d.Days = dialog ? (DaysOfMonth & 0x7fffffff) : 1u << (std::clamp(DayOfMonth, 1, 31) - 1);
      d.Months = Months & 0xfff;
      break;
    case TTriggerType::ttMonthlyDow:
      trigger.BeginDate = today;
      // SetWhichWeek takes a 1-based week, so WeekOfMonth 0 becomes 1 and 4 becomes 5.
      trigger.SetWhichWeek(std::clamp(WeekOfMonth, 0, 4) + 1);
      d.DaysOfTheWeek = 1u << std::clamp(Weekday, 0, 6);
      d.Months = Months & 0xfff;
      break;
    default:
      break;
  }
}

}  // namespace vod

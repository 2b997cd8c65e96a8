#pragma once

#include <string>

#include "tasks/Trigger.h"

namespace vod {

// The trigger panels that the new-task wizard's "Trigger Details" page and the properties
// dialog's "Schedule" page share: one panel per kind, with the values of its controls.
struct TTriggerPanel {
  // Panel kinds, by the wizard's choice of schedule.
  TTriggerType Kind = TTriggerType::ttDaily;
  int StartHour = 0, StartMinute = 0;
  TTaskDate StartDate;
  // Daily: "Every d&ay" (optionally "Repeat task every " N "minute(s)"/"hour(s)") or "&Every" N
  // "days".
  bool EveryDay = true;
  bool Repeat = false;
  int RepeatEvery = 5;  // 1-60
  bool RepeatInHours = false;
  int EveryDays = 2;  // 2-7
  // Weekly.
  int EveryWeeks = 1;     // 1-52
  unsigned WeekDays = 0;  // bit 0 = Sunday
  // Monthly: "&Day" N (the dialog: any days of 1-31) or "T&he" week and weekday; months.
  bool ByDayOfMonth = true;
  int DayOfMonth = 1;        // the wizard's day, 1-31
  unsigned DaysOfMonth = 1;  // the dialog's check list, bit 0 = day 1
  int WeekOfMonth = 0;       // 0 "First" ... 3 "Forth", 4 "Last"
  int Weekday = 0;           // 0 "Sunday" ... 6 "Saturday"
  unsigned Months = 0;       // bit 0 = January

  static constexpr int RepeatMin = 1, RepeatMax = 60, EveryDaysMin = 2, EveryDaysMax = 7,
                       EveryWeeksMin = 1, EveryWeeksMax = 52;

  // The panel's values from a trigger (the dialog's selected schedule line).
  void LoadFrom(const TTrigger& trigger);
  // Whether "&Next >" may be pressed: weekly needs a day, monthly a month (and the dialog's
  // check list a day).
  bool Complete(bool dialog) const;
  // Writes the panel into a trigger of the final kind, as the wizard's "Trigger Details" page
  // does when it is left; dialog: the monthly panel takes the check list of days and a repeated
  // daily trigger keeps its duration.
  void ApplyTo(TTrigger& trigger, bool dialog, const TTaskDate& today) const;
  // The final kind: monthly by date or by weekday by the radio buttons.
  TTriggerType FinalKind() const;
};

// Today's date in local time.
TTaskDate Today();

}  // namespace vod

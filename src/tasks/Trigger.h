#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/base/TextUtils.h"
#include "tasks/TaskTypes.h"

namespace vod {

// A calendar date (local time).
struct TTaskDate {
  int Year = 0, Month = 0, Day = 0;  // all 0: no date
  bool Empty() const { return Year == 0; }
  friend bool operator==(const TTaskDate&, const TTaskDate&) = default;
};

// What a trigger's kind needs beyond its time, after the scheduler's trigger record. Days-of-week
// masks have bit 0 = Sunday ... bit 6 = Saturday; months masks bit 0 = January; the days-of-month
// mask bit 0 = day 1.
struct TTriggerDetails {
  int DaysInterval = 1;        // daily: every n days
  int WeeksInterval = 1;       // weekly: every n weeks
  unsigned DaysOfTheWeek = 0;  // weekly, monthly by weekday
  unsigned Days = 0;           // monthly by date
  unsigned Months = 0;         // monthly by date and by weekday
  unsigned WeeksOfMonth = 0;   // monthly by weekday: bit 0 first ... bit 3 fourth, bit 4 last
  bool RunOnLastWeekOfMonth = false;
  friend bool operator==(const TTriggerDetails&, const TTriggerDetails&) = default;
};

// One trigger of a task.
class TTrigger {
 public:
  explicit TTrigger(TTriggerType type = TTriggerType::ttOnce) : TriggerType(type) {}

  TTriggerType TriggerType;
  int StartHour = 0, StartMinute = 0;
  TTaskDate BeginDate;
  TTaskDate EndDate;
  bool HasEndDate = false;
  int Duration = 0;  // minutes the repetition lasts
  int Interval = 0;  // minutes between repetitions; 0 none
  bool KillAtDurationEnd = false;
  bool Enabled = true;
  TTriggerDetails Details;
  std::string UserName;         // at logon: whose logon (empty any user)
  unsigned ConnectionType = 1;  // session triggers: 1 local, 2 remote

  // Monthly by weekday: which week (1 first ... 4 fourth, 5 last) sets the week bits (5 also sets
  // the last-week setting).
  void SetWhichWeek(int week);
  // The same from a set of weeks (bits in the order of TVistaMDOWWeek).
  void SetVistaMDOWWeeks(unsigned weeks);

  // The trigger's text for the task list.
  std::string AsString() const;
  // " every 90 minutes" / " every 2 hours" for a repeated daily trigger, else empty.
  std::string RepetitionSuffix() const;

  friend bool operator==(const TTrigger&, const TTrigger&) = default;
};

// Whether a kind runs at a time of day (once, daily, weekly, monthly), unlike the event kinds.
bool HasStartTime(TTriggerType type);

// The triggers of one task.
class TTriggers {
 public:
  TTrigger& Add(TTriggerType type);
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  // Raises ETaskError "Trigger index out of bounds (%d)".
  TTrigger& GetItem(int index);
  const TTrigger& GetItem(int index) const;
  void Delete(int index);
  // Triggers are written with the task; kept for the callers of the scheduler's interface.
  void UpdateTriggers() {}
  // "<Task not scheduled>" without triggers, else one line "%d. %s" per trigger.
  void GetTriggerStrings(TStringList& lines) const;
  // "Task not scheduled", "Multiple schedule times", or the one trigger's text.
  std::string TriggerString() const;

  const std::vector<TTrigger>& Items() const { return items_; }

 private:
  std::vector<TTrigger> items_;
};

// The schedule text of a list row: TriggerString followed by the first trigger's repetition
// suffix.
std::string TaskScheduleText(const TTriggers& triggers);
// The numbered trigger lines, each followed by its own repetition suffix.
void TaskScheduleLines(const TTriggers& triggers, TStringList& lines);

}  // namespace vod

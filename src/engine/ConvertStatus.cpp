/*
 * Resets, times and settles the counters of one item's conversion. Reset and Finish stamp ticks
 * and raise OnStart and OnEnd, while Clear raises no event.
 */
#include "engine/ConvertStatus.h"

#include "engine/Tick.h"

namespace vod {

void TConvertStatus::Clear() {
  Total = 0;
  Converted = 0;
  Errors = 0;
  Message.clear();
  ErrorText.clear();
}

void TConvertStatus::Reset() {
  Converted = 0;
  Errors = 0;
  Message.clear();
  ErrorText.clear();
  StartTick = TickCount();
  EndTick = StartTick;
  DoStart();
}

void TConvertStatus::Finish() {
  EndTick = TickCount();
  DoEnd();
}

std::int64_t TConvertStatus::Elapsed() const {
  return TickCount() - StartTick;
}

void TConvertStatus::FixTotal() {
  // Example: Total 1000, Converted 980, Errors 0 gives Total 980; with any error, Total stays as
  // announced.
  if (Converted != Total && Errors == 0) Total = Converted;
}

}  // namespace vod

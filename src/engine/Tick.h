#pragma once

#include <cstdint>
#include <functional>

namespace vod {

// Milliseconds of a monotonic clock (the tick counter that times conversions and progress).
std::int64_t TickCount();
// Replaces the clock, for example with a stepped one in tests; an empty function restores the
// system clock.
void SetTickSource(std::function<std::int64_t()> source);

}  // namespace vod

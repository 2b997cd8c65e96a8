/*
 * Serves the millisecond tick count from a replaceable source: a function held in a function-local
 * static is used when set, and otherwise the steady clock is read.
 */
#include "engine/Tick.h"

#include <chrono>
#include <utility>

namespace vod {

namespace {

std::function<std::int64_t()>& TickSource() {
  static std::function<std::int64_t()> source;
  return source;
}

}  // namespace

std::int64_t TickCount() {
  if (const auto& source = TickSource()) return source();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SetTickSource(std::function<std::int64_t()> source) {
  TickSource() = std::move(source);
}

}  // namespace vod

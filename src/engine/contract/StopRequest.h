#pragma once

#include <atomic>

namespace vod {

// A request to end a run after the current row. Request may be called from any thread and from a
// signal handler (it only stores into a lock-free atomic); the run reads it between rows. One run
// and whoever may stop it (the window's Stop button, a termination signal) share one object.
class TStopRequest {
 public:
  void Request() noexcept { requested_.store(true, std::memory_order_relaxed); }
  bool Requested() const noexcept { return requested_.load(std::memory_order_relaxed); }
  void Clear() noexcept { requested_.store(false, std::memory_order_relaxed); }

 private:
  static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler must be able to stop");
  std::atomic<bool> requested_{false};
};

}  // namespace vod

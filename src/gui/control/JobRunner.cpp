/*
 * Runs work and turns any exception into an error message. The inline runner executes each job at
 * once on the caller's thread.
 */
#include "gui/control/JobRunner.h"

#include <exception>

namespace vod {

std::optional<std::string> RunCatching(const std::function<void()>& work) {
  try {
    work();
    return std::nullopt;
  } catch (const std::exception& error) {
    return std::string(error.what());
  } catch (...) {
    return std::string("Unknown error.");
  }
}

void TInlineJobRunner::PostQuiet(TWork work) {
  RunCatching(work);
}

void TInlineJobRunner::Post(TWork work, TDone done) {
  struct TDepth {
    TInlineJobRunner& runner;
    explicit TDepth(TInlineJobRunner& r) : runner(r) {
      // Nested posts made from a done callback keep the runner busy until the outermost one
      // returns. The destructor lowers the count even when done throws.
      if (runner.depth_++ == 0 && runner.OnBusyChanged) runner.OnBusyChanged(true);
    }
    ~TDepth() {
      if (--runner.depth_ == 0 && runner.OnBusyChanged) runner.OnBusyChanged(false);
    }
  } depth(*this);
  const std::optional<std::string> error = RunCatching(work);
  if (done) done(error);
}

}  // namespace vod

/*
 * Draws a one-line progress display that rewrites itself in place. FormatTerminalProgress builds
 * the text from the counters, and TTerminalProgress decides when to draw it. Start resets its
 * state. Progress draws only once ShowAfterMs has passed since the item's start, and then at most
 * once per RedrawEveryMs. End draws a final time and ends the line only if something was shown.
 * With no sink, every call does nothing.
 */
#include "engine/TerminalProgress.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "app/base/TextUtils.h"
#include "engine/ConvertStatus.h"
#include "engine/Tick.h"

namespace vod {

std::string FormatTerminalProgress(std::int64_t converted, std::int64_t total, std::int64_t errors,
                                   std::int64_t elapsedMs) {
  std::string line = std::to_string(converted);
  // A total of 0 or -1 shows only the count, with no percent or remaining time.
  if (total > 0) line += " / " + std::to_string(total);
  line += " rows";
  if (total > 0) {
    char percent[32];
    std::snprintf(percent, sizeof percent, "  %.0f %%",
                  static_cast<double>(converted) * 100.0 / static_cast<double>(total));
    line += percent;
  }
  if (elapsedMs > 0) {
    // For example, 12,000 rows in 4,000 ms gives 3000 rows/s.
    const long long rate =
        std::llround(static_cast<double>(converted) * 1000.0 / static_cast<double>(elapsedMs));
    line += "  " + std::to_string(rate) + " rows/s";
  }
  // The converted <= total test leaves out the estimate once a run has passed its counted total.
  if (total > 0 && converted > 0 && converted <= total) {
    const double remaining = EstimateRemaining(
        static_cast<double>(converted), static_cast<double>(total), static_cast<double>(elapsedMs));
    line += "  Remaining: " + FormatDuration(std::llround(remaining), false);
  }
  if (errors > 0) line += "  " + std::to_string(errors) + " failed";
  return line;
}

TTerminalProgress::TTerminalProgress() {
  // When standard error is not a terminal the sink stays empty, and Enabled is false.
  if (::isatty(STDERR_FILENO) == 1) {
    sink_ = [](std::string_view text) {
      std::fwrite(text.data(), 1, text.size(), stderr);
      std::fflush(stderr);
    };
  }
}

TTerminalProgress::TTerminalProgress(TSink sink) : sink_(std::move(sink)) {}

void TTerminalProgress::Start(const TConvertStatus& /*status*/) {
  shown_ = false;
  lastDraw_ = 0;
}

void TTerminalProgress::Draw(const TConvertStatus& status) {
  const std::string line =
      FormatTerminalProgress(status.Converted, status.Total, status.Errors, status.Elapsed());
  // Back to the start of the line, the new text, and the rest of the old one erased.
  sink_("\r" + line + "\x1b[K");
  shown_ = true;
}

void TTerminalProgress::Progress(const TConvertStatus& status) {
  if (!Enabled()) return;
  const std::int64_t now = TickCount();
  // Timing starts from the status's StartTick, so items shorter than ShowAfterMs never show a
  // line.
  if (now - status.StartTick < ShowAfterMs) return;
  // The first draw is not throttled; each later one waits RedrawEveryMs after the last.
  if (shown_ && now - lastDraw_ < RedrawEveryMs) return;
  lastDraw_ = now;
  Draw(status);
}

void TTerminalProgress::End(const TConvertStatus& status) {
  // An item that ended before the line appeared leaves the terminal untouched.
  if (!Enabled() || !shown_) return;
  Draw(status);
  sink_("\n");
  shown_ = false;
}

}  // namespace vod

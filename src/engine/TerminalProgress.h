#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vod {

class TConvertStatus;

// One line of the command-line progress display: rows taken, and when the total is known the
// total, percent and remaining time, then the rate and any failed rows, e.g.
// "12000 / 48000 rows  25 %  3000 rows/s  Remaining: 00:00:12  2 failed".
std::string FormatTerminalProgress(std::int64_t converted, std::int64_t total, std::int64_t errors,
                                   std::int64_t elapsedMs);

// A single updating progress line on a terminal for long runs, driven by the status events of
// each item. It appears once an item has run for ShowAfterMs, is redrawn at most every
// RedrawEveryMs, and is finished with a line end when the item ends.
class TTerminalProgress {
 public:
  using TSink = std::function<void(std::string_view)>;

  // Writes to standard error, and only when standard error is a terminal.
  TTerminalProgress();
  // Writes to sink (always enabled).
  explicit TTerminalProgress(TSink sink);

  bool Enabled() const { return static_cast<bool>(sink_); }
  void Start(const TConvertStatus& status);
  void Progress(const TConvertStatus& status);
  void End(const TConvertStatus& status);

  std::int64_t ShowAfterMs = 1000;
  std::int64_t RedrawEveryMs = 250;

 private:
  void Draw(const TConvertStatus& status);

  TSink sink_;
  bool shown_ = false;
  std::int64_t lastDraw_ = 0;
};

}  // namespace vod

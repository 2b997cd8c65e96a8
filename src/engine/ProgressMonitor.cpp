/*
 * Turns 64-bit row counts into what an int-based bar and its labels can show. SetMax fixes Max,
 * BarScale and whether the bar is indeterminate. Step and SetPosition then convert positions
 * through BarUnits and keep the bar within its maximum, and Step also fills the status label with
 * counts and with elapsed and remaining time measured from StartTick. Every control pointer may be
 * null, and each method checks it before use.
 */
#include "engine/ProgressMonitor.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "app/base/AppSettings.h"
#include "app/base/TextUtils.h"
#include "engine/Tick.h"

namespace vod {

// Total 250,000 gives (250,000 + 99) / 100 = 2,500 before the cap; a negative total, such as -1
// for unknown, falls into the first branch and gives 1.
int ProgressStepSize(std::int64_t total) {
  std::int64_t step = 0;
  if (total < 100) {
    step = 1;
  } else if (total < 1000) {
    step = 10;
  } else if (total < 10000) {
    step = 100;
  } else {
    step = (total + 99) / 100;
  }
  // A MaxProgressStep of 0 or less means no cap.
  const int cap = AppGlobals().MaxProgressStep;
  if (cap > 0 && step > cap) step = cap;
  // The clamp matters only when there is no cap and the total is above about 214 billion, whose
  // hundredth exceeds int.
  return step > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                : static_cast<int>(step);
}

std::string PercentText(std::int64_t position, std::int64_t max) {
  char buffer[48];
  // %.0f rounds, so 2 of 3 shows "67 %". In this file ShowPercent is reached only when Max > 0, so
  // max is never zero here.
  std::snprintf(buffer, sizeof buffer, "%.0f %%",
                static_cast<double>(position) * 100.0 / static_cast<double>(max));
  return buffer;
}

void TGUIProgressMonitor::Bind(TProgressBarView* bar, TLabelView* statusLabel,
                               TLabelView* percentLabel, TLabelView* errorLabel) {
  Bar = bar;
  StatusLabel = statusLabel;
  PercentLabel = percentLabel;
  ErrorLabel = errorLabel;
  if (ErrorLabel != nullptr) {
    ErrorLabel->SetTextColor(kColorBlue);
    ErrorLabel->SetShowHint(true);
  }
  if (StatusLabel != nullptr) StatusLabel->SetShowHint(true);
  UnitText = "records";
  // Clear runs last, so the newly bound controls start empty.
  Clear();
}

int TGUIProgressMonitor::BarUnits(std::int64_t position) const {
  constexpr std::int64_t most = std::numeric_limits<int>::max();
  // Negative positions count as 0; with BarScale 2, position 5 is 2 units.
  const std::int64_t units = position < 0 ? 0 : position / BarScale;
  return static_cast<int>(units > most ? most : units);
}

void TGUIProgressMonitor::SetMax(std::int64_t total) {
  Indeterminate = total == -1;
  constexpr std::int64_t most = std::numeric_limits<int>::max();
  // BarScale is total divided by int max and rounded up, so total / BarScale fits in int; for
  // example, total 3,000,000,000 gives BarScale 2 and a bar maximum of 1,500,000,000.
  BarScale = total > most ? (total + most - 1) / most : 1;
  // An indeterminate bar starts with maximum 0, and ShowBarPosition raises it as rows arrive.
  if (Bar != nullptr) Bar->SetMax(Indeterminate ? 0 : BarUnits(total));
  Max = total;
}

void TGUIProgressMonitor::ShowBarPosition(std::int64_t position, bool stepping) {
  if (Bar == nullptr) return;
  // With an unknown total the maximum follows the position, one ahead while stepping, so the bar
  // does not look full during the run.
  if (Indeterminate) Bar->SetMax(BarUnits(stepping ? position + 1 : position));
  const int max = Bar->Max();
  const int units = BarUnits(position);
  // Clamped so that a position past the total never goes beyond the bar's maximum.
  Bar->SetPosition(units > max ? max : units);
}

void TGUIProgressMonitor::ShowPercent(std::int64_t position) {
  if (PercentLabel != nullptr) PercentLabel->SetText(PercentText(position, Max));
}

void TGUIProgressMonitor::Step(std::int64_t position) {
  // Positions that are not multiples of StepSize return at once, which keeps redraws rare; the > 0
  // test keeps a zero or negative StepSize away from the modulo.
  if (StepSize > 0 && position % StepSize != 0) return;
  ShowBarPosition(position, true);
  std::string totalText;
  // With no known total (Max 0 or -1) no percent is shown, and the total reads as "> position".
  if (Max > 0) {
    ShowPercent(position);
    totalText = std::to_string(Max);
  } else {
    totalText = "> " + std::to_string(position);
  }
  const std::int64_t elapsed = TickCount() - StartTick;
  std::int64_t remaining = 0;
  // The estimate needs a position and a total; at position 0 the remaining time stays 0.
  if (position != 0 && Max > 0) {
    remaining = std::llround(EstimateRemaining(
        static_cast<double>(position), static_cast<double>(Max), static_cast<double>(elapsed)));
  }
  // Position 500 of 2,000 gives "500 records / 2000 records    Elapsed: …    Remaining: …".
  SetStatusText(std::to_string(position) + " " + UnitText + " / " + totalText + " " + UnitText +
                "    Elapsed: " + FormatDuration(elapsed, false) +
                "    Remaining: " + FormatDuration(remaining, false));
}

// Unlike Step, this ignores StepSize and leaves the status text alone.
void TGUIProgressMonitor::SetPosition(std::int64_t position) {
  ShowBarPosition(position, false);
  if (Max > 0) ShowPercent(position);
}

void TGUIProgressMonitor::Clear() {
  if (Bar != nullptr) Bar->SetPosition(0);
  if (StatusLabel != nullptr) StatusLabel->SetText("");
  if (ErrorLabel != nullptr) ErrorLabel->SetText("");
  if (PercentLabel != nullptr) PercentLabel->SetText("");
}

void TGUIProgressMonitor::SetErrorText(const std::string& text) {
  if (ErrorLabel == nullptr) return;
  ErrorLabel->SetText(text);
  ErrorLabel->SetHint(text);
}

void TGUIProgressMonitor::SetStatusText(const std::string& text) {
  if (StatusLabel == nullptr) return;
  StatusLabel->SetText(text);
  StatusLabel->SetHint(text);
}

void TGUIProgressMonitor::SetStepSize(int n) {
  StepSize = n == 0 ? 1 : n;
}

void TGUIProgressMonitor::AppendStatus(const std::string& text) {
  // With no status label the text starts from an empty string, and SetStatusText then returns
  // without showing it.
  SetStatusText((StatusLabel != nullptr ? StatusLabel->Text() : std::string()) + "    " + text);
}

}  // namespace vod

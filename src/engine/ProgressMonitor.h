#pragma once

#include <cstdint>
#include <string>

#include "engine/ProgressDisplay.h"

namespace vod {

// Drives a progress display.
class TProgressMonitor {
 public:
  TProgressMonitor() = default;
  TProgressMonitor(const TProgressMonitor&) = delete;
  TProgressMonitor& operator=(const TProgressMonitor&) = delete;
  virtual ~TProgressMonitor() = default;
  // total -1 means unknown.
  virtual void SetMax(std::int64_t total) = 0;
  virtual void Step(std::int64_t position) = 0;
  virtual void SetPosition(std::int64_t position) = 0;
  virtual void Clear() = 0;
  virtual void SetErrorText(const std::string& text) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
};

// A monitor that shows nothing.
class TMockProgressMonitor : public TProgressMonitor {
 public:
  void SetMax(std::int64_t /*total*/) override {}
  void Step(std::int64_t /*position*/) override {}
  void SetPosition(std::int64_t /*position*/) override {}
  void Clear() override {}
  void SetErrorText(const std::string& /*text*/) override {}
  void SetStatusText(const std::string& /*text*/) override {}
};

// The step size of a progress display for a row total: 1 below 100 rows (and for an unknown
// total), 10 below 1,000, 100 below 10,000, otherwise a hundredth of the total rounded up; never
// above the MaxProgressStep setting.
int ProgressStepSize(std::int64_t total);

// A progress bar with a status label, a percent label and an error label. Any control may be
// missing.
class TGUIProgressMonitor : public TProgressMonitor {
 public:
  // Takes the controls (not owned): the error label turns blue, the error and status labels
  // show their hints, UnitText becomes "records", then Clear.
  void Bind(TProgressBarView* bar, TLabelView* statusLabel, TLabelView* percentLabel,
            TLabelView* errorLabel);

  // total -1 makes the bar indeterminate (maximum 0). A bar counts in int: beyond that range it
  // moves one step per BarScale rows.
  void SetMax(std::int64_t total) override;
  // Only for multiples of StepSize: the bar, the percent and the status text with elapsed and
  // remaining time.
  void Step(std::int64_t position) override;
  void SetPosition(std::int64_t position) override;
  // Bar position 0, the three labels emptied.
  void Clear() override;
  void SetErrorText(const std::string& text) override;
  void SetStatusText(const std::string& text) override;

  // StepSize = n, or 1 when n is 0.
  void SetStepSize(int n);
  // The status text becomes the current one + four blanks + text.
  void AppendStatus(const std::string& text);

  std::int64_t StartTick = 0;
  int StepSize = 1;
  std::string UnitText = "records";
  TProgressBarView* Bar = nullptr;
  TLabelView* StatusLabel = nullptr;
  TLabelView* ErrorLabel = nullptr;
  TLabelView* PercentLabel = nullptr;
  std::int64_t Max = 0;
  bool Indeterminate = false;
  // Rows per step of the bar: 1 unless the total passes the bar's int range.
  std::int64_t BarScale = 1;

 private:
  void ShowBarPosition(std::int64_t position, bool stepping);
  void ShowPercent(std::int64_t position);
  // position in steps of the bar, within the bar's int range.
  int BarUnits(std::int64_t position) const;
};

// p * 100 / max with no decimals, followed by " %".
std::string PercentText(int position, int max);

}  // namespace vod

/*
 * Drives an execute page during a conversion: status events feed a progress monitor that this
 * object owns, and every written line goes to the page's log list before the base class writes it
 * to the log file. Until Bind runs, the monitor has no controls and Page is null, so lines reach
 * only the log file.
 */
#include "engine/ProgressConvertOutputer.h"

#include "app/base/TextUtils.h"
#include "engine/ConvertStatus.h"
#include "engine/Tick.h"

namespace vod {

TProgressConvertOutputer::TProgressConvertOutputer()
    : monitor_(std::make_unique<TGUIProgressMonitor>()) {}

TProgressConvertOutputer::~TProgressConvertOutputer() = default;

void TProgressConvertOutputer::Bind(TProgressBarView* bar, TLabelView* statusLabel,
                                    TLogListView* page, TLabelView* percentLabel,
                                    TLabelView* errorLabel) {
  Page = page;
  monitor_->Bind(bar, statusLabel, percentLabel, errorLabel);
}

void TProgressConvertOutputer::Clear() {
  if (Page != nullptr) Page->Clear();
  monitor_->Clear();
}

void TProgressConvertOutputer::WriteLine(const std::string& text) {
  if (Page != nullptr) Page->AddLine(text);
  TConvertOutputer::WriteLine(text);
}

void TProgressConvertOutputer::ShowError(TConvertStatus& status) {
  WriteLine(status.ErrorText);
}

void TProgressConvertOutputer::ShowMessage(TConvertStatus& /*status*/) {}

void TProgressConvertOutputer::ShowStart(TConvertStatus& status) {
  monitor_->StartTick = TickCount();
  monitor_->SetMax(status.Total);
  // The step size grows with the total; for example, Total 5,000 gives a step of 100, so Step
  // redraws at rows 0, 100, 200 and so on.
  monitor_->SetStepSize(ProgressStepSize(status.Total));
  // Step(0) draws the starting state at once, since 0 is a multiple of any step size.
  monitor_->Step(0);
}

void TProgressConvertOutputer::ShowProgress(TConvertStatus& status) {
  monitor_->Step(status.Converted);
}

void TProgressConvertOutputer::ShowEnd(TConvertStatus& status) {
  // The maximum is set again, and SetPosition is used rather than Step, so the final position
  // shows even when Converted is not a multiple of the step size.
  monitor_->SetMax(status.Total);
  monitor_->SetPosition(status.Converted);
  std::string text = std::to_string(status.Converted) + " " + monitor_->UnitText +
                     ",    Elapsed: " + FormatDuration(status.Elapsed(), true);
  // The source and destination descriptions are added only when both are known.
  if (!status.SourceDescription.empty() && !status.DestDescription.empty())
    text += ".    " + status.SourceDescription + ",    " + status.DestDescription;
  text += ".    ";
  if (status.Errors > 0) text += std::to_string(status.Errors) + " rows can not convert.";
  monitor_->SetStatusText(text);
  WriteLine(text);

  std::string errorText;
  // The error label gets a pointer to the log when ErrorText is set, followed by the status
  // message; when both are empty the label is left untouched.
  if (!status.ErrorText.empty()) errorText = "Error, please see log.    ";
  if (!status.Message.empty()) errorText += status.Message;
  if (!errorText.empty()) monitor_->SetErrorText(errorText);
}

}  // namespace vod

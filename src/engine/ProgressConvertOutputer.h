#pragma once

#include <memory>

#include "engine/Outputer.h"
#include "engine/ProgressMonitor.h"

namespace vod {

// The outputer of a wizard's execute page: lines go into the page's log list (and into the
// session's log file when the page set one), and the progress of each item drives a progress
// monitor.
class TProgressConvertOutputer : public TConvertOutputer {
 public:
  TProgressConvertOutputer();
  ~TProgressConvertOutputer() override;

  // Gives the monitor its controls; page is the log list that receives the lines (may be null).
  void Bind(TProgressBarView* bar, TLabelView* statusLabel, TLogListView* page,
            TLabelView* percentLabel, TLabelView* errorLabel);

  // Empties the log list and clears the monitor.
  void Clear() override;
  // Adds the line to the log list, then writes it to the log file.
  void WriteLine(const std::string& text) override;

  void ShowError(TConvertStatus& status) override;
  // Nothing: the message is shown when the item ends.
  void ShowMessage(TConvertStatus& status) override;
  void ShowStart(TConvertStatus& status) override;
  void ShowEnd(TConvertStatus& status) override;
  void ShowProgress(TConvertStatus& status) override;

  TGUIProgressMonitor& Monitor() const { return *monitor_; }
  TLogListView* Page = nullptr;

 private:
  std::unique_ptr<TGUIProgressMonitor> monitor_;
};

}  // namespace vod

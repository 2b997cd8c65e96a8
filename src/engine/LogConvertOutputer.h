#pragma once

#include <memory>

#include "engine/Outputer.h"
#include "engine/TerminalProgress.h"

namespace vod {

// The outputer of a command-line run: the executor's lines and each item's errors, messages and
// closing lines go into the log file. On a terminal it also keeps a progress line on standard
// error while an item runs.
class TLogConvertOutputer : public TConvertOutputer {
 public:
  TLogConvertOutputer();
  ~TLogConvertOutputer() override;

  // WriteLine(ErrorText).
  void ShowError(TConvertStatus& status) override;
  // WriteLine(Message).
  void ShowMessage(TConvertStatus& status) override;
  void ShowStart(TConvertStatus& status) override;
  // The source and destination descriptions (when both are set), then the closing line.
  void ShowEnd(TConvertStatus& status) override;
  void ShowProgress(TConvertStatus& status) override;

  // Replaces the terminal progress line (null: none).
  void SetTerminalProgress(std::unique_ptr<TTerminalProgress> progress);
  TTerminalProgress* TerminalProgress() const { return terminal_.get(); }

 private:
  std::unique_ptr<TTerminalProgress> terminal_;
};

}  // namespace vod

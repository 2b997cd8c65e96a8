/*
 * Routes the status events of a command-line run. Errors and messages become log lines through
 * WriteLine; start, progress and end go to the terminal progress line when one is set. At an
 * item's end the progress line is closed before the log lines are written.
 */
#include "engine/LogConvertOutputer.h"

#include "engine/ConvertStatus.h"
#include "engine/TerminalProgress.h"

namespace vod {

TLogConvertOutputer::TLogConvertOutputer() : terminal_(std::make_unique<TTerminalProgress>()) {}

TLogConvertOutputer::~TLogConvertOutputer() = default;

void TLogConvertOutputer::SetTerminalProgress(std::unique_ptr<TTerminalProgress> progress) {
  terminal_ = std::move(progress);
}

void TLogConvertOutputer::ShowError(TConvertStatus& status) {
  WriteLine(status.ErrorText);
}

void TLogConvertOutputer::ShowMessage(TConvertStatus& status) {
  WriteLine(status.Message);
}

void TLogConvertOutputer::ShowStart(TConvertStatus& status) {
  // The terminal progress line may be null after SetTerminalProgress(nullptr); each call then only
  // skips it.
  if (terminal_) terminal_->Start(status);
}

void TLogConvertOutputer::ShowProgress(TConvertStatus& status) {
  if (terminal_) terminal_->Progress(status);
}

void TLogConvertOutputer::ShowEnd(TConvertStatus& status) {
  if (terminal_) terminal_->End(status);
  if (!status.SourceDescription.empty() && !status.DestDescription.empty()) {
    WriteLine(status.SourceDescription);
    WriteLine(status.DestDescription);
  }
  WriteLine(ItemEndLine(status));
}

}  // namespace vod

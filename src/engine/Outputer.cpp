/*
 * Base behaviour of the outputers: WriteLine sends text to the log file only when one is set,
 * BindStatus routes each status event to the matching Show method, and ItemEndLine builds an
 * item's closing text from the status counters.
 */
#include "engine/Outputer.h"

#include "app/base/Log.h"
#include "app/base/TextUtils.h"
#include "engine/ConvertStatus.h"

namespace vod {

void TOutputer::WriteLine(const std::string& text) {
  if (!LogFile.empty()) AppendLogLine(LogFile, text);
}

void TConvertOutputer::BindStatus() {
  if (Status == nullptr) return;
  // Each lambda captures this, so this outputer must stay alive for as long as Status can raise
  // these events.
  Status->OnStart = [this](TConvertStatus& status) { ShowStart(status); };
  Status->OnEnd = [this](TConvertStatus& status) { ShowEnd(status); };
  Status->OnError = [this](TConvertStatus& status) { ShowError(status); };
  Status->OnMessage = [this](TConvertStatus& status) { ShowMessage(status); };
  Status->OnProgress = [this](TConvertStatus& status) { ShowProgress(status); };
  Status->OnNotice = [this](TConvertStatus& status) { ShowNotice(status); };
}

void TConvertOutputer::ShowNotice(TConvertStatus& status) {
  WriteLine(status.Notice);
}

std::string ItemEndLine(const TConvertStatus& status) {
  std::string line = std::to_string(status.Converted) + " records" +
                     "    Elapsed: " + FormatDuration(status.Elapsed(), true);
  if (status.Errors > 0) line += ".  " + std::to_string(status.Errors) + " rows can not convert.";
  return line;
}

}  // namespace vod

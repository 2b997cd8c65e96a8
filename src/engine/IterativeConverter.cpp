/*
 * Runs the row loop of one item and keeps its status. Execute calls the derived class's hooks in a
 * fixed order. Loop checks the stop rules before every row, then converts the row, reports
 * progress and moves on. ReadFailed and WriteFailed, set by SourceFailed and DestinationFailed,
 * end the loop, and Loop then adds the rows never read to the errors. The report helpers put
 * ErrorText or Message into the status and fire its event.
 */
#include "engine/IterativeConverter.h"

#include <exception>

#include "app/base/Log.h"
#include "engine/contract/StopRequest.h"

namespace vod {

TIterativeConverter::TIterativeConverter() = default;
TIterativeConverter::~TIterativeConverter() = default;

bool TIterativeConverter::Execute() {
  Stage.clear();
  LoopCount = 0;
  ReadFailed = false;
  WriteFailed = false;
  MaxErrorsReached = false;
  // Nothing of the previous item may be counted for this one, whatever happens to it.
  status_.Clear();
  try {
    Init();
    if (SkipConvert()) {
      SkipItem();
    } else {
      StartConvert();
      try {
        Loop();
      } catch (...) {
        AfterFailedLoop();
        throw;
      }
      EndConvert();
    }
  } catch (...) {
    try {
      // Done runs on failure too; if it raises then, its error is only debug-logged so that the
      // item's own exception reaches the caller.
      Done();
    } catch (const std::exception& e) {
      GlobalLogger().Debug(std::string("Done after a failed item: ") + e.what());
    }
    throw;
  }
  Done();
  return true;
}

void TIterativeConverter::StartConvert() {
  StopRequested = false;
  LoggedErrors = 0;
  CalcTotalRows();
  status_.Reset();
}

void TIterativeConverter::SkipItem() {
  StopRequested = false;
  LoggedErrors = 0;
  CalcTotalRows();
  status_.Reset();
  status_.Finish();
}

void TIterativeConverter::EndConvert() {
  // The total is fixed only for a run that was not stopped and whose source and destination did
  // not fail.
  if (!WasStopped() && !ReadFailed && !WriteFailed) status_.FixTotal();
  status_.Finish();
}

void TIterativeConverter::Loop() {
  LoopCount = 0;
  for (;;) {
    Stage = "HasNext";
    // Checked before each row, so a stop or failure flag set during a row takes effect before the
    // next row, never in the middle of one.
    if (!HasNext() || StopRuleHolds()) break;
    Stage = "ConvertOneRecord";
    ConvertOneRecord();
    Stage = "DoAfterConvertSome";
    Progress(false);
    Stage = "Next";
    Next();
    ++LoopCount;
  }
  Stage.clear();
  AfterLoop();
  // AfterLoop runs first, so the errors of a final batch flush are counted before the rows never
  // read are added.
  if (ReadFailed) CountUnreadRows();
  if (WriteFailed) CountUnwrittenRows();
}

bool TIterativeConverter::StopRuleHolds() {
  if (!StopRequested && StopRequest != nullptr && StopRequest->Requested()) {
    StopRequested = true;
    if (OnStopNoticed) OnStopNoticed();
  }
  if (WasStopped() || ReadFailed || WriteFailed) return true;
  // Example: with MaxErrors 10 the loop stops before the row that follows the 11th error (Errors
  // 11 > 10).
  if (MaxErrors > 0 && status_.Errors > MaxErrors) {
    MaxErrorsReached = true;
    status_.Message = "Maxinum error count (" + std::to_string(MaxErrors) + ") exceeded. ";
    GlobalLogger().Info(status_.Message);
    status_.DoMessage();
    return true;
  }
  // An unknown count (-1) means the rows are read to their end.
  return !RowCountUnknown() && status_.Total >= 0 && status_.Total < CurrentIndex();
}

void TIterativeConverter::CountConverted(std::int64_t handled) {
  // Example: handled 50 with Errors 60 (lost and unread rows included) gives Converted 0.
  const std::int64_t converted = handled - status_.Errors;
  status_.Converted = converted < 0 ? 0 : converted;
}

void TIterativeConverter::Progress(bool afterLoop) {
  CountConverted(afterLoop ? LoopCount : LoopCount + 1);
  status_.DoProgress();
  if (ProcessMessages) ProcessMessages();
}

void TIterativeConverter::ReportRowError(const std::string& composed, const std::string& message) {
  status_.ErrorText = composed + "\r\n" + message;
  status_.DoError();
  // Every row error fires OnError, but the log gets only the first five messages of an item;
  // StartConvert resets the count.
  if (LoggedErrors < kMaxLoggedErrors) {
    GlobalLogger().Error(message);
    ++LoggedErrors;
  }
}

void TIterativeConverter::ReportPhaseException(const std::string& message) {
  status_.ErrorText = "On record index " + std::to_string(CurrentIndex()) + ", " + message;
  status_.DoError();
  GlobalLogger().Error(message);
}

void TIterativeConverter::SourceFailed(const std::string& position, const std::string& message) {
  ReadFailed = true;
  status_.ErrorText = "Read Data Error, at: " + position + "\r\n" + message;
  status_.DoError();
  GlobalLogger().Error(message);
}

void TIterativeConverter::DestinationFailed(const std::string& position, const std::string& message,
                                            std::int64_t lostRows) {
  WriteFailed = true;
  status_.Errors += lostRows;
  status_.ErrorText = "Write Data Error, at: " + position + "\r\n" + message;
  status_.DoError();
  GlobalLogger().Error(message);
}

void TIterativeConverter::CountUnwrittenRows() {
  const std::int64_t looped = LoopCount;
  std::string text = "The destination went away after " + std::to_string(looped) + " rows";
  // Example: Total 100 after 40 looped rows adds 60 errors. A total of -1 never exceeds the rows
  // looped, so nothing is added for it.
  if (status_.Total > looped) {
    const std::int64_t unread = status_.Total - looped;
    status_.Errors += unread;
    text += "; " + std::to_string(unread) + " more of " + std::to_string(status_.Total) +
            " rows were not read.";
  } else {
    text += ".";
  }
  status_.Message = text;
  GlobalLogger().Error(text);
  status_.DoMessage();
}

void TIterativeConverter::CountUnreadRows() {
  // The row being read when the source failed never arrived: the rows looped are all it gave.
  const std::int64_t read = LoopCount;
  std::string text = "The source failed after " + std::to_string(read) + " rows: ";
  if (status_.Total > read) {
    const std::int64_t unread = status_.Total - read;
    status_.Errors += unread;
    text +=
        std::to_string(unread) + " of " + std::to_string(status_.Total) + " rows were not read.";
  } else {
    text += "the rows after them were not read.";
  }
  status_.Message = text;
  GlobalLogger().Error(text);
  status_.DoMessage();
}

}  // namespace vod

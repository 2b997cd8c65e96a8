#include "engine/IterativeConverter.h"

#include <exception>

#include "app/base/Log.h"

namespace vod {

TIterativeConverter::TIterativeConverter() = default;
TIterativeConverter::~TIterativeConverter() = default;

bool TIterativeConverter::Execute() {
  Stage.clear();
  try {
    Init();
    if (!SkipConvert()) {
      StartConvert();
      Loop();
      EndConvert();
    }
  } catch (...) {
    try {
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

void TIterativeConverter::EndConvert() {
  if (!StopRequested) status_.FixTotal();
  status_.Finish();
}

void TIterativeConverter::Loop() {
  LoopCount = 0;
  for (;;) {
    Stage = "HasNext";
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
}

bool TIterativeConverter::StopRuleHolds() {
  if (StopRequested) return true;
  if (MaxErrors > 0 && status_.Errors > MaxErrors) {
    status_.Message = "Maxinum error count (" + std::to_string(MaxErrors) + ") exceeded. ";
    GlobalLogger().Info(status_.Message);
    status_.DoMessage();
    return true;
  }
  return !RowCountUnknown() && status_.Total < CurrentIndex();
}

void TIterativeConverter::Progress(bool batchCorrection) {
  const int converted = CurrentIndex() - (batchCorrection ? 1 : 0) - status_.Errors;
  status_.Converted = converted < 0 ? 0 : converted;
  status_.DoProgress();
  if (ProcessMessages) ProcessMessages();
}

void TIterativeConverter::ReportRowError(const std::string& composed, const std::string& message) {
  status_.ErrorText = composed + "\r\n" + message;
  status_.DoError();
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

}  // namespace vod

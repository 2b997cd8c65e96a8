#pragma once

#include <functional>
#include <string>

#include "engine/ConvertStatus.h"

namespace vod {

// The row loop of one conversion item with its stop rules. Before every row the loop stops when a
// stop was requested, when the errors passed the maximum error count (0 = no maximum) or, unless
// the row count is unknown, when the announced rows are done. Derived classes do the work of a
// row.
class TIterativeConverter {
 public:
  TIterativeConverter();
  TIterativeConverter(const TIterativeConverter&) = delete;
  TIterativeConverter& operator=(const TIterativeConverter&) = delete;
  virtual ~TIterativeConverter();

  // Runs one item: Init, then (unless SkipConvert) StartConvert, the loop and EndConvert, and
  // Done in every case. Raises when the item fails as a whole.
  bool Execute();
  // Asks the loop to end before the next row.
  void Stop() { StopRequested = true; }
  bool WasStopped() const { return StopRequested; }

  TConvertStatus& Status() { return status_; }
  const TConvertStatus& Status() const { return status_; }

  bool StopRequested = false;
  int MaxErrors = 0;
  // Error messages already written to the log for this item (at most 5 are).
  int LoggedErrors = 0;
  // Rows looped in this item.
  int LoopCount = 0;
  // The step the loop is in: "HasNext", "ConvertOneRecord", "DoAfterConvertSome" or "Next";
  // empty outside the loop.
  std::string Stage;
  // Lets the user interface process its pending events after every row (a stop request arrives
  // this way). Empty in command-line mode.
  std::function<void()> ProcessMessages;

  static constexpr int kMaxLoggedErrors = 5;

 protected:
  virtual void Init() {}
  virtual void StartConvert();
  virtual void AfterLoop() {}
  virtual void EndConvert();
  virtual void Done() {}
  virtual bool SkipConvert() { return false; }
  virtual bool HasNext() = 0;
  virtual void Next() = 0;
  virtual void ConvertOneRecord() = 0;
  virtual bool RowCountUnknown() { return status_.Total == -1; }
  virtual void CalcTotalRows() = 0;
  virtual int CurrentIndex() = 0;

  // Converted = CurrentIndex - Errors (minus one more with batchCorrection, when the reader
  // already stands after the last row), never below 0; then OnProgress and the pending events.
  void Progress(bool batchCorrection);
  // Reports a row error: ErrorText = composed + CR LF + message, OnError, and the message in the
  // log while fewer than five were logged. The caller counts the error first.
  void ReportRowError(const std::string& composed, const std::string& message);
  // Reports an exception that ends a phase: "On record index " + CurrentIndex + ", " + message.
  void ReportPhaseException(const std::string& message);

 private:
  void Loop();
  bool StopRuleHolds();

  TConvertStatus status_;
};

}  // namespace vod

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/ConvertStatus.h"

namespace vod {

class TStopRequest;

// The row loop of one conversion item with its stop rules. Before every row the loop stops when a
// stop was requested (by Stop or through the shared StopRequest), when the reading of the source
// or the destination failed, when the errors passed the maximum error count (0 = no maximum) or,
// unless the row count is unknown, when the announced rows are done. Derived classes do the work
// of a row.
class TIterativeConverter {
 public:
  TIterativeConverter();
  TIterativeConverter(const TIterativeConverter&) = delete;
  TIterativeConverter& operator=(const TIterativeConverter&) = delete;
  virtual ~TIterativeConverter();

  // Runs one item: Init, then (unless SkipConvert) StartConvert, the loop and EndConvert, and
  // Done in every case. Raises when the item fails as a whole; the status then still counts the
  // rows that were stored before the failure.
  bool Execute();
  // Asks the loop to end before the next row (from the thread that runs it; other threads and
  // signal handlers use the shared StopRequest).
  void Stop() { StopRequested = true; }
  // The same from another thread (a window whose run goes on a thread of its own). The request
  // holds until ClearStopRequest, also across the items that start after it.
  void RequestStop() { stopSignal_.store(true, std::memory_order_relaxed); }
  void ClearStopRequest() { stopSignal_.store(false, std::memory_order_relaxed); }
  bool StopSignalled() const { return stopSignal_.load(std::memory_order_relaxed); }
  bool WasStopped() const { return StopRequested || StopSignalled(); }

  TConvertStatus& Status() { return status_; }
  const TConvertStatus& Status() const { return status_; }

  bool StopRequested = false;
  std::int64_t MaxErrors = 0;
  // Error messages already written to the log for this item (at most 5 are).
  int LoggedErrors = 0;
  // Rows looped in this item: the rows handed to the writer.
  std::int64_t LoopCount = 0;
  // The step the loop is in: "HasNext", "ConvertOneRecord", "DoAfterConvertSome" or "Next";
  // empty outside the loop.
  std::string Stage;
  // The source failed part-way in the last run: the rows after the failure were not read, and the
  // item did not do its job.
  bool ReadFailed = false;
  // The destination went away in the last run and did not come back: the rows it did not
  // confirm and the rows after them were not converted.
  bool WriteFailed = false;
  // The last run ended its loop because the maximum error count was exceeded.
  bool MaxErrorsReached = false;
  // The loop of the last run ended before the source's last row: stopped, the source or the
  // destination failed, or too many errors.
  bool EndedEarly() const { return WasStopped() || ReadFailed || WriteFailed || MaxErrorsReached; }
  // The run's stop request (not owned; may be null), shared with whoever may stop the run.
  const TStopRequest* StopRequest = nullptr;
  // Called once per item when the loop ends because a stop was requested.
  std::function<void()> OnStopNoticed;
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
  // An item whose conversion is skipped: its status counts nothing (no row, no error).
  virtual void SkipItem();
  // The loop was left by an exception (which goes on to the caller): whatever the writer still
  // holds is stored, and the rows are counted.
  virtual void AfterFailedLoop() {}
  virtual bool HasNext() = 0;
  virtual void Next() = 0;
  virtual void ConvertOneRecord() = 0;
  virtual bool RowCountUnknown() { return status_.Total == -1; }
  virtual void CalcTotalRows() = 0;
  virtual std::int64_t CurrentIndex() = 0;

  // Converted = rows handed to the writer - Errors, never below 0; then OnProgress and the
  // pending events. During the loop the current row counts as handed; afterLoop counts only the
  // rows looped.
  void Progress(bool afterLoop);
  // Converted = handled - Errors, never below 0, without events.
  void CountConverted(std::int64_t handled);
  // Reports a row error: ErrorText = composed + CR LF + message, OnError, and the message in the
  // log while fewer than five were logged. The caller counts the error first.
  void ReportRowError(const std::string& composed, const std::string& message);
  // Reports an exception that ends a phase: "On record index " + CurrentIndex + ", " + message.
  void ReportPhaseException(const std::string& message);
  // The source could not deliver the next row (the stream broke off, the query failed on the
  // way): reported as a read error at position, and the loop ends before another row.
  void SourceFailed(const std::string& position, const std::string& message);
  // The destination went away for good: reported as a write error at position, lostRows (handed
  // to the writer, outcome unknown) count as not converted, and the loop ends before another row.
  void DestinationFailed(const std::string& position, const std::string& message,
                         std::int64_t lostRows);

 private:
  void Loop();
  bool StopRuleHolds();
  // After a failed read: the rows the source announced but never delivered count as not
  // converted, and the message says so.
  void CountUnreadRows();
  // After the destination went away: the same for the rows that were not read any more.
  void CountUnwrittenRows();

  TConvertStatus status_;
  std::atomic<bool> stopSignal_{false};
};

}  // namespace vod

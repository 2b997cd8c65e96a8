#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "app/base/Object.h"
#include "app/base/TextUtils.h"

namespace vod {

class TBatchOutputer;
class TConvertOutputer;
class TConvertSession;
class TGridDataConverter;
class TOutputer;
class TTaskSession;

// Runs a loaded session.
class TSessionExecutor : public TObject {
 public:
  // Keeps the session (not owned).
  virtual void SetSession(TTaskSession* session) { Session = session; }
  // Runs the whole session; false when it failed as a whole.
  virtual bool Execute() = 0;
  // Asks the run to end after the current row.
  virtual void Stop() = 0;
  // The outputer that receives the run's lines (not owned).
  virtual void SetOutputer(TOutputer* outputer) { Outputer = outputer; }

  TTaskSession* Session = nullptr;
  TOutputer* Outputer = nullptr;
};

// Runs a conversion session item by item: the session configures its convert item, the converter
// moves the rows, and every item is classified as "Success", "Partly" or "Failed". One item's
// failure never stops the next item. Closes with the total of records and, for sessions of many
// items, the item totals.
class TConvertSessionExecutor : public TSessionExecutor {
 public:
  TConvertSessionExecutor();
  ~TConvertSessionExecutor() override;

  // The session must be a TConvertSession; its convert item goes to the converter.
  void SetSession(TTaskSession* session) override;
  void SetOutputer(TOutputer* outputer) override;
  // The outputer that follows a session of many items item by item (not owned; may be null).
  void SetBatchOutputer(TBatchOutputer* outputer) { BatchOutputer = outputer; }

  // In windowed mode first copies the session to "recent." + its extension in the application
  // data folder for diagnosis. True unless an exception escaped the item loop.
  bool Execute() override;
  void Stop() override;
  // Asks the run to end after the current row, from any thread (a window whose run goes on a
  // thread of its own): writes nothing, takes effect between two rows, and holds for the items
  // that would follow. The run that sees it ends as stopped and clears it.
  void RequestStop();
  bool StopRequested() const { return stopSignal_.load(std::memory_order_relaxed); }
  // The item loop.
  virtual void Convert();

  TGridDataConverter& Converter() const { return *converter_; }

  bool Stopped = false;
  int ItemCount = 0;
  std::int64_t TotalRecords = 0;
  TConvertSession* ConvertSession = nullptr;
  TConvertOutputer* ConvertOutputer = nullptr;
  TBatchOutputer* BatchOutputer = nullptr;
  // Names of the items of the last run that failed (wholly or partly) and that succeeded.
  TStringList FailedItems;
  TStringList SucceededItems;

 private:
  // Writes the line to the outputer and to the debug log.
  void Report(const std::string& line);
  void WriteLine(const std::string& line);
  void ReportFailure(const std::exception& e, const std::string& where);
  void ReportItemState(const std::string& state);
  void DumpRecentSession();

  std::unique_ptr<TGridDataConverter> converter_;
  std::atomic<bool> stopSignal_{false};
};

// The path of the copy of the last session run in windowed mode: "recent." + the extension of
// the session's file (or its default extension) in the application data folder.
std::string RecentSessionFileName(const TTaskSession& session);

}  // namespace vod

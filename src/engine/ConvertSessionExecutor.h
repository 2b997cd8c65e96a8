#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "app/base/Object.h"
#include "app/base/TextUtils.h"
#include "engine/contract/StopRequest.h"

namespace vod {

class TBatchOutputer;
class TConvertOutputer;
class TConvertSession;
class TGridDataConverter;
class TOutputer;
class TResumeRecord;
class TTaskSession;
class IResumableWriter;

// Runs a loaded session.
class TSessionExecutor : public TObject {
 public:
  // Keeps the session (not owned).
  virtual void SetSession(TTaskSession* session) { Session = session; }
  // Runs the whole session; false when it failed as a whole.
  virtual bool Execute() = 0;
  // Asks the run to end after the current row. May be called from any thread.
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
  // Asks the run to end after the current row: the rows the writer holds are sent and confirmed
  // (or reported), the item closes as usual ("Stopped", its closing lines, the totals). Safe from
  // any thread, through the stop request.
  void Stop() override;
  // Asks the run to end after the current row, from any thread (a window whose run goes on a
  // thread of its own): writes nothing, takes effect between two rows, and holds for the items
  // that would follow. The run that sees it ends as stopped and clears it.
  void RequestStop();
  bool StopRequested() const { return stopSignal_.load(std::memory_order_relaxed); }
  // Shares a stop request with others (a signal handler, a window): the run ends when it is
  // requested, and clears it when the item loop ends. Null: the executor's own.
  void UseStopRequest(TStopRequest* request);
  TStopRequest& StopRequest() const { return *stop_; }
  // The item loop.
  virtual void Convert();

  TGridDataConverter& Converter() const { return *converter_; }

  // A stop was noticed in the current run; cleared when the item loop ends.
  bool Stopped = false;
  int ItemCount = 0;
  std::int64_t TotalRecords = 0;
  TConvertSession* ConvertSession = nullptr;
  TConvertOutputer* ConvertOutputer = nullptr;
  TBatchOutputer* BatchOutputer = nullptr;
  // The session file whose runs are recorded for resuming (empty: none is). A run that does not
  // convert every item completely leaves a record of where each item stopped; a run that does
  // removes it.
  std::string ResumeSessionFile;
  // The run goes on from the record of the last run of ResumeSessionFile: items that were
  // converted completely are skipped, the others go on after their last row whose outcome was
  // known (or from their first row when their documents take their "_id" from a column).
  bool Resume = false;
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
  // Writes "Stopped" once when the run notices the stop request.
  void NoteStopped();
  // Points the current item (index) at where the broken run left it; false when it cannot go on
  // (reported as the item's failure).
  bool ResumeItem(int index, const TResumeRecord& record, IResumableWriter* writer);
  // Records where the current item (index) stopped and, unless quiet, says so in the log.
  void RecordBreak(int index, bool failed, const TResumeRecord& record, TResumeRecord& next,
                   IResumableWriter* writer, bool quiet);

  std::unique_ptr<TGridDataConverter> converter_;
  std::atomic<bool> stopSignal_{false};
  int resumePoints_ = 0;  // items of the current run with a point to go on from
  TStopRequest ownStop_;
  TStopRequest* stop_ = &ownStop_;
};

// The path of the copy of the last session run in windowed mode: "recent." + the extension of
// the session's file (or its default extension) in the application data folder.
std::string RecentSessionFileName(const TTaskSession& session);

}  // namespace vod

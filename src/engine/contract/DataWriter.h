#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/Exception.h"
#include "app/base/Object.h"
#include "app/base/TextUtils.h"

namespace vod {

class TDataReader;
class TStopRequest;
class TTableStruct;

// The destination went away and did not come back within the writer's retries: the item cannot go
// on. LostRows counts the rows handed to the writer whose outcome it cannot report (sent but not
// confirmed, or not sent at all); the converter counts them as not converted and ends the item.
class EDestinationLost : public Exception {
 public:
  EDestinationLost(const std::string& message, std::int64_t lostRows)
      : Exception(message), LostRows(lostRows) {}
  std::int64_t LostRows;
};

// Rows of sample values of a source (up to 10 rows, each the texts of all columns).
using TSampleRows = std::vector<TStringList>;

// Receives one record at a time, column by column, as text.
class TDataWriter : public TObject {
 public:
  // Destination field names, one per column the converter passes, in column order.
  virtual TStringList FieldNames() = 0;
  // A run of a whole session begins (before its first item): what the writer does at most once
  // per run, such as emptying a destination for "Replace", is due again.
  virtual void BeginSessionRun() {}
  // The run of the session ended (however its items ended): what the writer held for the run,
  // such as a lock on its destination, is let go.
  virtual void EndSessionRun() {}
  virtual void BeforeWork() {}
  virtual void AfterWork() {}
  virtual void NewRecord() {}
  // The view is valid only during the call: a writer that keeps the value copies it.
  virtual void SetValue(int /*index*/, std::string_view /*text*/) {}
  // Stores the record; raises when the destination refuses it.
  virtual void Write() {}
  // Records are buffered and stored in batches.
  virtual bool IsBatch() const { return false; }
  // For a failed batch: the rejected rows as lines of the rejected-row file.
  virtual std::string FailedRowsText() const { return ""; }
  // For a failed batch: the rejected rows as values, one list per row in column order. A batch
  // writer that gives them has them written to the rejected-row file in exactly the form of the
  // rows refused one by one; otherwise FailedRowsText is written as it is.
  virtual std::vector<TStringList> FailedRows() const { return {}; }
  // For a failed batch: the message to report.
  virtual std::string BatchErrorText() const { return ""; }
  // For a failed batch: how many rows it lost.
  virtual std::int64_t FailedCount() const { return 0; }
  // Stores what is still buffered.
  virtual void FlushBatch() {}
  // Rows handed to the writer since BeginRun whose outcome is final (stored, or reported as
  // refused), counted from the first one without a gap; -1 for a writer that settles every row
  // in Write. Known after FlushBatch for the whole item.
  virtual std::int64_t ResolvedRows() const { return -1; }
  // Problems the writer met that refused no row, one text each, such as stored documents whose
  // write concern the server could not confirm. Taking them forgets them; the converter takes
  // them at the end of an item and reports each.
  virtual TStringList TakeWarnings() { return {}; }
  // What the writer did that the user should know of but that refused no row, one text each:
  // values stored in another form than their column's type gives, fields stored under another
  // name. Taking them forgets them; the converter logs each at the end of an item, which does
  // not make the item fail.
  virtual TStringList TakeNotices() { return {}; }
  virtual std::string DestDescription() const { return ""; }
  virtual bool NeedsSourceStruct() const { return true; }
  virtual void InitBySourceTableStruct(const TTableStruct& /*tableStruct*/) {}
  // Called once the reader is open, before the first row: the reader whose rows arrive (it stands
  // on each row while the row is written, so its PositionText names the row) and the run's
  // maximum error count (0: none). A writer that holds rows back uses them to give every row the
  // outcome and the texts it would have had if it had been written alone.
  virtual void BeginRun(const TDataReader& /*reader*/, std::int64_t /*maxErrors*/) {}
  virtual bool WantsSourceSample() const { return false; }
  virtual void ReadSourceSample(const TSampleRows& /*rows*/) {}

  // "DataWriter class " + class name + CR LF + " Desc: " + DestDescription.
  std::string DescribeWriter() const;

  // Where the writer reports what happened on the way without failing a row (such as a
  // connection that broke and was made again): one line each. Set by the converter for a run.
  void SetNoticeSink(std::function<void(const std::string&)> sink) {
    noticeSink_ = std::move(sink);
  }
  // The run's stop request (not owned; may be null): a writer that waits (before connecting
  // again) gives up waiting once a stop is requested.
  void SetStopRequest(const TStopRequest* request) { stopRequest_ = request; }

 protected:
  void Notice(const std::string& line) const {
    if (noticeSink_) noticeSink_(line);
  }
  const TStopRequest* StopRequest() const { return stopRequest_; }

 private:
  std::function<void(const std::string&)> noticeSink_;
  const TStopRequest* stopRequest_ = nullptr;
};

}  // namespace vod

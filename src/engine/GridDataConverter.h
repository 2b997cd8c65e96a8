#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "app/base/TextUtils.h"
#include "engine/IterativeConverter.h"

namespace vod {

class TBadFileCreator;
class TConvertItem;
class TDataReader;
class TDataWriter;

// Moves the rows of a convert item from its reader chain to its writer, column by column, and
// writes the rows the destination refused into the item's rejected-row file. Row errors are
// counted and reported; they never end the item.
class TGridDataConverter : public TIterativeConverter {
 public:
  TGridDataConverter();
  ~TGridDataConverter() override;

  // The session's convert item (not owned).
  void SetItem(TConvertItem* item) { Item = item; }

  TConvertItem* Item = nullptr;
  int FieldCount = 0;
  TDataReader* Reader = nullptr;
  TDataWriter* Writer = nullptr;
  TBadFileCreator* BadFileCreator = nullptr;
  // The writer could not finish the destination (AfterWork failed) in the last run: the rows may
  // have been taken, but the item did not end cleanly.
  bool EndFailed = false;
  // The writer reported problems of stored rows in the last run (such as a write concern the
  // server could not confirm): the rows are counted, but the item did not end cleanly.
  bool WriterWarned = false;
  // The last run did not do all of its job although no row error says so: the source failed
  // part-way, the destination went away, the destination could not be finished, or the writer
  // reported a problem.
  // Rejected rows of the last run could not all be written to the rejected-row file (they are in
  // the log).
  bool BadFileLost = false;
  bool Incomplete() const {
    return ReadFailed || WriteFailed || EndFailed || WriterWarned || BadFileLost;
  }

  // Rows after which write failures are no longer written to the debug log one by one.
  static constexpr int kDebugWriteErrors = 20;

 protected:
  void Init() override;
  bool SkipConvert() override;
  void SkipItem() override;
  void CalcTotalRows() override;
  void StartConvert() override;
  void ConvertOneRecord() override;
  void Next() override;
  bool HasNext() override;
  bool RowCountUnknown() override;
  std::int64_t CurrentIndex() override;
  void AfterLoop() override;
  void AfterFailedLoop() override;
  void EndConvert() override;
  void Done() override;

 private:
  void ReadError(const std::exception& e);
  void SetValueError(int column, std::string_view value, const std::exception& e);
  void WriteError(const std::exception& e);
  void BatchWriteError(const std::exception& e);
  // Sends what a batch writer still holds; refused rows are counted and written to the
  // rejected-row file.
  void FlushWriter();
  // Reports what the writer met that refused no row: warnings (the item is then incomplete) and
  // notices (logged only).
  void ReportWriterWarnings();
  // A line of the writer that failed no row: into the log and to the outputer.
  void ReportNotice(const std::string& line);
  // The current row's plain values (for a rejected row the file could not take).
  TStringList CurrentRowValues();
  // A rejected row the file could not take goes into the log, so that it is not lost.
  void KeepRejectedRowInLog(const TStringList& values);
  // The item's line about rejected rows the file could not take.
  void ReportLostRejectedRows();
  // Finishes the destination (AfterWork) when this item ends it and it was begun in this run.
  // False when that failed (reported as a phase exception).
  bool FinishDestination();

  // The destination of a many-to-one run has been begun (BeforeWork ran) in the current run. An
  // item that begins one resets it, so that a first item that was skipped or failed leaves the
  // beginning to the next item that converts.
  bool destinationBegun_ = false;
};

}  // namespace vod

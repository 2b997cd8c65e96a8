/*
 * Drives one convert item through the row loop. Init takes the reader, writer and rejected-row
 * file from the item, opens the reader and gives the writer the stop request and a notice sink.
 * StartConvert begins the destination, ConvertOneRecord copies each column from reader to writer,
 * and AfterLoop or AfterFailedLoop flush a batch writer. A failed row is counted in the status and
 * goes to the rejected-row file or, when that refuses it, into the log. destinationBegun_ carries
 * over between the items of a many-to-one run, so a later item can begin or finish the destination
 * that an earlier item left.
 */
#include "engine/GridDataConverter.h"

#include "app/base/AppSettings.h"
#include "app/base/Exception.h"
#include "app/base/Log.h"
#include "app/base/TextUtils.h"
#include "app/base/Utf8.h"
#include "engine/BadFileCreator.h"
#include "engine/ConvertItem.h"
#include "engine/contract/DataReader.h"
#include "engine/contract/DataWriter.h"

namespace vod {

namespace {

void Debug(const std::string& text) {
  GlobalLogger().Debug(text);
}

}  // namespace

TGridDataConverter::TGridDataConverter() = default;
TGridDataConverter::~TGridDataConverter() = default;

// The pointers are cleared before Prepare so that, when Prepare or Open raises, Done sees nulls
// for whatever this item did not set, instead of the previous item's reader and writer.
void TGridDataConverter::Init() {
  if (Item == nullptr) throw Exception("TGridDataConverter.Init: no convert item");
  EndFailed = false;
  BadFileLost = false;
  WriterWarned = false;
  // Only an item that starts a destination resets the flag; a later item of a many-to-one run
  // keeps the state left by the item before it.
  if (Item->StartsDestination()) destinationBegun_ = false;
  Reader = nullptr;
  Writer = nullptr;
  BadFileCreator = nullptr;
  Debug("TGridDataConverter.Init ConvertItem.Prepare");
  Item->Prepare();
  Debug("TGridDataConverter.Init DataReader");
  Reader = Item->DataReader;
  if (Reader == nullptr) throw Exception("TGridDataConverter.Init: the item has no reader");
  Debug("TGridDataConverter.Init DataWriter");
  Writer = Item->DataWriter;
  if (Writer == nullptr) throw Exception("TGridDataConverter.Init: the item has no writer");
  Debug("TGridDataConverter.Init BadFileCreator");
  BadFileCreator = Item->BadFileCreator.get();
  MaxErrors = Item->ErrorsToAllow();
  Status().SourceDescription = Reader->SourceDescription();
  Status().DestDescription = Writer->DestDescription();
  Debug("TGridDataConverter.SetupNeedDebugOnRecordLevel: -1");
  Debug("TGridDataConverter.Init DataReader.Open");
  Reader->Open();
  Debug("TGridDataConverter.Init ConvertItem.DoAfterDataReaderOpen");
  Item->DoAfterDataReaderOpen();
  Debug("TGridDataConverter.Init BadFileCreator.StartCreate");
  BadFileCreator->StartCreate();
  FieldCount = Reader->FieldCount();
  Writer->SetStopRequest(StopRequest);
  // The sink captures this; Done clears it again so the writer keeps no pointer to the converter
  // after the item.
  Writer->SetNoticeSink([this](const std::string& line) { ReportNotice(line); });
  Writer->BeginRun(*Reader, MaxErrors);
}

void TGridDataConverter::ReportNotice(const std::string& line) {
  GlobalLogger().Info(line);
  Status().Notice = line;
  Status().DoNotice();
}

// Only a count of exactly 0 skips the item; any other count, including a negative one, converts
// it.
bool TGridDataConverter::SkipConvert() {
  return Reader->RecordCount() == 0 && AppGlobals().NotCreateEmptyExportFile;
}

void TGridDataConverter::SkipItem() {
  TIterativeConverter::SkipItem();
  // The last item of a many-to-one run finishes the destination that an earlier item began.
  FinishDestination();
}

void TGridDataConverter::CalcTotalRows() {
  Status().Total = Reader->RecordCount();
  Debug("CalcTotalRows: " + std::to_string(Status().Total));
}

void TGridDataConverter::StartConvert() {
  TIterativeConverter::StartConvert();
  try {
    // The writer is begun when this item starts a destination, or when no earlier item of the run
    // got as far as BeforeWork (it was skipped or failed first).
    if (Item->StartsDestination() || !destinationBegun_) {
      Debug("TGridDataConverter.StartConvert DataWriter.BeforeWork");
      Writer->BeforeWork();
      destinationBegun_ = true;
    }
    Debug("TGridDataConverter.StartConvert DataReader.GotoIndex");
    // A reader with a known, positive count is moved to its first row (index 1); one with an
    // unknown count or no rows stays where Open left it.
    if (!Reader->RowCountUnknown() && Reader->RecordCount() > 0) Reader->GotoIndex(1);
    Debug("TGridDataConverter.StartConvert Done");
  } catch (const std::exception& e) {
    // Reported with the current record index, then rethrown so that Execute runs Done and the item
    // fails as a whole.
    ReportPhaseException(e.what());
    throw;
  }
}

// Each step is guarded on its own, so a failure costs only the current row. A read or SetValue
// failure counts one error and drops the row before Write. Only EDestinationLost sets WriteFailed,
// which ends the loop at the next stop check.
void TGridDataConverter::ConvertOneRecord() {
  try {
    Writer->NewRecord();
  } catch (const EDestinationLost& e) {
    DestinationFailed(Reader->PositionText(), e.what(), e.LostRows);
    // No value of this row reaches the writer; DestinationFailed has already added the rows the
    // writer lost to the errors.
    return;
  }
  for (int i = 0; i < FieldCount; ++i) {
    std::string_view value;
    try {
      value = Reader->FilteredValue(i);
    } catch (const std::exception& e) {
      Debug("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(" + std::to_string(i) +
            ")");
      ReadError(e);
      return;
    }
    try {
      Writer->SetValue(i, value);
    } catch (const std::exception& e) {
      Debug("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" + std::to_string(i) + ")");
      SetValueError(i, value, e);
      return;
    }
  }
  try {
    Writer->Write();
  } catch (const EDestinationLost& e) {
    DestinationFailed(Reader->PositionText(), e.what(), e.LostRows);
  } catch (const std::exception& e) {
    // Errors is the count before this failure is added. So, while fewer than 20 errors of any kind
    // were counted, each write failure is logged with its position; at exactly 20 one summary line
    // is logged, and after that nothing.
    const std::int64_t errors = Status().Errors;
    if (errors < kDebugWriteErrors) {
      Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write " + Reader->PositionText() +
            ": " + e.what());
    } else if (errors == kDebugWriteErrors) {
      Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20");
    }
    // A batch writer reports the failed rows of a whole batch, so the errors come from its
    // FailedCount rather than one per exception.
    if (Writer->IsBatch()) {
      BatchWriteError(e);
    } else {
      WriteError(e);
    }
  }
}

// SourceFailed sets ReadFailed, so the loop ends at the next stop check and Loop then counts the
// rows that were never read.
void TGridDataConverter::Next() {
  try {
    Reader->Next();
  } catch (const std::exception& e) {
    // A source that cannot move on has no rows left to give: the item ends here.
    SourceFailed(Reader->PositionText(), e.what());
  }
}

bool TGridDataConverter::HasNext() {
  return Reader->HasNext();
}

bool TGridDataConverter::RowCountUnknown() {
  return Reader->RowCountUnknown();
}

std::int64_t TGridDataConverter::CurrentIndex() {
  return Reader->RecordIndex();
}

void TGridDataConverter::FlushWriter() {
  // A writer that is not a batch writer holds nothing back, so there is nothing to send.
  if (!Writer->IsBatch()) return;
  try {
    Writer->FlushBatch();
  } catch (const EDestinationLost& e) {
    DestinationFailed(Reader->PositionText(), e.what(), e.LostRows);
    // The rows refused before the destination went away are still to be reported.
    FlushWriter();
  } catch (const std::exception& e) {
    BatchWriteError(e);
  }
}

void TGridDataConverter::ReportWriterWarnings() {
  // The warning lists are drained here; each warning becomes a phase exception and sets
  // WriterWarned, which makes Incomplete true.
  for (const std::string& warning : Writer->TakeWarnings()) {
    WriterWarned = true;
    ReportPhaseException(warning);
  }
  // Notices inform; the item does not count as failed for them.
  for (const std::string& notice : Writer->TakeNotices()) {
    GlobalLogger().Info(notice);
    Status().Message = notice;
    Status().DoMessage();
  }
}

void TGridDataConverter::AfterLoop() {
  if (Writer->IsBatch()) {
    FlushWriter();
    // Counted after the flush in both cases, so that the rows of a failed last batch are not
    // reported as converted.
    Progress(true);
  }
  ReportWriterWarnings();
}

void TGridDataConverter::AfterFailedLoop() {
  // The rows handed to the writer so far: the current one too, once the loop was past HasNext.
  const std::int64_t handled = LoopCount + (Stage.empty() || Stage == "HasNext" ? 0 : 1);
  try {
    // Each step is guarded so that a second failure is only debug-logged; otherwise it would
    // replace the original exception that Execute rethrows.
    FlushWriter();
  } catch (const std::exception& e) {
    Debug(std::string("TGridDataConverter.AfterFailedLoop: ") + e.what());
  }
  // Counted after the flush so that its refused rows are subtracted, and before the warnings so
  // that a failing report cannot skip the count.
  CountConverted(handled);
  try {
    ReportWriterWarnings();
  } catch (const std::exception& e) {
    Debug(std::string("TGridDataConverter.AfterFailedLoop: ") + e.what());
  }
}

bool TGridDataConverter::FinishDestination() {
  try {
    if (Item->EndsDestination() && destinationBegun_) {
      Debug("TGridDataConverter.EndConvert DataWriter.AfterWork");
      // The flag is cleared before AfterWork, so an AfterWork that raises is not tried again for
      // the same destination by a later item.
      destinationBegun_ = false;
      Writer->AfterWork();
    }
    Debug("TGridDataConverter.EndConvert Done");
  } catch (const std::exception& e) {
    EndFailed = true;
    ReportPhaseException(e.what());
    return false;
  }
  return true;
}

void TGridDataConverter::EndConvert() {
  // When the destination cannot be finished, the rejected-row reports and the base EndConvert
  // (fixing the total, Finish) are skipped.
  if (!FinishDestination()) return;
  if (BadFileCreator->HasRows())
    ReportPhaseException("Please see the Bad File: " + BadFileCreator->FileName() + ".");
  ReportLostRejectedRows();
  TIterativeConverter::EndConvert();
}

void TGridDataConverter::ReportLostRejectedRows() {
  const std::int64_t lost = BadFileCreator->LostRows();
  if (lost == 0) return;
  BadFileLost = true;
  // Example: lost 3 gives "3 rejected rows could not be written to the rejected-row file ... this
  // log lists them after ...".
  ReportPhaseException(std::to_string(lost) + (lost == 1 ? " rejected row" : " rejected rows") +
                       " could not be written to the rejected-row file " +
                       BadFileCreator->FileName() + " (" + BadFileCreator->LostReason() +
                       "); this log lists " + (lost == 1 ? "it" : "them") +
                       " after \"Rejected row not written to the rejected-row file\".");
}

void TGridDataConverter::Done() {
  // Each pointer may still be null when Init raised before setting it.
  if (Writer != nullptr) {
    Writer->SetNoticeSink(nullptr);
    Writer->SetStopRequest(nullptr);
  }
  if (BadFileCreator != nullptr) BadFileCreator->Finish();
  if (Reader != nullptr) Reader->Close();
}

void TGridDataConverter::ReadError(const std::exception& e) {
  ++Status().Errors;
  ReportRowError("Read Data Error, at: " + Reader->PositionText(), e.what());
}

void TGridDataConverter::SetValueError(int column, std::string_view value,
                                       const std::exception& e) {
  ++Status().Errors;
  // Example: "Set Value Error, at <position>, Col: 2 [<field name>], Value: <value>", to which
  // ReportRowError adds CR LF and the exception message.
  std::string composed =
      "Set Value Error, at " + Reader->PositionText() + ", Col: " + std::to_string(column) + " [";
  composed += Reader->FieldName(column);
  composed += "], Value: ";
  composed += value;
  // Into the rejected-row file first: a report that fails (the log cannot be written) must not
  // lose the row.
  if (!BadFileCreator->AddCurrentRow()) KeepRejectedRowInLog(CurrentRowValues());
  ReportRowError(composed, e.what());
}

TStringList TGridDataConverter::CurrentRowValues() {
  TStringList values;
  // The plain Value, not FilteredValue, is kept. A column that raises ends the list there, so the
  // logged row may be shorter than FieldCount.
  try {
    for (int i = 0; i < FieldCount; ++i) values.emplace_back(Reader->Value(i));
  } catch (const std::exception& e) {
    Debug(std::string("TGridDataConverter.CurrentRowValues: ") + e.what());
  }
  return values;
}

void TGridDataConverter::KeepRejectedRowInLog(const TStringList& values) {
  ReportNotice("Rejected row not written to the rejected-row file: " +
               TBadFileCreator::FormatRow(values));
}

void TGridDataConverter::WriteError(const std::exception& e) {
  ++Status().Errors;
  std::string composed = "Write Data Error, at: " + Reader->PositionText() + "\r\n";
  // Each column is listed with its filtered, trimmed value and its utf8::Length; the listing stops
  // at the first column that cannot be read.
  for (int i = 0; i < FieldCount; ++i) {
    std::string value;
    try {
      value = Trim(Reader->FilteredValue(i));
    } catch (const std::exception&) {
      break;
    }
    composed += "Col: " + std::to_string(i) + "  Value: " + value +
                "  Length: " + std::to_string(utf8::Length(value)) + "\r\n";
  }
  if (!BadFileCreator->AddCurrentRow()) KeepRejectedRowInLog(CurrentRowValues());
  ReportRowError(composed, e.what());
}

void TGridDataConverter::BatchWriteError(const std::exception& e) {
  Status().Errors += Writer->FailedCount();
  const std::vector<TStringList> rows = Writer->FailedRows();
  if (!rows.empty()) {
    // AddRows returns how many rows the file took. Example: 5 failed rows, 3 taken, so rows 3 and
    // 4 go into the log. A writer that gives no rows gives only their text.
    for (std::size_t i = BadFileCreator->AddRows(rows); i < rows.size(); ++i)
      KeepRejectedRowInLog(rows[i]);
  } else {
    BadFileCreator->AddRowsText(Writer->FailedRowsText());
  }
  ReportRowError(Writer->BatchErrorText(), e.what());
}

}  // namespace vod

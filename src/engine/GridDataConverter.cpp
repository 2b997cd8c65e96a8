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

void TGridDataConverter::Init() {
  if (Item == nullptr) throw Exception("TGridDataConverter.Init: no convert item");
  EndFailed = false;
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
  Writer->BeginRun(*Reader, MaxErrors);
}

bool TGridDataConverter::SkipConvert() {
  return Reader->RecordCount() == 0 && AppGlobals().NotCreateEmptyExportFile;
}

void TGridDataConverter::CalcTotalRows() {
  Status().Total = Reader->RecordCount();
  Debug("CalcTotalRows: " + std::to_string(Status().Total));
}

void TGridDataConverter::StartConvert() {
  TIterativeConverter::StartConvert();
  try {
    if (Item->StartsDestination()) {
      Debug("TGridDataConverter.StartConvert DataWriter.BeforeWork");
      Writer->BeforeWork();
    }
    Debug("TGridDataConverter.StartConvert DataReader.GotoIndex");
    if (!Reader->RowCountUnknown() && Reader->RecordCount() > 0) Reader->GotoIndex(1);
    Debug("TGridDataConverter.StartConvert Done");
  } catch (const std::exception& e) {
    ReportPhaseException(e.what());
    throw;
  }
}

void TGridDataConverter::ConvertOneRecord() {
  Writer->NewRecord();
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
  } catch (const std::exception& e) {
    const int errors = Status().Errors;
    if (errors < kDebugWriteErrors) {
      Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write " + Reader->PositionText() +
            ": " + e.what());
    } else if (errors == kDebugWriteErrors) {
      Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20");
    }
    if (Writer->IsBatch()) {
      BatchWriteError(e);
    } else {
      WriteError(e);
    }
  }
}

void TGridDataConverter::Next() {
  try {
    Reader->Next();
  } catch (const std::exception& e) {
    ReadError(e);
  }
}

bool TGridDataConverter::HasNext() {
  return Reader->HasNext();
}

bool TGridDataConverter::RowCountUnknown() {
  return Reader->RowCountUnknown();
}

int TGridDataConverter::CurrentIndex() {
  return Reader->RecordIndex();
}

void TGridDataConverter::AfterLoop() {
  if (!Writer->IsBatch()) return;
  try {
    Writer->FlushBatch();
  } catch (const std::exception& e) {
    BatchWriteError(e);
  }
  // Counted after the flush in both cases, so that the rows of a failed last batch are not
  // reported as converted.
  Progress(true);
}

void TGridDataConverter::EndConvert() {
  try {
    if (Item->EndsDestination()) {
      Debug("TGridDataConverter.EndConvert DataWriter.AfterWork");
      Writer->AfterWork();
    }
    Debug("TGridDataConverter.EndConvert Done");
  } catch (const std::exception& e) {
    EndFailed = true;
    ReportPhaseException(e.what());
    return;
  }
  if (BadFileCreator->HasRows())
    ReportPhaseException("Please see the Bad File: " + BadFileCreator->FileName() + ".");
  TIterativeConverter::EndConvert();
}

void TGridDataConverter::Done() {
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
  std::string composed =
      "Set Value Error, at " + Reader->PositionText() + ", Col: " + std::to_string(column) + " [";
  composed += Reader->FieldName(column);
  composed += "], Value: ";
  composed += value;
  ReportRowError(composed, e.what());
  BadFileCreator->AddCurrentRow();
}

void TGridDataConverter::WriteError(const std::exception& e) {
  ++Status().Errors;
  std::string composed = "Write Data Error, at: " + Reader->PositionText() + "\r\n";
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
  ReportRowError(composed, e.what());
  BadFileCreator->AddCurrentRow();
}

void TGridDataConverter::BatchWriteError(const std::exception& e) {
  Status().Errors += Writer->FailedCount();
  ReportRowError(Writer->BatchErrorText(), e.what());
  const std::vector<TStringList> rows = Writer->FailedRows();
  if (!rows.empty()) {
    BadFileCreator->AddRows(rows);
  } else {
    BadFileCreator->AddRowsText(Writer->FailedRowsText());
  }
}

}  // namespace vod

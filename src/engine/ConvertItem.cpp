/*
 * Prepares one item of a conversion from its source, destination, row-selection, type and misc
 * options, leaving DataReader and DataWriter ready to use. In a multi-item run into one
 * destination, only the first item prepares the destination. Later items keep the writer of an
 * earlier item, refreshing it when the destination asks. With a "part" row selection, DataReader
 * points at a TPartRowDataReader window over the source reader, owned by rowWindow_.
 * DoAfterDataReaderOpen, meant for after the reader opens, checks the window again, gives the
 * reader to the bad-file creator and compares column counts.
 */
#include "engine/ConvertItem.h"

#include "app/base/Exception.h"
#include "app/base/Log.h"
#include "app/base/TextUtils.h"
#include "engine/BadFileCreator.h"
#include "engine/contract/DataReader.h"
#include "engine/contract/DataWriter.h"
#include "engine/contract/FilterDataReader.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/ConvertTypeOptions.h"
#include "session/DestOptions.h"
#include "session/SourceOptions.h"

namespace vod {

namespace {

void Debug(const std::string& text) {
  GlobalLogger().Debug(text);
}

}  // namespace

TConvertItem::TConvertItem() : BadFileCreator(std::make_unique<TBadFileCreator>()) {}

TConvertItem::~TConvertItem() = default;

int TConvertItem::ErrorsToAllow() const {
  return MiscOptions != nullptr ? MiscOptions->ErrorsToAllow : 0;
}

bool TConvertItem::StartsDestination() const {
  return DestOptions == nullptr || !DestOptions->MultiItem || DestOptions->FirstItem;
}

bool TConvertItem::EndsDestination() const {
  return DestOptions == nullptr || !DestOptions->MultiItem || DestOptions->LastItem;
}

void TConvertItem::Prepare() {
  if (SourceOptions == nullptr || DestOptions == nullptr || RowsSelectOptions == nullptr)
    throw Exception("TConvertItem.Prepare: the item is not configured");
  // The row window of the previous item wraps a reader that may go away now.
  DataReader = nullptr;
  // DataReader is cleared before the window is destroyed, so it never points at a freed window.
  rowWindow_.reset();

  Debug("SourceOptions.PrepareConvert");
  TLog::GetLogger("cmdline").Debug("SourceOptions.PrepareConvert");
  SourceOptions->PrepareConvert();
  Debug("SourceOptions.DataReader");
  DataReader = &SourceOptions->DataReader();

  // A later item with no refresh keeps the DataWriter of an earlier item. The null check below
  // catches the case where there is none.
  if (!DestOptions->MultiItem || DestOptions->FirstItem) {
    Debug("DestOptions.PrepareConvert");
    DestOptions->PrepareConvert();
    Debug("DestOptions.DataWriter");
    DataWriter = DestOptions->DataWriter();
  } else if (DestOptions->NeedsRefreshAfterFirst()) {
    Debug("SourceOptions.SelectAllColumns");
    SourceOptions->SelectAllColumns();
    // The reader was set up for the first table's selection; it must now deliver every column in
    // the order of the field list the destination takes, or values would land under the names of
    // other columns.
    SourceOptions->RefreshTableStruct();
    SourceOptions->OpenReader();
    DataReader = &SourceOptions->DataReader();
    Debug("DestOptions.RefreshAfterNTo1First");
    DestOptions->RefreshAfterNTo1First(SourceOptions->SourceColumnNames);
    DataWriter = DestOptions->DataWriter();
  }
  if (DataWriter == nullptr) throw Exception("TConvertItem.Prepare: the destination has no writer");

  Debug("ConfigDataReaderWithConvertRowsSelectOptions");
  rowWindow_.reset();
  // Lower-cased, so "Part" or "PART" also select a window.
  if (LowerCase(RowsSelectOptions->LoadRowsType) == "part") {
    const std::int64_t skip = RowsSelectOptions->SkipRows;
    // This uses the count the reader knows now; DoAfterDataReaderOpen repeats the check once the
    // reader is open.
    CheckSkipRows(DataReader->RecordCount());
    rowWindow_ =
        std::make_unique<TPartRowDataReader>(DataReader, RowsSelectOptions->LoadRows, skip + 1);
    DataReader = rowWindow_.get();
  }

  if (DataWriter->NeedsSourceStruct()) {
    Debug("FDataWriter.InitBySourceTableStruct");
    DataWriter->InitBySourceTableStruct(SourceOptions->TableStruct());
  }
  const bool tableDest = ConvertTypeOptions != nullptr && ConvertTypeOptions->DestType == "Table";
  // A source sample is read only for a multi-item run or a table destination, and only when the
  // writer wants one.
  if ((MultiItem || tableDest) && DataWriter->WantsSourceSample()) {
    Debug("FDataWriter.ReadSourceSample");
    DataWriter->ReadSourceSample(SourceOptions->SampleRows);
  }

  Debug(SourceOptions->GetLogText());
  Debug(DestOptions->GetLogText());
  Debug(DataReader->Describe());
  Debug(DataWriter->DescribeWriter());
}

void TConvertItem::CheckSkipRows(std::int64_t count) const {
  const std::int64_t skip = RowsSelectOptions->SkipRows;
  // A count of 0 or less passes. With skip 10, 10 rows throw since 10 < 11, and 11 rows pass.
  if (count > 0 && count < skip + 1) {
    throw Exception("Error: Skip rows (" + std::to_string(skip) + ") >= Total rows (" +
                    std::to_string(count) + ")");
  }
}

void TConvertItem::DoAfterDataReaderOpen() {
  // A database reader counts its rows only when it opens, so the window is checked again here:
  // skipping past the end must fail the item, not convert nothing and report success.
  if (rowWindow_) CheckSkipRows(rowWindow_->Inner()->RecordCount());
  // DataReader may be the window, so the rejected-row file gets the window's field names and row
  // values.
  BadFileCreator->SetReader(DataReader);
  const int readColumns = DataReader->FieldCount();
  const int writeColumns = static_cast<int>(DataWriter->FieldNames().size());
  // More read columns than the writer has names is fatal; fewer are allowed.
  if (readColumns > writeColumns) {
    const std::size_t selected =
        SourceOptions != nullptr ? SourceOptions->SelectedColumnIndexes.size() : 0;
    const std::size_t origin =
        SourceOptions != nullptr ? SourceOptions->SourceColumnNames.size() : 0;
    throw Exception("ReadColumnCount: " + std::to_string(readColumns) +
                    " > WriteColumnCount: " + std::to_string(writeColumns) +
                    ", SourceOptions.SelectedColumnCount: " + std::to_string(selected) +
                    ", SourceOptions.OriginColumnCount: " + std::to_string(origin) + ". ");
  }
}

}  // namespace vod

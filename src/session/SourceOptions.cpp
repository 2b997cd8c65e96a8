/*
 * Keeps one source item's column selection and data preview, and hands out the reader a conversion
 * reads from. SelectedColumnIndexes and SelectedColumnNames are the shared state: the file stores
 * them, PrepareConvert checks them against SourceColumnNames, and DataReader turns them into a
 * column filter. The reader, table structure and column adapter are each created on first access
 * and owned here. RefreshStructure fills the column names and sample rows from the reader, then
 * closes it through a scope guard.
 */
#include "session/SourceOptions.h"

#include "app/base/IniFile.h"
#include "engine/contract/DataReader.h"
#include "engine/contract/FilterDataReader.h"
#include "source/types/TableStruct.h"

namespace vod {
namespace {

// An empty value is an empty list; otherwise the pieces between the bars.
TStringList SplitBars(const std::string& value) {
  if (value.empty()) return {};
  return SplitText(value, "|");
}

// Closes the reader when the structure refresh leaves early.
class TReaderCloser {
 public:
  explicit TReaderCloser(TDataReader& reader) : reader_(reader) {}
  // A destructor is implicitly noexcept, so an exception escaping Close would end the program; it
  // is swallowed instead.
  ~TReaderCloser() {
    try {
      reader_.Close();
    } catch (...) {
      // The refresh already failed; its error is the one that matters.
    }
  }
  TReaderCloser(const TReaderCloser&) = delete;
  TReaderCloser& operator=(const TReaderCloser&) = delete;

 private:
  TDataReader& reader_;
};

}  // namespace

TSourceOptions::TSourceOptions() = default;
TSourceOptions::~TSourceOptions() = default;

void TSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TStringList positions;
  positions.reserve(SelectedColumnIndexes.size());
  for (const std::string& index : SelectedColumnIndexes)
    positions.push_back(std::to_string(StrToInt64(index) + 1));
  auto ini = OpenIniFile(fileName);
  ini->WriteString(section, "Columns", JoinText(positions, "|"));
  ini->WriteString(section, "SelectedColumnNames", JoinText(SelectedColumnNames, "|"));
  ini->WriteBool(section, "MapColumns", MapColumns);
  ini->UpdateFile();
}

void TSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  auto ini = OpenIniFile(fileName);
  MapColumns = ini->ReadBool(section, "MapColumns", false);
  if (ini->ValueExists(section, "Columns")) {
    TStringList indexes;
    for (const std::string& position : SplitBars(ini->ReadString(section, "Columns", "")))
      indexes.push_back(std::to_string(StrToInt64(position) - 1));
    SelectedColumnIndexes = std::move(indexes);
  }
  if (ini->ValueExists(section, "SelectedColumnNames"))
    SelectedColumnNames = SplitBars(ini->ReadString(section, "SelectedColumnNames", ""));
}

bool TSourceOptions::SameAs(const TDataConvertModel& other) const {
  // A model of another type is never equal; MapColumns must match, and so must both lists,
  // including their order.
  const auto* o = dynamic_cast<const TSourceOptions*>(&other);
  return o && SelectedColumnIndexes == o->SelectedColumnIndexes &&
         SelectedColumnNames == o->SelectedColumnNames && MapColumns == o->MapColumns;
}

void TSourceOptions::AfterLoad() {
  RefreshStructure();
}

std::string TSourceOptions::GetLogText() const {
  return TDataConvertModel::GetLogText() + "\r\nSource:" + GetSourceText();
}

std::unique_ptr<TTableStruct> TSourceOptions::CreateTableStruct() {
  return std::make_unique<TTableStruct>();
}

TDataReader& TSourceOptions::DataReader() {
  // Names are mapped to current positions before wrapping, so the adapter filters by where the
  // named columns sit in this source now. The adapter is given the address of
  // SelectedColumnIndexes.
  if (AllColumnsSelected()) return Reader();
  ResolveSelectedNames();
  return *ColumnAdapter().Wrap(&Reader(), &SelectedColumnIndexes);
}

void TSourceOptions::Open() {
  OpenReader();
}

void TSourceOptions::ApplySelectionToStruct() {
  TableStruct().SetFields(SelectedColumnNames);
}

TStringList TSourceOptions::GetSelectedColumnNames() const {
  TStringList names;
  names.reserve(SelectedColumnIndexes.size());
  for (const std::string& index : SelectedColumnIndexes) {
    const std::int64_t position = StrToInt64(index);
    // A position outside SourceColumnNames yields an empty name instead of failing, so the result
    // has one entry per selected index.
    const bool known =
        position >= 0 && position < static_cast<std::int64_t>(SourceColumnNames.size());
    names.push_back(known ? SourceColumnNames[static_cast<std::size_t>(position)] : "");
  }
  return names;
}

void TSourceOptions::ValidateSelection() {
  // With 3 source columns last is 2, and any index of 3 or more discards the whole selection,
  // which PrepareConvert then replaces with all columns.
  const std::int64_t last = static_cast<std::int64_t>(SourceColumnNames.size()) - 1;
  for (const std::string& index : SelectedColumnIndexes) {
    if (StrToInt64(index) > last) {
      SelectedColumnIndexes.clear();
      return;
    }
  }
}

int TSourceOptions::IndexOfColumn(const std::string& name) const {
  for (std::size_t i = 0; i < SourceColumnNames.size(); ++i)
    if (SameText(SourceColumnNames[i], name)) return static_cast<int>(i);
  return -1;
}

void TSourceOptions::RefreshTableStruct() {
  ApplySelectionToStruct();
}

void TSourceOptions::PrepareConvert() {
  // Order matters: the refresh must fill SourceColumnNames before ValidateSelection and
  // SelectAllColumns read it, and the table structure takes the final selection before the reader
  // is opened.
  BeforePrepare();
  RefreshStructure();
  ValidateSelection();
  if (SelectedColumnIndexes.empty()) SelectAllColumns();
  RefreshTableStruct();
  OpenReader();
}

void TSourceOptions::SelectAllColumns() {
  SelectedColumnIndexes.clear();
  SelectedColumnIndexes.reserve(SourceColumnNames.size());
  for (std::size_t i = 0; i < SourceColumnNames.size(); ++i)
    SelectedColumnIndexes.push_back(std::to_string(i));
  SelectedColumnNames = SourceColumnNames;
}

void TSourceOptions::ClearStructure() {
  SourceColumnNames.clear();
  SampleRows.clear();
  TableStruct().Clear();
}

bool TSourceOptions::AllColumnsSelected() const {
  // Name mode compares trimmed names in order, joined by CR LF: selected "a","b" against source
  // "b","a" is false even though the sets are equal. Without names, only the counts are compared.
  if (UsesColumnNames() && !SelectedColumnNames.empty()) {
    TStringList selected, source;
    for (const std::string& name : SelectedColumnNames) selected.push_back(Trim(name));
    for (const std::string& name : SourceColumnNames) source.push_back(Trim(name));
    return Trim(JoinText(selected, "\r\n")) == Trim(JoinText(source, "\r\n"));
  }
  return SelectedColumnIndexes.size() == SourceColumnNames.size();
}

void TSourceOptions::ResolveSelectedNames() {
  if (SelectedColumnNames.empty()) return;
  TStringList indexes;
  indexes.reserve(SelectedColumnNames.size());
  for (const std::string& name : SelectedColumnNames)
    indexes.push_back(std::to_string(IndexOfColumn(name)));
  SelectedColumnIndexes = std::move(indexes);
}

bool TSourceOptions::IsColumnSelected(int position) const {
  return SelectionRank(position) >= 0;
}

int TSourceOptions::SelectionRank(int position) const {
  // Indexes are compared as decimal text: for selection "2","0", position 0 has rank 1.
  const std::string text = std::to_string(position);
  for (std::size_t i = 0; i < SelectedColumnIndexes.size(); ++i)
    if (SelectedColumnIndexes[i] == text) return static_cast<int>(i);
  return -1;
}

void TSourceOptions::ClearSelection() {
  SelectedColumnIndexes.clear();
  SelectedColumnNames.clear();
}

void TSourceOptions::AddSelectedColumn(int position, const std::string& name) {
  SelectedColumnIndexes.push_back(std::to_string(position));
  SelectedColumnNames.push_back(name);
}

void TSourceOptions::RefreshStructure() {
  // Cleared first, so a failing open or read leaves empty column and sample lists rather than the
  // previous item's.
  ClearStructure();
  Open();
  TDataReader& reader = Reader();
  if (!WithSampleRows) {
    // The columns alone: a source that can be described is not run for them.
    reader.OpenColumns();
    // The guard is made only after the open call returns, so an open that throws is not closed
    // here.
    TReaderCloser closer(reader);
    for (int i = 0; i < reader.FieldCount(); ++i) SourceColumnNames.push_back(reader.FieldName(i));
    return;
  }
  reader.OpenFirst();
  TReaderCloser closer(reader);
  const int fieldCount = reader.FieldCount();
  for (int i = 0; i < fieldCount; ++i) SourceColumnNames.push_back(reader.FieldName(i));
  ReadSampleRows(reader);
}

void TSourceOptions::ReadSampleRows(TDataReader& reader) {
  const int fieldCount = reader.FieldCount();
  // A reader that cannot count its rows (or whose count failed) is read until it ends (still at
  // most SampleRowCount).
  const bool countKnown = !reader.RowCountUnknown() && reader.RecordCount() >= 0;
  // With a known count of 3, the loop stops after 3 rows; otherwise it stops at SampleRowCount or
  // when HasNext reports the end.
  while (static_cast<int>(SampleRows.size()) < SampleRowCount &&
         (!countKnown || static_cast<std::int64_t>(SampleRows.size()) < reader.RecordCount())) {
    // The first row is read where the reader already stands; each later row needs one Next first.
    if (!SampleRows.empty()) reader.Next();
    if (!reader.HasNext()) break;
    TStringList row;
    row.reserve(static_cast<std::size_t>(fieldCount));
    for (int i = 0; i < fieldCount; ++i) row.emplace_back(reader.Value(i));
    SampleRows.push_back(std::move(row));
  }
}

TDataReader& TSourceOptions::Reader() {
  if (!reader_) reader_ = CreateReader();
  return *reader_;
}

TTableStruct& TSourceOptions::TableStruct() {
  if (!tableStruct_) tableStruct_ = CreateTableStruct();
  return *tableStruct_;
}

TPartColumnDataReaderAdapter& TSourceOptions::ColumnAdapter() {
  if (!columnAdapter_) columnAdapter_ = std::make_unique<TPartColumnDataReaderAdapter>();
  return *columnAdapter_;
}

void TSourceOptions::SetReader(std::unique_ptr<TDataReader> reader) {
  // The column filter may point at the old reader; it goes first.
  columnAdapter_.reset();
  reader_ = std::move(reader);
}

}  // namespace vod

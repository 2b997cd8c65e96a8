#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/base/TextUtils.h"
#include "engine/contract/DataWriter.h"  // TSampleRows
#include "session/DataConvertModel.h"

namespace vod {

class TDataReader;
class TTableStruct;
class TPartColumnDataReaderAdapter;

// Set types of a per-item source options.
inline constexpr const char* SetType1To1 = "SetType1To1";
inline constexpr const char* SetTypeNTo1 = "SetTypeNTo1";
inline constexpr const char* SetTypeNToN = "SetTypeNToN";

// Generic options of one source item: which columns are read, in which order, and a preview of the
// data. Keys: Columns (1-based positions joined by "|"), SelectedColumnNames, MapColumns.
// Derived classes add their keys and build the actual reader.
class TSourceOptions : public TDataConvertModel {
 public:
  TSourceOptions();
  ~TSourceOptions() override;
  TSourceOptions(const TSourceOptions&) = delete;
  TSourceOptions& operator=(const TSourceOptions&) = delete;

  // Model contract. AfterLoad is the structure refresh: it re-reads the source's column names
  // through the reader (and up to 10 sample rows when WithSampleRows is set). The source sets
  // call AfterLoad whenever the options are pointed at an item, so a derived class that
  // overrides it calls this one too.
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // Both selections (positions and names) and MapColumns equal.
  bool SameAs(const TDataConvertModel& other) const override;
  void AfterLoad() override;
  // The model's default line, CR LF, "Source:" + GetSourceText().
  std::string GetLogText() const override;

  // Creates an empty table structure (the derived class binds it to its source).
  virtual std::unique_ptr<TTableStruct> CreateTableStruct();
  // The reader to convert from: the reader itself when all columns are selected, otherwise the
  // reader wrapped by the column adapter so that it delivers exactly the selected columns.
  virtual TDataReader& DataReader();
  // Creates the reader object.
  virtual std::unique_ptr<TDataReader> CreateReader() = 0;
  // Points the reader at the current source item with the columns in use.
  virtual void OpenReader() = 0;
  // Points the reader at the source for the sample rows; calls OpenReader by default.
  virtual void Open();
  // Gives SelectedColumnNames to the table structure.
  virtual void ApplySelectionToStruct();
  // For every selected position, the name at that position of SourceColumnNames.
  virtual TStringList GetSelectedColumnNames() const;
  // Clears SelectedColumnIndexes when a position lies beyond the last source column.
  virtual void ValidateSelection();
  // Selections are matched by name.
  virtual bool UsesColumnNames() const { return true; }
  virtual void BeforePrepare() {}
  // Position of name in SourceColumnNames (ASCII case-insensitive), or -1.
  virtual int IndexOfColumn(const std::string& name) const;
  // Calls ApplySelectionToStruct.
  virtual void RefreshTableStruct();
  // A description of the source item.
  virtual std::string GetSourceText() const = 0;
  // The current item's short name.
  virtual std::string GetItemText() const = 0;
  // Points the options at another source item of the same kind.
  virtual void SetItemName(const std::string& name) = 0;

  // Before every run of an item: BeforePrepare, structure refresh, ValidateSelection, all columns
  // when nothing is selected, RefreshTableStruct, OpenReader.
  void PrepareConvert();
  void SelectAllColumns();
  // Empties SourceColumnNames, SampleRows and the table structure.
  void ClearStructure();
  bool AllColumnsSelected() const;
  // Rebuilds SelectedColumnIndexes from SelectedColumnNames (names win over stored positions).
  void ResolveSelectedNames();
  bool IsColumnSelected(int position) const;
  // Rank of position in the selection (0-based), or -1.
  int SelectionRank(int position) const;
  void ClearSelection();
  void AddSelectedColumn(int position, const std::string& name);
  // The structure refresh (AfterLoad of the base): the column names from the reader's
  // OpenColumns, which learns them without running the source where it can; with
  // WithSampleRows, from OpenFirst together with up to SampleRowCount sample rows.
  void RefreshStructure();

  // The reader made by CreateReader (created on first use); owned.
  TDataReader& Reader();
  bool HasReader() const { return reader_ != nullptr; }
  // The table structure (created by CreateTableStruct on first use); owned.
  TTableStruct& TableStruct();
  TPartColumnDataReaderAdapter& ColumnAdapter();

  // Set by OpenReader: the columns whose values order the rows the reader delivers and identify
  // each (a table's primary key, else a unique index over NOT NULL columns); empty when the
  // source has none (a query, a view).
  TStringList KeyColumns;
  // Values of KeyColumns after which the reader starts (a resumed run); empty: from the first
  // row. Read by OpenReader.
  TStringList ResumeAfter;
  // The values of KeyColumns of the row that is the given number (1-based) among the rows the
  // reader delivers; empty when the source has no key.
  virtual TStringList KeyOfRow(std::int64_t /*number*/) { return {}; }

  std::string SetType = SetType1To1;
  // The file of the session these options belong to (empty while it was never saved); set for
  // every item it runs. A source that has no name of its own (a query) is known by it.
  std::string SessionFileName;
  std::string ItemName;
  std::string ItemCaption;
  bool MapColumns = false;
  TStringList SelectedColumnIndexes;  // decimal, 0-based, in conversion order
  TStringList SelectedColumnNames;
  TStringList SourceColumnNames;  // refreshed from the reader, never saved
  TSampleRows SampleRows;         // up to 10 rows; refreshed, never saved
  // The structure refresh reads sample rows too. Only where something shows them (the wizard's
  // data preview): a run needs none, and reading them would run the source once more.
  bool WithSampleRows = false;

  static constexpr int SampleRowCount = 10;

 protected:
  // Reads up to SampleRowCount rows of reader, which stands on its first row, into SampleRows.
  void ReadSampleRows(TDataReader& reader);
  // Replaces the reader (for derived classes that build it themselves).
  void SetReader(std::unique_ptr<TDataReader> reader);

 private:
  std::unique_ptr<TDataReader> reader_;
  std::unique_ptr<TTableStruct> tableStruct_;
  std::unique_ptr<TPartColumnDataReaderAdapter> columnAdapter_;
};

}  // namespace vod

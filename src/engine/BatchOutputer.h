#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/base/Object.h"
#include "engine/ProgressDisplay.h"
#include "engine/ProgressMonitor.h"

namespace vod {

// Follows a session of many items item by item.
class TBatchOutputer : public TObject {
 public:
  virtual void SetSourceName(const std::string& name) = 0;
  virtual void SetState(const std::string& state) = 0;
  // Records converted by the item.
  virtual void SetItemRecords(std::int64_t records) = 0;
  virtual void SetDestName(const std::string& name) = 0;
  virtual void BeginBatch() = 0;
  virtual void SetItemCount(int count) = 0;
  virtual void EndBatch(std::int64_t totalRecords) = 0;
  virtual void ShowMessage(const std::string& text) = 0;
};

// Shows the state and record count of each item in its row of an item grid.
class TGridBatchOutputer : public TBatchOutputer {
 public:
  // Keeps the grid (not owned) and installs the colouring of the state column.
  void Bind(TItemGridView* grid);

  // The current row becomes the first row whose source cell equals name, or else the first that
  // equals it ignoring case; none when no row matches.
  void SetSourceName(const std::string& name) override;
  void SetState(const std::string& state) override;
  void SetItemRecords(std::int64_t records) override;
  // A text or button column takes the text; a list column gets the name among its choices and
  // the cell set to it. Nothing when the grid has no destination column.
  void SetDestName(const std::string& name) override;
  // Empties the state and count cells of all rows.
  void BeginBatch() override;
  void SetItemCount(int /*count*/) override {}
  void EndBatch(std::int64_t /*totalRecords*/) override {}
  void ShowMessage(const std::string& /*text*/) override {}

  // Red for "Failed", purple for "Partly", green for "Success", olive otherwise.
  static TColor StateColor(const std::string& state);

  int CurrentRow = -1;
  int SourceColumn = 0;
  int StateColumn = 1;
  int RecordsColumn = 2;
  // -1 when the grid has no destination column.
  int DestColumn = 3;
  TItemGridView* Grid = nullptr;

 private:
  bool HasColumn(int column) const;
  void SetCurrentCell(int column, const std::string& text);
};

// Shows a session of many items as one progress bar that steps once per converted item.
class TProgressBatchOutputer : public TBatchOutputer {
 public:
  TProgressBatchOutputer();
  ~TProgressBatchOutputer() override;

  // Gives the monitor its controls, the unit text and step size 1.
  void Bind(TProgressBarView* bar, TLabelView* statusLabel, const std::string& unitText,
            TLabelView* percentLabel, TLabelView* errorLabel);

  void SetSourceName(const std::string& name) override;
  // Counts the item as done unless the state is "Failed".
  void SetState(const std::string& state) override;
  void SetItemRecords(std::int64_t records) override;
  void SetDestName(const std::string& name) override;
  void BeginBatch() override;
  void SetItemCount(int count) override;
  // Appends "Total Records: " + total to the status text.
  void EndBatch(std::int64_t totalRecords) override;
  // The monitor's error text.
  void ShowMessage(const std::string& text) override;

  TGUIProgressMonitor& Monitor() const { return *monitor_; }

  std::string SourceName;
  std::string DestName;
  int DoneCount = 0;
  std::int64_t ItemRecords = 0;
  int ItemTotal = 0;

 private:
  // Steps to DoneCount once both names of the item are known.
  void Update();

  std::unique_ptr<TGUIProgressMonitor> monitor_;
};

}  // namespace vod

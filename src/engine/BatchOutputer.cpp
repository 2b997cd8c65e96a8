/*
 * Two TBatchOutputer implementations, driven with the same per-item calls. SetSourceName starts
 * each item. The grid variant picks the row that later SetState, SetItemRecords and SetDestName
 * calls write into, and ignores them while no row is picked. The progress variant keeps the item's
 * names, its record count and a running count of items not failed, and steps a TGUIProgressMonitor
 * it owns. BeginBatch resets what either variant shows for a new session.
 */
#include "engine/BatchOutputer.h"

#include "app/base/TextUtils.h"
#include "engine/Tick.h"

namespace vod {

// --- TGridBatchOutputer ----------------------------------------------------------------------

TColor TGridBatchOutputer::StateColor(const std::string& state) {
  // Exact, case-sensitive comparisons; any other text, including an empty cell, gives olive.
  if (state == "Failed") return kColorRed;
  if (state == "Partly") return kColorPurple;
  if (state == "Success") return kColorGreen;
  return kColorOlive;
}

void TGridBatchOutputer::Bind(TItemGridView* grid) {
  Grid = grid;
  if (Grid == nullptr) return;
  // The callback captures this. It checks Grid again because Bind(nullptr) later clears Grid but
  // leaves the callback installed.
  Grid->SetCellColor([this](int column, int row) -> std::optional<TColor> {
    if (Grid == nullptr || column != StateColumn) return std::nullopt;
    return StateColor(Grid->Cell(column, row));
  });
}

bool TGridBatchOutputer::HasColumn(int column) const {
  return Grid != nullptr && column >= 0 && column < Grid->ColumnCount();
}

void TGridBatchOutputer::SetCurrentCell(int column, const std::string& text) {
  // Nothing happens when the column is absent (DestColumn -1, say) or no row is picked.
  if (!HasColumn(column) || CurrentRow < 0 || CurrentRow >= Grid->RowCount()) return;
  Grid->SetCell(column, CurrentRow, text);
}

void TGridBatchOutputer::SetSourceName(const std::string& name) {
  // Resetting first means an unknown name leaves no row picked, so the item's later calls do not
  // overwrite the previous item's row.
  CurrentRow = -1;
  if (!HasColumn(SourceColumn)) return;
  const int rows = Grid->RowCount();
  for (int row = 0; row < rows; ++row) {
    if (Grid->Cell(SourceColumn, row) == name) {
      CurrentRow = row;
      return;
    }
  }
  // The exact pass comes first: with rows "Data" and "data", the name "data" picks its own row,
  // not the first that matches ignoring case.
  for (int row = 0; row < rows; ++row) {
    if (SameText(Grid->Cell(SourceColumn, row), name)) {
      CurrentRow = row;
      return;
    }
  }
}

void TGridBatchOutputer::SetState(const std::string& state) {
  SetCurrentCell(StateColumn, state);
}

void TGridBatchOutputer::SetItemRecords(std::int64_t records) {
  SetCurrentCell(RecordsColumn, std::to_string(records));
}

void TGridBatchOutputer::SetDestName(const std::string& name) {
  if (!HasColumn(DestColumn)) return;
  if (Grid->ColumnKind(DestColumn) == TItemGridView::TColumnKind::List) {
    const TStringList choices = Grid->Choices(DestColumn);
    bool known = false;
    for (const std::string& choice : choices) known = known || choice == name;
    // A name not yet offered by a list column is added, so the cell can hold it.
    if (!known) Grid->AddChoice(DestColumn, name);
  }
  SetCurrentCell(DestColumn, name);
}

void TGridBatchOutputer::BeginBatch() {
  if (Grid == nullptr) return;
  const int rows = Grid->RowCount();
  for (int row = 0; row < rows; ++row) {
    // Only the state and record cells are cleared; the source and destination cells keep their
    // text.
    if (HasColumn(StateColumn)) Grid->SetCell(StateColumn, row, "");
    if (HasColumn(RecordsColumn)) Grid->SetCell(RecordsColumn, row, "");
  }
}

// --- TProgressBatchOutputer ------------------------------------------------------------------

TProgressBatchOutputer::TProgressBatchOutputer()
    : monitor_(std::make_unique<TGUIProgressMonitor>()) {}

TProgressBatchOutputer::~TProgressBatchOutputer() = default;

void TProgressBatchOutputer::Bind(TProgressBarView* bar, TLabelView* statusLabel,
                                  const std::string& unitText, TLabelView* percentLabel,
                                  TLabelView* errorLabel) {
  monitor_->Bind(bar, statusLabel, percentLabel, errorLabel);
  monitor_->UnitText = unitText;
  monitor_->SetStepSize(1);
}

void TProgressBatchOutputer::BeginBatch() {
  monitor_->Clear();
  // Records on the monitor the tick at which the session starts.
  monitor_->StartTick = TickCount();
  SourceName.clear();
  DestName.clear();
  DoneCount = 0;
  ItemRecords = 0;
}

void TProgressBatchOutputer::SetItemCount(int count) {
  monitor_->SetMax(count);
  ItemTotal = count;
  // (count + 99) / 100 rounds up, so 2500 items give a step size of 25 and 1001 give 11. Up to
  // 1000 items keep the size set by Bind.
  if (count > 1000) monitor_->SetStepSize((count + 99) / 100);
}

void TProgressBatchOutputer::SetSourceName(const std::string& name) {
  SourceName = name;
  DestName.clear();
  ItemRecords = 0;
}

void TProgressBatchOutputer::SetState(const std::string& state) {
  // Failed items are not counted, so DoneCount can end below ItemTotal.
  if (state != "Failed") ++DoneCount;
  Update();
}

void TProgressBatchOutputer::SetItemRecords(std::int64_t records) {
  ItemRecords = records;
  Update();
}

void TProgressBatchOutputer::SetDestName(const std::string& name) {
  DestName = name;
  Update();
}

void TProgressBatchOutputer::Update() {
  // Because SetSourceName clears DestName, a SetState before SetDestName does not step. The count
  // it added is shown at the next Update.
  if (!SourceName.empty() && !DestName.empty()) monitor_->Step(DoneCount);
}

void TProgressBatchOutputer::EndBatch(std::int64_t totalRecords) {
  monitor_->AppendStatus("Total Records: " + std::to_string(totalRecords));
}

void TProgressBatchOutputer::ShowMessage(const std::string& text) {
  monitor_->SetErrorText(text);
}

}  // namespace vod

/*
 * Keeps the result grid's selection and turns it into clipboard text. The Select methods set the
 * mode and put -1 in whichever coordinate that mode does not use. GridCopyText reads the mode and
 * SelectedColumn, but takes the row from currentRow, never from SelectedRow. It fetches each value
 * through the callback. CopyNeedsAllRows tells the caller beforehand whether every row must be
 * loaded, and IndicatorWidth sizes the record-number column.
 */
#include "mainwindow/tools/control/GridSelection.h"

namespace vod {

void TDBGridSelectOptions::SelectColumn(int column) {
  SelectMode = TSelectMode::Column;
  SelectedColumn = column;
  SelectedRow = -1;
}

void TDBGridSelectOptions::SelectRow(int row) {
  SelectMode = TSelectMode::Row;
  SelectedRow = row;
  SelectedColumn = -1;
}

void TDBGridSelectOptions::SelectCell(int row, int column) {
  SelectMode = TSelectMode::Cell;
  SelectedRow = row;
  SelectedColumn = column;
}

void TDBGridSelectOptions::SelectAll() {
  SelectMode = TSelectMode::All;
  SelectedColumn = -1;
  SelectedRow = -1;
}

bool CopyNeedsAllRows(const TDBGridSelectOptions& selection) {
  return selection.SelectMode == TSelectMode::Column || selection.SelectMode == TSelectMode::All;
}

std::string GridCopyText(const TDBGridSelectOptions& selection, const TStringList& titles,
                         int rowCount, int currentRow,
                         const std::function<std::string(int row, int column)>& value) {
  // With no rows or no titles the result is "", so nothing is copied whatever the mode.
  if (rowCount <= 0 || titles.empty()) return "";
  const int columns = static_cast<int>(titles.size());
  const auto rowText = [&](int row) {
    std::string line;
    for (int column = 0; column < columns; ++column) {
      if (column > 0) line += '\t';
      line += value(row, column);
    }
    return line;
  };
  // A current row or selected column out of range makes the Row, Cell and Column modes give ""
  // rather than call value with a bad index.
  const bool onRow = currentRow >= 0 && currentRow < rowCount;
  const int column = selection.SelectedColumn;
  const bool onColumn = column >= 0 && column < columns;
  std::string text;
  switch (selection.SelectMode) {
    case TSelectMode::None:
      break;
    case TSelectMode::Column:
      if (!onColumn) break;
      text = titles[static_cast<std::size_t>(column)] + "\r\n";
      for (int row = 0; row < rowCount; ++row) text += value(row, column) + "\r\n";
      break;
    case TSelectMode::Row:
      if (onRow) text = rowText(currentRow);
      break;
    case TSelectMode::Cell:
      if (onRow && onColumn) text = value(currentRow, column);
      break;
    case TSelectMode::All:
      text = JoinText(titles, "\t") + "\r\n";
      for (int row = 0; row < rowCount; ++row) text += rowText(row) + "\r\n";
      break;
  }
  return text;
}

int IndicatorWidth(long long lastRecord, int fontSize, int width) {
  int digits = 1;
  // Counts decimal digits: 12345 gives 5, and anything below 10, including 0 and negatives, gives
  // 1.
  for (long long n = lastRecord; n >= 10; n /= 10) ++digits;
  // For example, 5 digits at font size 8 want 5*8+11 = 51, so a width of 40 grows to 51 while a
  // width of 60 stays.
  const int wanted = digits * fontSize + 11;
  return wanted > width ? wanted : width;
}

}  // namespace vod

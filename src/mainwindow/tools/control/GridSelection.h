#pragma once

#include <functional>
#include <string>

#include "app/base/TextUtils.h"

namespace vod {

// What a click on the result grid selected.
enum class TSelectMode { None, Column, Row, Cell, All };

// The selection of the result grid (TPanDBGrid): which part "Copy" takes.
struct TDBGridSelectOptions {
  TSelectMode SelectMode = TSelectMode::None;
  int SelectedColumn = -1;  // -1 when unused
  int SelectedRow = -1;     // -1 when unused

  // A column title: that column.
  void SelectColumn(int column);
  // The indicator cell of a row: that row.
  void SelectRow(int row);
  // A data cell.
  void SelectCell(int row, int column);
  // The top-left fixed cell: everything.
  void SelectAll();
};

// The text "Copy" puts on the clipboard, by mode:
//   column: the column's title, then its value in every row, each line ending in CR LF;
//   row:    the current row's values joined by a tab, without a line end;
//   cell:   the selected column's value in the current row;
//   all:    the titles joined by tabs, then every row's values joined by tabs, each line
//           ending in CR LF;
//   none:   nothing.
// An empty result copies nothing. value(row, column) gives a value's text.
std::string GridCopyText(const TDBGridSelectOptions& selection, const TStringList& titles,
                         int rowCount, int currentRow,
                         const std::function<std::string(int row, int column)>& value);
// Whether the copy needs every row of the result (column and all).
bool CopyNeedsAllRows(const TDBGridSelectOptions& selection);

// The width of the grid's indicator column for record numbers up to lastRecord: digits times
// the font size plus 11 when that exceeds width, else width.
int IndicatorWidth(long long lastRecord, int fontSize, int width);

}  // namespace vod

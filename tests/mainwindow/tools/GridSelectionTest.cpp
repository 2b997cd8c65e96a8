/*
 * Tests what the grid copies for each selection mode and how wide the record-number column
 * becomes.
 */
#include <gtest/gtest.h>

#include "mainwindow/tools/control/GridSelection.h"

namespace vod {
namespace {

const TStringList kTitles = {"id", "name"};
const std::vector<TStringList> kRows = {{"1", "Ann"}, {"2", ""}, {"3", "Bo"}};

// Cells are read through the callback by row and column index. Row 1 has an empty name, which
// shows that empty cells keep their separators.
std::string Copy(const TDBGridSelectOptions& selection, int currentRow,
                 const std::vector<TStringList>& rows = kRows) {
  return GridCopyText(
      selection, kTitles, static_cast<int>(rows.size()), currentRow, [&rows](int row, int column) {
        return rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      });
}

TEST(GridSelectionTest, CopyFollowsTheModeOfTheLastClick) {
  TDBGridSelectOptions selection;
  EXPECT_EQ(selection.SelectMode, TSelectMode::None);
  EXPECT_EQ(Copy(selection, 0), "") << "none copies nothing";

  selection.SelectColumn(1);
  EXPECT_EQ(selection.SelectedRow, -1);
  // Column mode writes the title and then each row's cell, whatever the current row, and ends
  // every line with \r\n.
  EXPECT_EQ(Copy(selection, 2), "name\r\nAnn\r\n\r\nBo\r\n");
  EXPECT_TRUE(CopyNeedsAllRows(selection));

  selection.SelectRow(1);
  EXPECT_EQ(selection.SelectedColumn, -1);
  // Row mode copies the current row passed in, here 0, not the selected row 1.
  EXPECT_EQ(Copy(selection, 0), "1\tAnn") << "the current row, tab separated, no line end";
  EXPECT_FALSE(CopyNeedsAllRows(selection));

  selection.SelectCell(2, 1);
  EXPECT_EQ(Copy(selection, 2), "Bo");
  EXPECT_EQ(Copy(selection, 0), "Ann") << "the selected column of the current row";

  selection.SelectAll();
  EXPECT_EQ(Copy(selection, 1), "id\tname\r\n1\tAnn\r\n2\t\r\n3\tBo\r\n");
  EXPECT_TRUE(CopyNeedsAllRows(selection));
}

TEST(GridSelectionTest, AnEmptyResultCopiesNothing) {
  TDBGridSelectOptions selection;
  // The unary + turns each captureless lambda into a function pointer, so the braced list has one
  // element type.
  for (auto select : {+[](TDBGridSelectOptions& s) { s.SelectAll(); },
                      +[](TDBGridSelectOptions& s) { s.SelectColumn(0); },
                      +[](TDBGridSelectOptions& s) { s.SelectRow(0); }}) {
    select(selection);
    EXPECT_EQ(Copy(selection, -1, {}), "");
  }
}

TEST(GridSelectionTest, TheIndicatorWidensForLongRecordNumbers) {
  // The width is the digit count times the character width plus 11, never below the minimum. 1000
  // has 4 digits, so 4 * 8 + 11 = 43; 9 gives 19, so the minimum of 30 is used.
  EXPECT_EQ(IndicatorWidth(9, 8, 30), 30);
  EXPECT_EQ(IndicatorWidth(99, 8, 30), 30) << "2 * 8 + 11 = 27";
  EXPECT_EQ(IndicatorWidth(1000, 8, 30), 43) << "4 * 8 + 11";
  EXPECT_EQ(IndicatorWidth(1000000, 10, 30), 81);
}

}  // namespace
}  // namespace vod

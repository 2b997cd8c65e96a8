/*
 * Checks the readers that wrap an inner reader: a column filter that shows inner columns picked
 * and reordered by a list of index strings, a row filter that shows a window of inner rows given
 * by a limit and a 1-based start, and an adapter that holds a column filter. Each test builds a
 * TMemoryReader over numbered rows, wraps it, opens the wrapper and compares names, values, counts
 * and indexes. Some tests also check which calls reach the inner reader, such as Open, Close and
 * GotoIndex. One test checks how Describe nests the text of stacked filters.
 */
#include <gtest/gtest.h>

#include "engine/contract/FilterDataReader.h"
#include "support/EngineTestSupport.h"

namespace vod::test {
namespace {

// Row i holds "a"+i, "b"+i and "c"+i, so each value names both its column and its 1-based row; for
// example, row 2 is {"a2", "b2", "c2"}.
TRows NumberedRows(int count) {
  TRows rows;
  for (int i = 1; i <= count; ++i)
    rows.push_back({"a" + std::to_string(i), "b" + std::to_string(i), "c" + std::to_string(i)});
  return rows;
}

TEST(PartColumnDataReader, ShowsMappedColumnsInTheirOrderAndEmptyForMissing) {
  TMemoryReader inner({"id", "name", "mail"}, NumberedRows(2));
  // Each entry is an inner column index as text. Output column 0 shows inner column 2 ("mail") and
  // output column 1 shows inner column 0 ("id"). The -1 matches no inner column, so that column
  // reads as an empty name and empty values instead of raising.
  const TStringList map = {"2", "0", "-1"};
  TPartColumnDataReader reader(&inner, &map);
  reader.Open();
  EXPECT_EQ(reader.FieldCount(), 3);
  EXPECT_EQ(reader.FieldName(0), "mail");
  EXPECT_EQ(reader.FieldName(1), "id");
  EXPECT_EQ(reader.FieldName(2), "");
  EXPECT_EQ(reader.Value(0), "c1");
  EXPECT_EQ(reader.FilteredValue(1), "a1");
  EXPECT_EQ(reader.Value(2), "");
  EXPECT_EQ(reader.FilteredValue(2), "");
  // Next moves the inner reader as well, so the wrapper's index becomes 2 and output column 0 now
  // shows "c2".
  reader.Next();
  EXPECT_EQ(reader.RecordIndex(), 2);
  EXPECT_EQ(reader.FilteredValue(0), "c2");
}

TEST(PartColumnDataReader, EntryThatIsNoNumberMakesReadingThatColumnRaise) {
  TMemoryReader inner({"id", "name", "mail"}, NumberedRows(1));
  // "x" is not a number, yet construction and Open succeed and column 0 reads normally; only
  // reading column 1 raises EConvertError, whether through FilteredValue, Value or FieldName.
  const TStringList map = {"1", "x"};
  TPartColumnDataReader reader(&inner, &map);
  reader.Open();
  EXPECT_EQ(reader.FilteredValue(0), "b1");
  EXPECT_THROW(reader.FilteredValue(1), EConvertError);
  EXPECT_THROW(reader.Value(1), EConvertError);
  EXPECT_THROW(reader.FieldName(1), EConvertError);
}

TEST(PartRowDataReader, RecordCountIsTheWindowOverTheInnerRows) {
  // This value does not fit a 32-bit int, so counts and positions must stay 64-bit all the way
  // through the window arithmetic.
  constexpr std::int64_t kBig = 3000000000;  // beyond 2^31
  struct Case {
    int innerRows;
    std::int64_t announced;  // the inner reader's count; -2: its rows
    std::int64_t limit;
    std::int64_t start;
    std::int64_t expected;
  };
  // The expected count is the inner rows from start onward, capped by limit. For 50 rows from 11,
  // that is 50 - 11 + 1 = 40, under 100; with a limit of 10 it is 10. For kBig rows from kBig -
  // 49, it is 50.
  const Case cases[] = {
      {50, -2, 100, 11, 40},  // fewer rows left than the limit
      {5, -2, 100, 11, 0},    // the window starts after the last row
      {50, -2, 10, 11, 10},   // the limit wins
      {50, -2, 100, 1, 50},   // no rows skipped
      {50, -2, 0, 1, 0},      // a limit of 0 takes nothing
      // An inner count that failed: the window announces its limit and ends with the rows.
      {5, -1, 100, 3, 100},
      // Counts and positions beyond 2^31.
      {0, kBig, 100, kBig - 49, 50},
      {0, 2 * kBig, kBig + 7, 1, kBig + 7},
      {0, 2 * kBig, kBig, kBig + 1, kBig},
  };
  for (const Case& c : cases) {
    TMemoryReader inner({"a", "b", "c"}, NumberedRows(c.innerRows));
    inner.AnnouncedCount = c.announced;
    TPartRowDataReader reader(&inner, c.limit, c.start);
    // Before Open the window reports 0, whatever the inner reader would announce.
    EXPECT_EQ(reader.RecordCount(), 0) << "a reader that is not open announces 0";
    reader.Open();
    EXPECT_EQ(reader.RecordCount(), c.expected)
        << c.announced << " announced, limit " << c.limit << ", start " << c.start;
  }
}

TEST(PartRowDataReader, IndexesCountFromTheStartOfTheWindow) {
  TMemoryReader inner({"a", "b", "c"}, NumberedRows(20));
  // The window has a limit of 5 and starts at inner row 11.
  TPartRowDataReader reader(&inner, 5, 11);
  reader.Open();
  // Window index 1 maps to the start, so the inner reader gets exactly one GotoIndex(11). After
  // that the wrapper reports positions relative to the window: inner row 12 is window row 2.
  reader.GotoIndex(1);
  EXPECT_EQ(inner.GotoCalls, std::vector<std::int64_t>{11});
  EXPECT_EQ(inner.RecordIndex(), 11);
  EXPECT_EQ(reader.RecordIndex(), 1);
  EXPECT_EQ(reader.FilteredValue(0), "a11");
  reader.Next();
  EXPECT_EQ(reader.RecordIndex(), 2);
  EXPECT_EQ(reader.Value(2), "c12");
}

TEST(FilterDataReader, DescribeNamesTheFilterAndThenTheInnerReader) {
  TMemoryReader inner({"a"}, {});
  TPartRowDataReader rows(&inner, 10, 1);
  // Describe writes "FilterDataReader class" and the filter's class name, then the inner reader's
  // text after "\r\n" and one space. A column filter stacked on the row filter adds one more such
  // level.
  EXPECT_EQ(
      rows.Describe(),
      "FilterDataReader class TPartRowDataReader\r\n DataReader class TMemoryReader\r\n Desc: "
      "From Table: public.memory");
  const TStringList map = {"0"};
  TPartColumnDataReader columns(&rows, &map);
  EXPECT_EQ(columns.Describe(),
            "FilterDataReader class TPartColumnDataReader\r\n FilterDataReader class "
            "TPartRowDataReader\r\n DataReader class TMemoryReader\r\n Desc: From Table: "
            "public.memory");
}

TEST(FilterDataReader, RowCountUnknownStaysFalseAndTheRestIsForwarded) {
  TMemoryReader inner({"a", "b"}, NumberedRows(1));
  // The inner reader declares its count unknown, but the filter reports false. SourceDescription,
  // BadFileName, OpenFirst, HasNext, PositionText and Close all pass through to the inner reader.
  inner.CountUnknown = true;
  inner.BadFile = "/tmp/x_bad.csv";
  const TStringList map = {"1", "0"};
  TPartColumnDataReader reader(&inner, &map);
  EXPECT_FALSE(reader.RowCountUnknown());
  EXPECT_EQ(reader.SourceDescription(), "From Table: public.memory");
  EXPECT_EQ(reader.BadFileName(), "/tmp/x_bad.csv");
  reader.OpenFirst();
  EXPECT_EQ(inner.OpenCount, 1);
  EXPECT_TRUE(reader.HasNext());
  EXPECT_EQ(reader.PositionText(), " Row 1");
  reader.Close();
  EXPECT_EQ(inner.CloseCount, 1);
}

TEST(PartColumnDataReaderAdapter, WrapReplacesTheFilterItOwns) {
  TMemoryReader first({"a", "b"}, NumberedRows(1));
  TMemoryReader second({"x", "y"}, NumberedRows(1));
  const TStringList map = {"1"};
  TPartColumnDataReaderAdapter adapter;
  // Until Wrap is called, the adapter holds no reader.
  EXPECT_EQ(adapter.Reader(), nullptr);
  TDataReader* wrapped = adapter.Wrap(&first, &map);
  EXPECT_EQ(wrapped, adapter.Reader());
  EXPECT_EQ(wrapped->FieldName(0), "b");
  // A second Wrap replaces the filter: the returned reader sits over the second inner reader, and
  // Reader() returns that new one.
  TDataReader* again = adapter.Wrap(&second, &map);
  EXPECT_EQ(again, adapter.Reader());
  EXPECT_EQ(again->FieldName(0), "y");
}

}  // namespace
}  // namespace vod::test

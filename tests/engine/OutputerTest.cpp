/*
 * Checks how conversion progress reaches the user: the rule that picks a progress step size, the
 * GUI monitor that drives a bar and three labels, the log and progress outputers that a
 * TConvertStatus reports into, the batch outputers for a bar or an item grid, and the terminal
 * progress line. Times come from a TSteppedClock whose Now each test sets or advances, so every
 * elapsed, remaining and rate value in the expected texts can be worked out exactly. Tests that
 * touch AppGlobals start from and return to the defaults, so a changed step cap cannot reach
 * another test.
 */
#include <gtest/gtest.h>

#include "app/base/AppSettings.h"
#include "engine/BatchOutputer.h"
#include "engine/ConvertStatus.h"
#include "engine/LogConvertOutputer.h"
#include "engine/ProgressConvertOutputer.h"
#include "engine/ProgressMonitor.h"
#include "engine/TerminalProgress.h"
#include "support/EngineTestSupport.h"
#include "support/TestEnv.h"

namespace vod::test {
namespace {

// Each case pairs a total with its expected step. Totals below 100, including -1 and 0, step by 1;
// up to 999 by 10; from 1000 to 10000 by 100; above that by total / 100 rounded up, so 10001 gives
// 101 and 99999 gives 1000. 250000 would give 2500 but is held at 1000 by the default setting.
TEST(ProgressStepSize, GrowsWithTheTotalUpToTheSetting) {
  // Starting from default globals keeps a cap left by another test out of this table.
  AppGlobals() = TAppGlobals();
  const std::pair<int, int> cases[] = {
      {-1, 1},
      {0, 1},
      {50, 1},
      {99, 1},
      {100, 10},
      {999, 10},
      {1000, 100},
      {5000, 100},
      {9999, 100},
      {10000, 100},
      {10001, 101},
      {99999, 1000},
      {250000, 1000} /* 2,500 capped */,
      {100000, 1000},
  };
  // Streaming the total into the message names the case that failed.
  for (const auto& [total, step] : cases) EXPECT_EQ(ProgressStepSize(total), step) << total;
  // Lowering MaxProgressStep lowers the cap, so the same 250000 now gives 500 instead of 1000.
  AppGlobals().MaxProgressStep = 500;
  EXPECT_EQ(ProgressStepSize(250000), 500);
  // Restores the defaults so the lowered cap does not reach later tests.
  AppGlobals() = TAppGlobals();
}

// The monitor is bound to a bar and three labels before each test, and its start tick is taken
// from the clock, so a test sets elapsed time as clock.Now minus StartTick.
class MonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    monitor.Bind(&bar, &status, &percent, &error);
    // Tests rely on this: clock.Now = StartTick + 1500 means 1.5 s have passed.
    monitor.StartTick = clock.Now;
  }
  TSteppedClock clock;
  TFakeBar bar;
  TFakeLabel status, percent, error;
  TGUIProgressMonitor monitor;
};

TEST_F(MonitorTest, BindColoursTheErrorLabelAndClears) {
  // A separate monitor is used because the fixture's one is already bound; its bar, labels and
  // unit text are given old values so that Bind's reset of each one can be seen.
  TGUIProgressMonitor fresh;
  TFakeBar freshBar;
  freshBar.SetPosition(40);
  TFakeLabel s, p, e;
  s.SetText("old");
  p.SetText("old");
  e.SetText("old");
  fresh.UnitText = "tables";
  fresh.Bind(&freshBar, &s, &p, &e);
  // Bind gives the error label the colour 0xFF0000, turns on the hints of both labels, sets the
  // unit text back to "records" and empties the bar and all three texts.
  EXPECT_EQ(e.Color, 0xFF0000u);
  EXPECT_TRUE(e.ShowHint);
  EXPECT_TRUE(s.ShowHint);
  EXPECT_EQ(fresh.UnitText, "records");
  EXPECT_EQ(freshBar.Position(), 0);
  EXPECT_EQ(s.Text(), "");
  EXPECT_EQ(p.Text(), "");
  EXPECT_EQ(e.Text(), "");
}

TEST_F(MonitorTest, StepShowsPositionPercentAndTimes) {
  struct Case {
    int max;
    int position;
    std::int64_t elapsed;
    std::string percent;
    std::string status;
  };
  // Worked cases: 20 of 200 is 10 %; 1500 ms shows as 00:00:02 and remaining is 1500 × 180 / 20 =
  // 13500 ms, shown as 14 s. With position 0 remaining is 0, and 2500 ms also shows as 00:00:02. 2
  // of 3 is 66.7 %, shown as 67; 59600 ms shows as 60 seconds, not carried into the minutes;
  // remaining is 59600 × 1 / 2 = 29800 ms, shown as 30. 3723000 ms is 1 h 2 min 3 s.
  const Case cases[] = {
      {200, 20, 1500, "10 %",
       "20 records / 200 records    Elapsed: 00:00:02    Remaining: 00:00:14"},
      {200, 0, 2500, "0 %", "0 records / 200 records    Elapsed: 00:00:02    Remaining: 00:00:00"},
      {3, 2, 59600, "67 %", "2 records / 3 records    Elapsed: 00:00:60    Remaining: 00:00:30"},
      {100, 100, 3723000, "100 %",
       "100 records / 100 records    Elapsed: 01:02:03    Remaining: 00:00:00"},
  };
  // The clock is moved before Step so that Step reads the case's elapsed time.
  for (const Case& c : cases) {
    monitor.SetMax(c.max);
    clock.Now = monitor.StartTick + c.elapsed;
    monitor.Step(c.position);
    EXPECT_EQ(bar.Max(), c.max);
    EXPECT_EQ(bar.Position(), c.position);
    EXPECT_EQ(percent.Text(), c.percent);
    EXPECT_EQ(status.Text(), c.status);
    // The whole status text is also put into the label's hint.
    EXPECT_EQ(status.Hint, c.status);
  }
}

// With step 10, Step(15) is not a multiple, so the bar stays at 10 and the percent at 1 % (10 of
// 1000). A step size of 0 is stored as 1, after which every position, including 15, is shown.
TEST_F(MonitorTest, StepShowsOnlyMultiplesOfTheStepSize) {
  monitor.SetMax(1000);
  monitor.SetStepSize(10);
  monitor.Step(10);
  monitor.Step(15);
  EXPECT_EQ(bar.Position(), 10);
  EXPECT_EQ(percent.Text(), "1 %");
  monitor.SetStepSize(0);
  EXPECT_EQ(monitor.StepSize, 1);
  monitor.Step(15);
  EXPECT_EQ(bar.Position(), 15);
}

// A total of -1 makes the monitor indeterminate with a bar max of 0. Step then keeps the max one
// past the position (30 gives 31), leaves the percent empty, writes "> 30" as the total and 0 as
// remaining; SetPosition instead sets the max equal to the position (45).
TEST_F(MonitorTest, UnknownTotalMakesTheBarFollowThePosition) {
  monitor.SetMax(-1);
  EXPECT_TRUE(monitor.Indeterminate);
  EXPECT_EQ(bar.Max(), 0);
  clock.Now = monitor.StartTick + 1000;
  monitor.Step(30);
  EXPECT_EQ(bar.Max(), 31);
  EXPECT_EQ(bar.Position(), 30);
  EXPECT_EQ(percent.Text(), "");
  EXPECT_EQ(status.Text(), "30 records / > 30 records    Elapsed: 00:00:01    Remaining: 00:00:00");
  monitor.SetPosition(45);
  EXPECT_EQ(bar.Max(), 45);
  EXPECT_EQ(bar.Position(), 45);
}

// The bar position is clamped to 0..max while the percent uses the unclamped value: 25 of 10 shows
// 250 %.
TEST_F(MonitorTest, PositionIsKeptWithinTheBar) {
  monitor.SetMax(10);
  monitor.SetPosition(25);
  EXPECT_EQ(bar.Position(), 10);
  EXPECT_EQ(percent.Text(), "250 %");
  monitor.SetPosition(-3);
  EXPECT_EQ(bar.Position(), 0);
}

// AppendStatus joins onto the current status text with four spaces; Clear empties the status and
// error labels.
TEST_F(MonitorTest, TextsAndAppendedStatus) {
  monitor.SetStatusText("12 records");
  monitor.AppendStatus("Total Records: 12");
  EXPECT_EQ(status.Text(), "12 records    Total Records: 12");
  monitor.SetErrorText("failed");
  EXPECT_EQ(error.Text(), "failed");
  EXPECT_EQ(error.Hint, "failed");
  monitor.Clear();
  EXPECT_EQ(status.Text(), "");
  EXPECT_EQ(error.Text(), "");
}

// Each test gets a fresh temporary folder and default globals; the clock and status are shared by
// the test body and Finish.
class ConvertOutputerTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    AppGlobals() = TAppGlobals();
  }
  // A status that started at the clock's current time and ended elapsed ms later.
  void Finish(std::int64_t elapsed) { clock.Now = status.StartTick + elapsed; }

  TSteppedClock clock;
  TConvertStatus status;
};

// The log receives the error text, the message, both descriptions and a closing line of the count,
// the elapsed time with milliseconds (4120 gives 00:00:04.120) and, with Errors at 3, the count of
// rows that could not convert. The second Finish has one description and no errors, so its line
// holds only count and time.
TEST_F(ConvertOutputerTest, LogOutputerWritesErrorsMessagesAndTheClosingLines) {
  TLogConvertOutputer outputer;
  // No terminal progress is attached, so only the log file is checked.
  outputer.SetTerminalProgress(nullptr);
  outputer.SetLogFile(Path("cmd.log"));
  outputer.SetStatus(&status);
  outputer.BindStatus();
  status.Total = 100;
  status.Reset();
  status.Converted = 97;
  status.Errors = 3;
  status.ErrorText = "Write Data Error, at:  Row 7\r\nrow refused";
  status.DoError();
  status.Message = "Maxinum error count (2) exceeded. ";
  status.DoMessage();
  // DoProgress adds no entry, as the expected list shows.
  status.DoProgress();
  status.SourceDescription = "From Table: public.orders";
  status.DestDescription = "To Collection: orders";
  Finish(4120);
  status.Finish();
  // Only one description: neither is written.
  status.DestDescription.clear();
  status.Errors = 0;
  Finish(1500);
  status.Finish();
  EXPECT_EQ(LogFileEntries(ReadFile(Path("cmd.log"))),
            (TStringList{"Write Data Error, at:  Row 7\r\nrow refused",
                         "Maxinum error count (2) exceeded. ", "From Table: public.orders",
                         "To Collection: orders",
                         "97 records    Elapsed: 00:00:04.120.  3 rows can not convert.",
                         "97 records    Elapsed: 00:00:01.500"}));
}

// With no log file set, WriteLine must not throw.
TEST_F(ConvertOutputerTest, WithoutLogFileLinesGoNowhere) {
  TLogConvertOutputer outputer;
  outputer.SetTerminalProgress(nullptr);
  EXPECT_NO_THROW(outputer.WriteLine("nothing"));
}

// The missing folders are not created, so writing the line throws Exception.
TEST_F(ConvertOutputerTest, UnwritableLogFileRaises) {
  TLogConvertOutputer outputer;
  outputer.SetTerminalProgress(nullptr);
  outputer.SetLogFile(Path("missing/folder/cmd.log"));
  EXPECT_THROW(outputer.WriteLine("line"), Exception);
}

// A total of 250 gives step 10 by the ProgressStepSize rule, and Reset shows 0 of 250. After 1000
// ms and 50 rows the bar is at 50, 20 % is shown and remaining is 1000 × 200 / 50 = 4000 ms, shown
// as 00:00:04.
TEST_F(ConvertOutputerTest, ProgressOutputerDrivesTheMonitorAndThePage) {
  TFakeBar bar;
  TFakeLabel statusLabel, percentLabel, errorLabel;
  TFakeLogList page;
  TProgressConvertOutputer outputer;
  outputer.Bind(&bar, &statusLabel, &page, &percentLabel, &errorLabel);
  outputer.SetLogFile(Path("session.log"));
  outputer.SetStatus(&status);
  outputer.BindStatus();
  outputer.Clear();
  outputer.WriteLine("Converting...");

  status.Total = 250;
  status.Reset();
  EXPECT_EQ(outputer.Monitor().StepSize, 10);
  EXPECT_EQ(bar.Max(), 250);
  EXPECT_EQ(statusLabel.Text(),
            "0 records / 250 records    Elapsed: 00:00:00    Remaining: 00:00:00");
  // The status started at the clock's time, so adding 1000 ms makes the elapsed time 1 s.
  clock.Now += 1000;
  status.Converted = 50;
  status.DoProgress();
  EXPECT_EQ(bar.Position(), 50);
  EXPECT_EQ(percentLabel.Text(), "20 %");
  EXPECT_EQ(statusLabel.Text(),
            "50 records / 250 records    Elapsed: 00:00:01    Remaining: 00:00:04");
  // The message reaches the error label only, while the error text goes to the page and the log;
  // neither appears in the status label.
  status.Message = "Maxinum error count (3) exceeded. ";
  status.DoMessage();
  status.ErrorText = "Read Data Error, at:  Row 9\r\nbroken";
  status.DoError();

  status.Converted = 97;
  status.Errors = 4;
  status.SourceDescription = "From Table: public.orders";
  status.DestDescription = "To Collection: orders";
  Finish(4120);
  status.Finish();
  // The closing line joins count, elapsed time, both descriptions and the failure count with
  // commas and four-space gaps; the same line ends both the page and the log.
  const std::string end =
      "97 records,    Elapsed: 00:00:04.120.    From Table: public.orders,    To Collection: "
      "orders.    4 rows can not convert.";
  EXPECT_EQ(statusLabel.Text(), end);
  EXPECT_EQ(bar.Position(), 97);
  // With Errors nonzero, the error label points to the log and then shows the last message.
  EXPECT_EQ(errorLabel.Text(), "Error, please see log.    Maxinum error count (3) exceeded. ");
  const TStringList lines = {"Converting...", "Read Data Error, at:  Row 9\r\nbroken", end};
  EXPECT_EQ(page.Lines, lines);
  EXPECT_EQ(LogFileEntries(ReadFile(Path("session.log"))), lines);
}

// An unknown total gives step 1. Finishing with no errors leaves the error label empty, the status
// line still ends with its separator although no descriptions follow, and the bar ends with max
// and position both at the final 5.
TEST_F(ConvertOutputerTest, ProgressOutputerCleanEndLeavesTheErrorLabelAlone) {
  TFakeBar bar;
  TFakeLabel statusLabel, percentLabel, errorLabel;
  TProgressConvertOutputer outputer;
  outputer.Bind(&bar, &statusLabel, nullptr, &percentLabel, &errorLabel);
  outputer.SetStatus(&status);
  outputer.BindStatus();
  status.Total = -1;
  status.Reset();
  EXPECT_EQ(outputer.Monitor().StepSize, 1);
  status.Converted = 5;
  Finish(1000);
  status.Finish();
  EXPECT_EQ(statusLabel.Text(), "5 records,    Elapsed: 00:00:01.000.    ");
  EXPECT_EQ(errorLabel.Text(), "");
  EXPECT_EQ(bar.Max(), 5);
  EXPECT_EQ(bar.Position(), 5);
}

// Only items whose state is not Failed advance DoneCount, so 3 of 4 gives 75 %. The times read
// 00:00:00 even though the clock moves 2000 ms after the last step: the text is not rebuilt just
// because time passes.
TEST(ProgressBatchOutputer, StepsOncePerItemThatDidNotFail) {
  TSteppedClock clock;
  TFakeBar bar;
  TFakeLabel statusLabel, percentLabel, errorLabel;
  TProgressBatchOutputer outputer;
  // The unit text passed to Bind replaces "records" in the status line.
  outputer.Bind(&bar, &statusLabel, "tables", &percentLabel, &errorLabel);
  EXPECT_EQ(outputer.Monitor().UnitText, "tables");
  outputer.BeginBatch();
  outputer.SetItemCount(4);
  const char* states[] = {"Success", "Failed", "Partly", "Success"};
  for (int i = 0; i < 4; ++i) {
    outputer.SetSourceName("t" + std::to_string(i));
    outputer.SetState(states[i]);
    // Failed items report no records, so 3 × 40 = 120 is the total passed to EndBatch.
    if (std::string(states[i]) != "Failed") outputer.SetItemRecords(40);
    outputer.SetDestName("c" + std::to_string(i));
  }
  clock.Now += 2000;
  EXPECT_EQ(outputer.DoneCount, 3);
  EXPECT_EQ(bar.Position(), 3);
  EXPECT_EQ(percentLabel.Text(), "75 %");
  EXPECT_EQ(statusLabel.Text(), "3 tables / 4 tables    Elapsed: 00:00:00    Remaining: 00:00:00");
  // EndBatch appends the total record count to the status text without changing the times already
  // shown.
  outputer.EndBatch(120);
  EXPECT_EQ(
      statusLabel.Text(),
      "3 tables / 4 tables    Elapsed: 00:00:00    Remaining: 00:00:00    Total Records: 120");
  outputer.ShowMessage("one table failed");
  EXPECT_EQ(errorLabel.Text(), "one table failed");
  // SetItemCount recomputes the step: 2500 items give 25.
  outputer.SetItemCount(2500);
  EXPECT_EQ(outputer.Monitor().StepSize, 25);
}

TEST(GridBatchOutputer, FillsTheRowOfEachItemAndColoursItsState) {
  using Kind = TItemGridView::TColumnKind;
  // Column 0 holds source names, 1 the state, 2 the record count and 3 the destination, here a
  // list column with choices; the grid has three rows.
  TFakeGrid grid(4, {Kind::Text, Kind::Text, Kind::Text, Kind::List}, 3);
  grid.SetCell(0, 0, "Orders");
  grid.SetCell(0, 1, "customers");
  grid.SetCell(0, 2, "Customers");
  grid.SetCell(1, 2, "Failed");
  grid.SetCell(2, 2, "7");
  grid.AddChoice(3, "existing");
  TGridBatchOutputer outputer;
  outputer.Bind(&grid);
  // BeginBatch clears the state and count columns, as the old "Failed" and "7" show.
  outputer.BeginBatch();
  EXPECT_EQ(grid.Cell(1, 2), "");
  EXPECT_EQ(grid.Cell(2, 2), "");

  outputer.SetSourceName("Customers");  // exact match wins over the earlier case-blind one
  EXPECT_EQ(outputer.CurrentRow, 2);
  // With no exact match, "ORDERS" finds row 0 by comparing without case.
  outputer.SetSourceName("ORDERS");
  EXPECT_EQ(outputer.CurrentRow, 0);
  outputer.SetState("Partly");
  outputer.SetItemRecords(12);
  outputer.SetDestName("orders");
  // Giving the same destination twice adds it to the choices once, after the choice already there.
  outputer.SetDestName("orders");
  EXPECT_EQ(grid.Cell(1, 0), "Partly");
  EXPECT_EQ(grid.Cell(2, 0), "12");
  EXPECT_EQ(grid.Cell(3, 0), "orders");
  EXPECT_EQ(grid.Choices(3), (TStringList{"existing", "orders"}));

  // An unknown source sets CurrentRow to -1, after which SetState changes no cell.
  outputer.SetSourceName("missing");
  EXPECT_EQ(outputer.CurrentRow, -1);
  outputer.SetState("Success");
  EXPECT_EQ(grid.Cell(1, 0), "Partly");

  // ColorOf gives the state column a colour for each state value, and the empty state its own;
  // other columns get none.
  ASSERT_TRUE(grid.ColorOf);
  const std::pair<const char*, TColor> colours[] = {
      {"Failed", 0x0000FF}, {"Partly", 0x800080}, {"Success", 0x008000}, {"", 0x008080}};
  for (const auto& [state, colour] : colours) {
    grid.SetCell(1, 1, state);
    EXPECT_EQ(grid.ColorOf(1, 1), std::optional<TColor>(colour)) << state;
  }
  EXPECT_EQ(grid.ColorOf(0, 1), std::nullopt);
}

TEST(GridBatchOutputer, TextDestinationColumnTakesTheNameAndAMissingOneNothing) {
  using Kind = TItemGridView::TColumnKind;
  // This time the destination column is a button column: it receives the name as text and collects
  // no choices.
  TFakeGrid grid(4, {Kind::Text, Kind::Text, Kind::Text, Kind::Button}, 1);
  grid.SetCell(0, 0, "t");
  TGridBatchOutputer outputer;
  outputer.Bind(&grid);
  outputer.SetSourceName("t");
  outputer.SetDestName("c");
  EXPECT_EQ(grid.Cell(3, 0), "c");
  EXPECT_TRUE(grid.Choices(3).empty());
  // With DestColumn at -1, SetDestName leaves the grid as it was.
  outputer.DestColumn = -1;
  outputer.SetDestName("other");
  EXPECT_EQ(grid.Cell(3, 0), "c");
}

// Worked case: 12000 of 48000 in 4000 ms is 25 % at 3000 rows/s, and the 36000 left take 12 s. A
// total of -1 or 0 drops the total, percent and remaining time; errors add "N failed"; an elapsed
// time of 0 shows no rate.
TEST(TerminalProgress, LineShowsRowsPercentRateAndRemainingTime) {
  struct Case {
    int converted, total, errors;
    std::int64_t elapsed;
    std::string line;
  };
  const Case cases[] = {
      {12000, 48000, 0, 4000, "12000 / 48000 rows  25 %  3000 rows/s  Remaining: 00:00:12"},
      {12000, -1, 0, 4000, "12000 rows  3000 rows/s"},
      {500, 1000, 7, 500, "500 / 1000 rows  50 %  1000 rows/s  Remaining: 00:00:00  7 failed"},
      {0, 1000, 0, 0, "0 / 1000 rows  0 %"},
      {3, 0, 0, 3000, "3 rows  1 rows/s"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatTerminalProgress(c.converted, c.total, c.errors, c.elapsed), c.line);
}

// Nothing is drawn in the first second. At 1000 ms, 20 rows give 20 rows/s and the 80 left take 4
// s; each draw starts with a carriage return and ends with the ANSI erase-to-end-of-line sequence
// so it overwrites the last. A redraw 100 ms later prints nothing. End at 2000 ms shows 100 / 2 =
// 50 rows/s and adds a newline.
TEST(TerminalProgress, AppearsForLongItemsOnlyAndRedrawsSparingly) {
  TSteppedClock clock;
  std::string out;
  TTerminalProgress progress([&out](std::string_view text) { out += text; });
  TConvertStatus status;
  status.Total = 100;
  status.Reset();
  progress.Start(status);
  clock.Now += 500;
  status.Converted = 10;
  progress.Progress(status);
  EXPECT_EQ(out, "") << "nothing during the first second";
  clock.Now += 500;
  status.Converted = 20;
  progress.Progress(status);
  EXPECT_EQ(out, "\r20 / 100 rows  20 %  20 rows/s  Remaining: 00:00:04\x1b[K");
  out.clear();
  clock.Now += 100;
  progress.Progress(status);
  EXPECT_EQ(out, "") << "no redraw within a quarter second";
  clock.Now += 900;
  status.Converted = 100;
  progress.End(status);
  EXPECT_EQ(out, "\r100 / 100 rows  100 %  50 rows/s  Remaining: 00:00:00\x1b[K\n");

  out.clear();
  // Reset and an End right after Start, with no time passed, print nothing.
  status.Reset();
  progress.Start(status);
  progress.End(status);
  EXPECT_EQ(out, "") << "a short item leaves no line behind";
}

}  // namespace
}  // namespace vod::test

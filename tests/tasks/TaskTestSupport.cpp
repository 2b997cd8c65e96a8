/*
 * Reads, writes and clears the test crontab by running the program VOD_CRONTAB_STAND_IN names with
 * "-l", "-" and "-r", and sets up each CrontabTest on an empty crontab with cron lines naming the
 * built program. A static initializer points VOD_CRONTAB at that same program before any test
 * runs, so the code under test and these helpers see one crontab.
 */
#include "TaskTestSupport.h"

#include <cstdlib>

#include "tasks/BatchOptions.h"
#include "tasks/Process.h"

namespace vod::test {
namespace {

// Before any test runs, every crontab call of the program goes to the stand-in.
const bool StandInSet = [] {
  ::setenv("VOD_CRONTAB", VOD_CRONTAB_STAND_IN, 1);
  ::unsetenv("VOD_TEST_CRONTAB_REFUSE");
  return true;
}();

}  // namespace

std::string CrontabText() {
  const TProcessResult result = RunProcess({VOD_CRONTAB_STAND_IN, "-l"}, "");
  // "no crontab for..." on stderr is the normal answer for an empty crontab; any other error fails
  // the test, and the text returned is empty.
  if (result.ExitCode != 0 && result.Errors.rfind("no crontab for", 0) != 0)
    ADD_FAILURE() << "crontab -l: " << result.Errors;
  return result.ExitCode == 0 ? result.Output : std::string();
}

void SetCrontabText(const std::string& text) {
  const TProcessResult result = RunProcess({VOD_CRONTAB_STAND_IN, "-"}, text);
  ASSERT_EQ(result.ExitCode, 0) << result.Errors;
}

void ClearCrontab() {
  RunProcess({VOD_CRONTAB_STAND_IN, "-r"}, "");
}

void CrontabTest::SetUp() {
  ASSERT_TRUE(StandInSet);
  TempDirTest::SetUp();
  // Clearing in both SetUp and TearDown keeps one test's tasks out of the next.
  ClearCrontab();
  TBatchOptions::SetProgramPathForTesting(VOD_PROGRAM);
}

void CrontabTest::TearDown() {
  ClearCrontab();
  ::unsetenv("VOD_TEST_CRONTAB_REFUSE");
  TempDirTest::TearDown();
}

}  // namespace vod::test

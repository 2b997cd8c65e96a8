// The crontab text: task blocks found, put and removed while every other line stays byte for
// byte.
#include <gtest/gtest.h>

#include "tasks/Crontab.h"

namespace vod {
namespace {

// Foreign lines chosen to look close to task blocks: tabs, a trailing comment, an @weekly entry
// with a % sign, a comment mentioning vodrelle, and a command containing task-run=. None may be
// read as a block or altered.
const std::string Foreign =
    "# m h  dom mon dow   command\n"
    "MAILTO=\"ops@example.org\"\n"
    "\n"
    "  */5 * * * *\t/usr/local/bin/backup --quiet   # trailing comment\n"
    "@weekly  rm -rf /tmp/cache/* 2>&1 | logger -t 'clean %s'\n"
    "# vodrelle is mentioned here, but this is no block\n"
    "0 4 * * * echo task-run=not-ours\n";

// Builds one block whose properties are v=1&comment=<name> and whose single cron line is the given
// text.
TTaskBlock Block(const std::string& name, const std::string& line) {
  return {name, "v=1&comment=" + name, {line}};
}

TEST(CrontabTextTest, ForeignLinesSurviveEveryChange) {
  TCrontabText text(Foreign);
  EXPECT_TRUE(text.Blocks().empty());
  EXPECT_EQ(text.Text(), Foreign);

  // New blocks are appended after all existing text in the order Put is called. Each is framed by
  // task, properties and end comment lines.
  text.Put(Block("Nightly", "0 2 * * * 'vodrelle' task-run='Nightly' task-trigger=1"));
  // A cron line that starts with # is kept as written inside the block.
  text.Put(Block("Hourly", "#0 * * * * 'vodrelle' task-run='Hourly' task-trigger=1"));
  const std::string withBlocks = text.Text();
  ASSERT_EQ(withBlocks.compare(0, Foreign.size(), Foreign), 0);
  EXPECT_EQ(withBlocks.substr(Foreign.size()),
            "# vodrelle task: Nightly\n"
            "# vodrelle properties: v=1&comment=Nightly\n"
            "0 2 * * * 'vodrelle' task-run='Nightly' task-trigger=1\n"
            "# vodrelle end: Nightly\n"
            "# vodrelle task: Hourly\n"
            "# vodrelle properties: v=1&comment=Hourly\n"
            "#0 * * * * 'vodrelle' task-run='Hourly' task-trigger=1\n"
            "# vodrelle end: Hourly\n");

  // Read back, changed in place, removed: the foreign lines around the blocks stay.
  TCrontabText again(Foreign + withBlocks.substr(Foreign.size()) + "5 5 * * * last foreign\n");
  ASSERT_EQ(again.Blocks().size(), 2u);
  EXPECT_EQ(*again.Find("Hourly"),
            Block("Hourly", "#0 * * * * 'vodrelle' task-run='Hourly' task-trigger=1"));
  // Put with a name already present replaces that block where it stands rather than appending a
  // new one.
  again.Put(Block("Nightly", "0 3 * * * 'vodrelle' task-run='Nightly' task-trigger=1"));
  EXPECT_NE(again.Text().find(
                "# vodrelle task: Nightly\n# vodrelle properties: v=1&comment=Nightly\n0 3 * * *"),
            std::string::npos);
  EXPECT_TRUE(again.Remove("Nightly"));
  EXPECT_TRUE(again.Remove("Hourly"));
  // Removing a name that is no longer present returns false.
  EXPECT_FALSE(again.Remove("Hourly"));
  EXPECT_EQ(again.Text(), Foreign + "5 5 * * * last foreign\n");
}

// Without an end line, the block takes its header lines and the cron lines up to the first foreign
// line. Removing it leaves that foreign line.
TEST(CrontabTextTest, ABlockWithoutItsClosingLineEndsAtTheFirstForeignLine) {
  const std::string text =
      "# vodrelle task: Broken\n"
      "# vodrelle properties: v=1\n"
      "0 2 * * * 'vodrelle' task-run='Broken' task-trigger=1\n"
      "30 1 * * * /usr/bin/foreign\n";
  TCrontabText crontab(text);
  ASSERT_EQ(crontab.Blocks().size(), 1u);
  EXPECT_EQ(crontab.Blocks()[0].CronLines.size(), 1u);
  crontab.Remove("Broken");
  EXPECT_EQ(crontab.Text(), "30 1 * * * /usr/bin/foreign\n");
}

// A comment inside a block is not counted as a cron line and is kept when the block is removed.
TEST(CrontabTextTest, LinesWrittenIntoABlockByHandSurviveAfterIt) {
  TCrontabText crontab(
      "# vodrelle task: Edited\n"
      "# vodrelle properties: v=1\n"
      "# a note someone added\n"
      "0 2 * * * 'vodrelle' 'task-run=Edited' 'task-trigger=1'\n"
      "# vodrelle end: Edited\n");
  ASSERT_EQ(crontab.Blocks().size(), 1u);
  EXPECT_EQ(crontab.Blocks()[0].CronLines.size(), 1u);
  crontab.Remove("Edited");
  EXPECT_EQ(crontab.Text(), "# a note someone added\n");
}

TEST(CrontabTextTest, ALastLineWithoutLineEndGetsOne) {
  // crontab refuses a text whose last line has no line end; the line itself is kept.
  EXPECT_EQ(TCrontabText("0 1 * * * x").Text(), "0 1 * * * x\n");
  // Empty text gets no line end added.
  EXPECT_EQ(TCrontabText("").Text(), "");
}

}  // namespace
}  // namespace vod

/*
 * Checks the logging layer end to end: file appenders, plain line appends, the named logger
 * registry, the in-memory appender and the error-reporting setup. A logger hands each message to
 * the appenders added to it, and each appender drops messages below its Threshold and formats the
 * rest. Loggers come from a process-wide registry by name while the appenders are local objects,
 * so each test removes the appenders it added before they go out of scope.
 */
#include <gtest/gtest.h>

#include <regex>

#include "app/base/Exception.h"
#include "app/base/Log.h"
#include "support/TestEnv.h"

namespace vod {
namespace {

class LogTest : public test::TempDirTest {};

// "[yyyy-mm-dd hh:mm:ss:zzz] "
const std::string kStamp = R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3}\] )";

TEST_F(LogTest, FileLineFormatAndLevelThreshold) {
  const std::string file = Path("run.log");
  TFileLogAppender appender(file);
  // With the threshold at Info, the Debug line is dropped while Info and Error pass, so the file
  // holds exactly two lines.
  appender.Threshold = TLogLevel::Info;
  TLogger& logger = TLog::GetLogger("LogTest.format");
  logger.AddAppender(&appender);
  logger.Debug("not written");
  logger.Info("Start Convert");
  logger.Error("bad thing");
  logger.RemoveAppender(&appender);
  // This line is written after removal, so it must not reach the file; regex_match over the whole
  // text catches any extra line.
  logger.Info("after removal");

  const std::string text = ReadFile(file);
  // File lines are "[stamp] [level]\tmessage" and end in CRLF.
  EXPECT_TRUE(std::regex_match(text, std::regex(kStamp + "\\[info\\]\tStart Convert\r\n" + kStamp +
                                                "\\[error\\]\tbad thing\r\n")))
      << text;
}

TEST_F(LogTest, OutputerLinesHaveNoLevelAndLineBreaksAreKept) {
  const std::string file = Path("out.log");
  // AppendLogLine writes the stamp and the text with no level tag. An embedded CRLF is kept as is,
  // so one call can span several lines under a single stamp.
  AppendLogLine(file, "Start Convert");
  AppendLogLine(file, "first\r\nsecond");
  EXPECT_TRUE(std::regex_match(
      ReadFile(file), std::regex(kStamp + "Start Convert\r\n" + kStamp + "first\r\nsecond\r\n")))
      << ReadFile(file);
}

TEST_F(LogTest, UnwritableFileRaisesAndReleasesTheLock) {
  // A folder that does not exist makes the append raise EInOutError rather than fail silently.
  EXPECT_THROW(AppendLogLine(Path("missing/folder/x.log"), "x"), EInOutError);
  // The lock was released: a later line still goes through.
  AppendLogLine(Path("ok.log"), "x");
  EXPECT_FALSE(ReadFile(Path("ok.log")).empty());
}

TEST_F(LogTest, EmptyFileNameMakesTheAppenderSilent) {
  // With an empty name there is no file to open, and Append does nothing rather than throw.
  TFileLogAppender appender("");
  EXPECT_NO_THROW(appender.Append("anything"));
}

TEST(LoggerRegistryTest, NamesAreExactAndStable) {
  TLogger& a = TLog::GetLogger("cmdline");
  // The registry hands out the same object for the same name, and names match case-sensitively;
  // the call without a name returns the global logger.
  EXPECT_EQ(&a, &TLog::GetLogger("cmdline"));
  EXPECT_NE(&a, &TLog::GetLogger("Cmdline"));
  EXPECT_EQ(&TLog::GetLogger(), &GlobalLogger());
}

TEST(MemoryLogTest, TrimsOnlyEveryThousandthMessage) {
  TMemoryLogAppender memory(1024);
  const std::string message(100, 'x');
  // The 1024 limit is only applied on every thousandth append, so after 1000 messages of 100
  // characters all lines are still kept, far past the limit.
  for (int i = 0; i < 1000; ++i) memory.Append(message);
  EXPECT_EQ(memory.LineCount(), 1000u);
  memory.Append("the last one");
  const std::string text = memory.Text();
  // The 1001st append trims: old text is cut from the front and marked with dots, the newest line
  // survives whole, and the result fits within the limit plus its line break.
  EXPECT_EQ(text.substr(0, 6), "......");
  EXPECT_EQ(text.substr(text.size() - 14), "the last one\r\n");
  EXPECT_LE(text.size(), 1024u + 2);
}

TEST(MemoryLogTest, LineFormat) {
  TMemoryLogAppender memory(0);
  TLogger& logger = TLog::GetLogger("LogTest.memory");
  logger.AddAppender(&memory);
  logger.Info("Start Convert");
  logger.RemoveAppender(&memory);
  // Memory lines differ from file lines: the stamp has no brackets and is followed by a tab.
  EXPECT_TRUE(
      std::regex_match(memory.Text(), std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3})"
                                                 "\t\\[info\\]\tStart Convert\r\n")))
      << memory.Text();
}

TEST_F(LogTest, WindowedModeDeliversErrorsToAllThreeLogsButDebugOnlyToMemory) {
  // Order matters here: logging is set up and the debug log emptied, then the exception file at
  // Error threshold and the error memory log are attached, all before any message.
  InitLogging();
  ClearDebugLog();
  TFileLogAppender exceptionLog(Path("exception.log"));
  exceptionLog.Threshold = TLogLevel::Error;
  GlobalLogger().AddAppender(&exceptionLog);
  OpenErrorMemoryLog();

  GlobalLogger().Debug("just a debug line");
  // A debug message does not count as an error.
  EXPECT_FALSE(HasErrors());
  GlobalLogger().Error("an error line");
  EXPECT_TRUE(HasErrors());

  std::string shown;
  SetErrorDisplay([&](const std::string& message) { shown = message; });
  // ReportIfErrors passes the given text to the display only when errors were logged, then clears
  // the error state, so the second call shows nothing.
  ReportIfErrors("Convert Has Exception.");
  EXPECT_EQ(shown, "Convert Has Exception.");
  EXPECT_FALSE(HasErrors());
  shown.clear();
  ReportIfErrors("again");
  EXPECT_EQ(shown, "");

  CloseErrorMemoryLog();
  GlobalLogger().RemoveAppender(&exceptionLog);
  // Detaching everything leaves the global logger with no appender or display callback pointing
  // into this test's locals.
  SetErrorDisplay(nullptr);

  const std::string file = ReadFile(Path("exception.log"));
  // The exception file has an Error threshold, so the debug line stays out; the debug log takes
  // every level.
  EXPECT_EQ(file.find("just a debug line"), std::string::npos);
  EXPECT_NE(file.find("[error]\tan error line"), std::string::npos);
  const std::string debug = DebugLogText();
  EXPECT_NE(debug.find("[debug]\tjust a debug line"), std::string::npos);
  EXPECT_NE(debug.find("[error]\tan error line"), std::string::npos);
}

}  // namespace
}  // namespace vod

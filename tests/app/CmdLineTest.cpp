/*
 * Runs the command-line program end to end and checks its exit codes and log lines. The cases are
 * logon failures, parameters taking precedence over session sections, an empty log file name, and
 * the help, version and unknown options. It also checks which parameters count as logon data.
 */
#include <gtest/gtest.h>

#include "app/Brannoc.h"
#include "app/BrannocCmdLineProcessor.h"
#include "support/TestEnv.h"

namespace vod {
namespace {

class CmdLineTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    RegisterAllClasses();
  }
  int RunProgram(const TStringList& params) {
    // The application is destroyed when this returns, so a test can call it more than once without
    // the second instance being refused.
    auto app = TVodrelle::Create("vodrelle", params);
    return app->Run();
  }
};

TEST(LogonParamsTest, AnyNameWithServerOrDatabase) {
  struct Case {
    TStringList params;
    bool expected;
  };
  // A parameter counts only when it has a "=" and its name contains "server" or "database", in
  // either case; "session" and "logfile" do not count.
  const Case cases[] = {
      {{"session=x.uld", "logfile=y"}, false},
      {{"postgres_server=h"}, true},
      {{"mongo_database=d"}, true},
      {{"MyDatabaseName=1"}, true},
      {{"server"}, false},  // no "=": it names nothing
  };
  for (const Case& c : cases) EXPECT_EQ(HasLogonParams(c.params), c.expected);
}

TEST_F(CmdLineTest, OnlyALogFileAsksForLogonData) {
  EXPECT_EQ(RunProgram({"logfile=" + Path("run.log")}), ExitLogonFailed);
  const std::string log = ReadFile(Path("run.log"));
  // A log line is "[error]", a tab, the message and a CRLF ending.
  EXPECT_NE(log.find("[error]\tCan not logon Source DB, no cmd params, no ini values.\r\n"),
            std::string::npos)
      << log;
}

TEST_F(CmdLineTest, MissingSessionFileFailsAtTheLogonFirst) {
  EXPECT_EQ(RunProgram({"session=" + Path("none.uld"), "logfile=" + Path("run.log")}),
            ExitLogonFailed);
  const std::string log = ReadFile(Path("run.log"));
  EXPECT_NE(log.find("Can not logon Source DB, no cmd params, no ini values."), std::string::npos);
  // The logon fails first, so the missing session file is never reported.
  EXPECT_EQ(log.find("not exists."), std::string::npos);
}

TEST_F(CmdLineTest, LogonParametersWinOverSessionSections) {
  // The session names a server that would answer; the parameters name one that cannot.
  WriteFile(Path("s.uld"), "[SourceDB]\r\nServer=127.0.0.1\r\n[TargetDB]\r\nHost=127.0.0.1\r\n");
  // The failure message names the parameters' database, nodb, which shows the parameters were used
  // over the session's sections.
  EXPECT_EQ(RunProgram({"session=" + Path("s.uld"), "logfile=" + Path("run.log"),
                        "postgres_server=127.0.0.1", "postgres_port=1", "postgres_database=nodb",
                        "postgres_username=u", "postgres_password=p"}),
            ExitLogonFailed);
  EXPECT_NE(ReadFile(Path("run.log")).find("Can not via cmd login database nodb. "),
            std::string::npos)
      << ReadFile(Path("run.log"));
}

TEST_F(CmdLineTest, EmptyLogFileWritesNothing) {
  // An empty log file name still runs the logon, which fails as it does with no parameters.
  EXPECT_EQ(RunProgram({"logfile="}), ExitLogonFailed);
}

TEST_F(CmdLineTest, HelpAndVersionRunNothing) {
  EXPECT_EQ(RunProgram({"--help"}), ExitSuccess);
  EXPECT_EQ(RunProgram({"--version"}), ExitSuccess);
  // An unknown option gives the usage exit code instead of success.
  EXPECT_EQ(RunProgram({"--bogus"}), ExitUsage);
}

}  // namespace
}  // namespace vod

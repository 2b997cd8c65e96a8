// A server that stops answering: a PostgreSQL of the test's own, stopped with SIGSTOP while rows
// stream, and a statement the shared server keeps busy. Every wait ends within the connection's
// read time-out, and the connection is closed afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "source/UniConnection.h"
#include "source/UniQuery.h"
#include "support/PgTestSupport.h"

namespace vod::test {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The processes whose parent is pid (the server's own processes, one level down).
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (command) state ppid ...": the command may hold blanks and parentheses.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == pid) children.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return children;
}

// A PostgreSQL of this test alone (scripts/servers.sh postgres), which it may pause; stopped again
// at the end, by its own pid.
class SilentServerTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    char folder[] = "/tmp/vod-own-pg-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    serverDir_ = folder;
    const std::string script = std::string(VOD_SOURCE_DIR) + "/scripts/servers.sh";
    const std::string log = Path("servers.log");
    ASSERT_EQ(
        std::system(
            ("bash '" + script + "' postgres '" + serverDir_ + "' >'" + log + "' 2>&1").c_str()),
        0)
        << ReadFile(log);
    std::ifstream env(serverDir_ + "/env.sh");
    std::string line;
    while (std::getline(env, line)) {
      const std::size_t eq = line.find('=');
      if (line.rfind("export ", 0) == 0 && eq != std::string::npos)
        env_[line.substr(7, eq - 7)] = line.substr(eq + 1);
    }
    ASSERT_FALSE(env_["VOD_TEST_PG_PID"].empty()) << ReadFile(serverDir_ + "/env.sh");
    serverPid_ = static_cast<pid_t>(std::stol(env_["VOD_TEST_PG_PID"]));
  }

  void TearDown() override {
    Signal(SIGCONT);
    if (!serverDir_.empty()) {
      const std::string script = std::string(VOD_SOURCE_DIR) + "/scripts/servers.sh";
      [[maybe_unused]] const int rc =
          std::system(("bash '" + script + "' stop '" + serverDir_ + "' >/dev/null 2>&1").c_str());
      std::filesystem::remove_all(serverDir_);
    }
    TempDirTest::TearDown();
  }

  // The server and all its processes.
  void Signal(int signal) {
    if (serverPid_ <= 0) return;
    kill(serverPid_, signal);
    for (pid_t child : ChildrenOf(serverPid_)) kill(child, signal);
  }

  void Connect(TUniConnection& connection, int readTimeout) {
    connection.Server = env_["VOD_TEST_PG_HOST"];
    connection.Port = std::stoi(env_["VOD_TEST_PG_PORT"]);
    connection.Username = env_["VOD_TEST_PG_USER"];
    connection.Password = env_["VOD_TEST_PG_PASSWORD"];
    connection.Database = env_["VOD_TEST_PG_DATABASE"];
    connection.ReadTimeout = readTimeout;
    connection.Open();
  }

  // Streams far more rows than any socket buffer holds, so that the server is still sending when
  // it is stopped; the first row has arrived. The read time-out is 2 seconds.
  void StopWhileStreaming(TUniConnection& connection, TUniQuery& query) {
    Connect(connection, 2);
    query.Streamed = true;
    query.QueryRecCount = false;
    query.SQL = "select g, repeat('x', 200) as pad from generate_series(1, 3000000) g";
    query.Open();
    ASSERT_FALSE(query.Eof());
    Signal(SIGSTOP);
  }

  std::string serverDir_;
  std::map<std::string, std::string> env_;
  pid_t serverPid_ = -1;
};

TEST_F(SilentServerTest, AStoppedServerEndsTheStreamWithinTheReadTimeout) {
  TUniConnection connection;
  TUniQuery query(&connection);
  StopWhileStreaming(connection, query);
  const auto start = Clock::now();
  std::int64_t rows = 1;
  try {
    for (;;) {
      query.Next();
      if (query.Eof()) break;
      ++rows;
    }
    FAIL() << "the rows ended while the server was stopped";
  } catch (const EDatabaseError& error) {
    EXPECT_EQ(error.Message(), "The database server did not answer within 2 s");
  }
  // What had arrived before the server stopped was read; then two seconds of silence.
  EXPECT_GT(rows, 1);
  EXPECT_LT(rows, 3000000);
  EXPECT_LT(SecondsSince(start), 30.0);
  EXPECT_TRUE(query.Eof());
  EXPECT_FALSE(connection.Connected());
  EXPECT_THROW(connection.Execute("select 1"), EDatabaseError);
  query.Close();
}

TEST_F(SilentServerTest, StoppingAStreamOfAStoppedServerIsBounded) {
  TUniConnection connection;
  TUniQuery query(&connection);
  StopWhileStreaming(connection, query);
  // The cancel request reaches a server that cannot take it: after the read time-out the
  // connection is given up instead of waiting for ever.
  const auto start = Clock::now();
  query.Close();
  EXPECT_LT(SecondsSince(start), 30.0);
  EXPECT_FALSE(connection.Connected());

  // Once the server runs again, a new connection works.
  Signal(SIGCONT);
  Connect(connection, 2);
  EXPECT_EQ(connection.ExecuteScalar("select 41 + 1").value_or(""), "42");
}

// The shared server, busy with a statement for longer than the read time-out: the wait ends, the
// statement is canceled, and the connection is closed; a new one works.
class ReadTimeoutTest : public PgTest {};

TEST_F(ReadTimeoutTest, AStatementThatOutlastsTheReadTimeoutEndsIt) {
  TUniConnection connection;
  ApplyTestServer(connection);
  connection.ReadTimeout = 1;
  connection.Open();
  const auto start = Clock::now();
  try {
    connection.Execute("select pg_sleep(60)");
    FAIL() << "the statement ran to its end";
  } catch (const EDatabaseError& error) {
    EXPECT_EQ(error.Message(), "The database server did not answer within 1 s");
  }
  EXPECT_LT(SecondsSince(start), 30.0);
  EXPECT_FALSE(connection.Connected());
  connection.Open();
  EXPECT_EQ(connection.ExecuteScalar("select 'again'").value_or(""), "again");
}

}  // namespace
}  // namespace vod::test

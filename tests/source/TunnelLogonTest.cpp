/*
 * Logs on to PostgreSQL through an SSH tunnel, with the database and SSH servers named by
 * environment variables. TunnelOption builds a logon option whose SSH part points at the test
 * server. TrustHostKey opens and closes a bare TSSHConnection once, accepting the host key, so
 * later logons find it known. TPortHolder occupies a loopback port so that the tunnel's local port
 * has to move past it. SetUp removes SSH_AUTH_SOCK and TearDown restores it, so each test
 * authenticates only with the credentials it sets itself.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "source/DBLogon.h"
#include "source/PostgresDBLogonOption.h"
#include "source/SourceRegistration.h"
#include "source/UniConnection.h"
#include "source/ssh/SSHConnection.h"
#include "support/PgTestSupport.h"

namespace vod::test {
namespace {

// A listening socket on 127.0.0.1 that keeps a port taken while it lives.
class TPortHolder {
 public:
  // Binds port, or (port 0) any free port.
  explicit TPortHolder(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // ok_ is true only when both bind and listen succeed; && skips listen once bind has failed.
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          ::listen(fd_, 1) == 0;
    // For port 0 the kernel chose the number, so getsockname reads it back and port() reports the
    // real port rather than 0.
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  // Closing the descriptor releases the port, and copying is deleted so that two objects never
  // close the same descriptor.
  ~TPortHolder() { ::close(fd_); }
  TPortHolder(const TPortHolder&) = delete;
  TPortHolder& operator=(const TPortHolder&) = delete;
  bool ok() const { return ok_; }
  int port() const { return port_; }

 private:
  int fd_;
  bool ok_ = false;
  int port_ = 0;
};

class TunnelLogonTest : public PgTest {
 protected:
  void SetUp() override {
    PgTest::SetUp();
    RegisterSourceClasses();
    // No agent: the tunnel authenticates with what the test gives it.
    if (const char* sock = std::getenv("SSH_AUTH_SOCK")) savedAgent_ = sock;
    unsetenv("SSH_AUTH_SOCK");
  }
  void TearDown() override {
    if (!savedAgent_.empty()) setenv("SSH_AUTH_SOCK", savedAgent_.c_str(), 1);
    PgTest::TearDown();
  }
  // The database reached through the SSH server: the option's server is not used for the
  // tunnel, whose far end is the SSH server itself.
  TPostgresDBLogonOption TunnelOption() {
    TPostgresDBLogonOption option;
    option.Username = RequireEnv("VOD_TEST_PG_USER");
    option.Password = RequireEnv("VOD_TEST_PG_PASSWORD");
    option.Server = "database.behind.the.gateway";
    option.Port = RequireEnv("VOD_TEST_PG_PORT");
    option.Database = PgTestDatabase();
    option.UseUnicode = "True";
    option.UseSSH = true;
    option.SSHOption.SSHHost = RequireEnv("VOD_TEST_SSH_HOST");
    // atoi gives 0 for non-numeric text instead of throwing.
    option.SSHOption.SSHPort = std::atoi(RequireEnv("VOD_TEST_SSH_PORT").c_str());
    option.SSHOption.SSHUserName = RequireEnv("VOD_TEST_SSH_USER");
    option.SSHOption.SSHPassword = RequireEnv("VOD_TEST_SSH_PASSWORD");
    option.SSHOption.SSHSavePassword = true;
    option.SavePassword = true;
    return option;
  }
  // Trusts the SSH server's host key the way the logon form does after the user's OK.
  void TrustHostKey() {
    TSSHConnection ssh;
    ssh.HostName = RequireEnv("VOD_TEST_SSH_HOST");
    ssh.Port = std::atoi(RequireEnv("VOD_TEST_SSH_PORT").c_str());
    ssh.UserName = RequireEnv("VOD_TEST_SSH_USER");
    ssh.Password = RequireEnv("VOD_TEST_SSH_PASSWORD");
    ssh.DestPort = std::atoi(RequireEnv("VOD_TEST_PG_PORT").c_str());
    TPortHolder free(0);
    // The kernel-chosen port stays taken by free during Open, and the tunnel is asked to start at
    // the port after it.
    ssh.LocalPort = free.port() + 1;
    // Answering yes stores the key, so later Opens without a slot do not need to ask.
    ssh.OnConfirmHostKey = [](const std::string&) { return true; };
    ssh.Open();
    ssh.Close();
  }
  std::string savedAgent_;
};

TEST_F(TunnelLogonTest, SessionSectionThroughTunnelAndUnknownHostKeyRefused) {
  // Both logons below read this same section.
  TunnelOption().SaveToIniFile(Path("s.uld"), "SourceDB");
  {
    // Unattended: an unknown host key is refused with a clear message.
    TDBLogon logon("Postgres");
    try {
      logon.LogonBySection(Path("s.uld"), "SourceDB");
      FAIL() << "connected to an unknown SSH server";
    } catch (const Exception& error) {
      const std::string prefix =
          "Can not via ini login database " + PgTestDatabase() + ". At SSH connect: ";
      // rfind(prefix, 0) can only match at index 0, so a result of 0 means the message starts with
      // prefix.
      EXPECT_EQ(error.Message().rfind(prefix, 0), 0u) << error.Message();
      EXPECT_NE(error.Message().find("is not known"), std::string::npos) << error.Message();
    }
    // A refused host key must also leave the database connection closed.
    EXPECT_FALSE(logon.Connection().Connected());
  }
  TrustHostKey();
  TDBLogon logon("Postgres");
  // Local port taken: the tunnel moves to the next one and the connection follows it.
  TPortHolder taken(0);
  ASSERT_TRUE(taken.ok());
  // The tunnel starts at the held port, so it has to move to a higher one before the database
  // connection can use it.
  logon.SSHConnection().LocalPort = taken.port();
  ASSERT_TRUE(logon.LogonBySection(Path("s.uld"), "SourceDB"));
  EXPECT_TRUE(logon.SSHConnection().Connected());
  EXPECT_EQ(logon.Connection().Server, "127.0.0.1");
  // The test checks only that the final port is higher than the held one, not which port was
  // chosen.
  EXPECT_GT(logon.SSHConnection().LocalPort, taken.port());
  EXPECT_EQ(logon.Connection().Port, logon.SSHConnection().LocalPort);
  EXPECT_EQ(logon.Connection().ExecuteScalar("select current_database()").value_or(""),
            PgTestDatabase());
  EXPECT_EQ(logon.GetLogonName(), RequireEnv("VOD_TEST_PG_USER") + "@127.0.0.1:" +
                                      std::to_string(logon.SSHConnection().LocalPort) + ":" +
                                      PgTestDatabase());
  logon.Disconnect();
  // A single Disconnect closes both the tunnel and the database connection.
  EXPECT_FALSE(logon.SSHConnection().Connected());
  EXPECT_FALSE(logon.Connection().Connected());
}

TEST_F(TunnelLogonTest, SavedLogonThroughTunnelAndWrongSshPassword) {
  TrustHostKey();
  TPostgresDBLogonOption option = TunnelOption();
  option.SaveToRegistry("through gateway");
  {
    TDBLogon logon("Postgres");
    TPortHolder free(0);
    logon.SSHConnection().LocalPort = free.port() + 1;
    ASSERT_TRUE(logon.LogonBySaved("through gateway"));
    EXPECT_EQ(logon.Connection().ExecuteScalar("select 6 * 7").value_or(""), "42");
    // The connected option reads back what the tunnel uses.
    TPostgresDBLogonOption read;
    // Reads the SSH settings back from the live connections, not from the saved registry entry.
    read.LoadFromConnections(logon.Connection(), logon.SSHConnection());
    EXPECT_TRUE(read.UseSSH);
    EXPECT_EQ(read.SSHOption.SSHHost, option.SSHOption.SSHHost);
    EXPECT_EQ(read.SSHOption.SSHUserName, option.SSHOption.SSHUserName);
  }
  // option still holds the saved values; only the SSH password changes before it is written to a
  // new ini section.
  option.SSHOption.SSHPassword = "not the password";
  option.SaveToIniFile(Path("bad.uld"), "SourceDB");
  TDBLogon logon("Postgres");
  try {
    logon.LogonBySection(Path("bad.uld"), "SourceDB");
    FAIL() << "authenticated with a wrong SSH password";
  } catch (const Exception& error) {
    EXPECT_NE(error.Message().find("At SSH connect: "), std::string::npos) << error.Message();
  }
}

TEST_F(TunnelLogonTest, ParametersNeverOpenTheTunnel) {
  TrustHostKey();
  TDBLogon logon("Postgres");
  // UseSSH is set on the logon's own option, yet the parameter logon below still connects straight
  // to VOD_TEST_PG_HOST.
  logon.GetLogonOption().UseSSH = true;
  const TPostgresDBLogonOption option = TunnelOption();
  EXPECT_TRUE(logon.LogonByParams({"username=" + option.Username, "password=" + option.Password,
                                   "server=" + RequireEnv("VOD_TEST_PG_HOST"),
                                   "port=" + option.Port, "database=" + option.Database}));
  EXPECT_FALSE(logon.SSHConnection().Connected());
  EXPECT_EQ(logon.Connection().Server, RequireEnv("VOD_TEST_PG_HOST"));
}

}  // namespace
}  // namespace vod::test

// The SSH tunnel against the real sshd and PostgreSQL servers of scripts/servers.sh.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libpq-fe.h>
#include <libssh/libssh.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "source/ssh/SSHConnection.h"
#include "source/ssh/SSHConnectionOption.h"
#include "support/TestEnv.h"

namespace vod {
namespace {

// Whether text contains part, with both shown when not.
::testing::AssertionResult Contains(const std::string& text, const std::string& part) {
  if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << text << "\" does not contain \"" << part << "\"";
}

::testing::AssertionResult BeginsWith(const std::string& text, const std::string& prefix) {
  // rfind with start 0 only matches at index 0, so it tests for a prefix without scanning the
  // whole text.
  if (text.rfind(prefix, 0) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "\"" << text << "\" does not start with \"" << prefix << "\"";
}

// A socket listening on 127.0.0.1:port, or none when the port is in use.
class TListener {
 public:
  explicit TListener(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On a failed bind or listen the socket is closed and fd_ becomes -1, so ok() is false when
    // the port is already in use.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd_, 4) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~TListener() {
    if (fd_ >= 0) ::close(fd_);
  }
  TListener(const TListener&) = delete;
  TListener& operator=(const TListener&) = delete;
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Whether something accepts connections on 127.0.0.1:port.
bool Accepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // connect succeeds only if something is listening on the port, so a false result also shows that
  // a tunnel has released its port.
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// The first port from 4217 upward (in steps of 25) whose next `count` ports are all free, so
// that the tests see the default port whenever the machine leaves it free.
int FreePortRange(int count) {
  // Each probe vector lives for one iteration, so all count ports are held at once and then
  // released together. For example, with count 3 and 4218 taken, base 4217 fails at its second
  // port and base 4242 is tried next, covering 4242, 4243 and 4244.
  for (int base = TSSHConnection::DefaultLocalPort; base < 60000; base += 25) {
    std::vector<std::unique_ptr<TListener>> probe;
    bool all = true;
    for (int i = 0; i < count && all; ++i) {
      probe.push_back(std::make_unique<TListener>(base + i));
      all = probe.back()->ok();
    }
    if (all) return base;
  }
  // If no base below 60000 qualifies, a failure is recorded and 0 is returned.
  ADD_FAILURE() << "no free local port range";
  return 0;
}

std::size_t CountEntries(const char* folder) {
  std::size_t n = 0;
  // Used on /proc/self/task and /proc/self/fd to count this process's threads and open
  // descriptors.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

std::string RunCommand(const std::string& command) {
  std::string out;
  // Returns an empty string if popen fails; only the command's standard output is collected.
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  ::pclose(pipe);
  return out;
}

// A libpq connection closed when it goes out of scope.
class TPg {
 public:
  TPg(int port, const std::string& user, const std::string& password, const std::string& db) {
    std::string portText = std::to_string(port);
    const char* keys[] = {"host",    "port", "user", "password", "dbname", "connect_timeout",
                          "sslmode", nullptr};
    const char* values[] = {"127.0.0.1",      portText.c_str(), user.c_str(),
                            password.c_str(), db.c_str(),       "15",
                            "disable",        nullptr};
    // Both arrays end in nullptr as PQconnectdbParams requires. Passing 0 for expand_dbname means
    // dbname is taken literally.
    conn_ = PQconnectdbParams(keys, values, 0);
  }
  ~TPg() { PQfinish(conn_); }
  TPg(const TPg&) = delete;
  TPg& operator=(const TPg&) = delete;
  bool ok() const { return PQstatus(conn_) == CONNECTION_OK; }
  std::string error() const { return PQerrorMessage(conn_); }
  // The first value of the result, or "ERROR: ..." on failure.
  std::string Scalar(const std::string& sql, const std::vector<std::string>& params = {}) {
    std::vector<const char*> values;
    for (const std::string& p : params) values.push_back(p.c_str());
    // With null types and formats every parameter is sent as text and its type is left to the
    // server; the last 0 asks for text results.
    PGresult* res = PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                 values.data(), nullptr, nullptr, 0);
    std::string out;
    // Copies the value using PQgetlength so that embedded bytes are kept. A successful query with
    // zero rows also lands in the else branch, giving "ERROR: " followed by an error message that
    // may be empty.
    if (PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) > 0)
      out.assign(PQgetvalue(res, 0, 0), static_cast<std::size_t>(PQgetlength(res, 0, 0)));
    else
      out = "ERROR: " + std::string(PQerrorMessage(conn_));
    // The result is cleared on both paths, including failure.
    PQclear(res);
    return out;
  }

 private:
  PGconn* conn_ = nullptr;
};

class SSHTunnelTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    sshHost_ = test::RequireEnv("VOD_TEST_SSH_HOST");
    sshPort_ = std::atoi(test::RequireEnv("VOD_TEST_SSH_PORT").c_str());
    sshUser_ = test::RequireEnv("VOD_TEST_SSH_USER");
    sshPassword_ = test::RequireEnv("VOD_TEST_SSH_PASSWORD");
    sshKey_ = test::RequireEnv("VOD_TEST_SSH_KEY");
    pgPort_ = std::atoi(test::RequireEnv("VOD_TEST_PG_PORT").c_str());
    pgUser_ = test::RequireEnv("VOD_TEST_PG_USER");
    pgPassword_ = test::RequireEnv("VOD_TEST_PG_PASSWORD");
    pgDatabase_ = test::RequireEnv("VOD_TEST_PG_DATABASE");
    // A fatal assertion here returns from SetUp, and gtest then skips the test body when any
    // variable above was reported missing.
    ASSERT_FALSE(HasFailure());
    // No agent: public-key tests use only the identity files of the temporary HOME.
    if (const char* sock = std::getenv("SSH_AUTH_SOCK")) savedAgent_ = sock;
    unsetenv("SSH_AUTH_SOCK");
  }
  void TearDown() override {
    if (!savedAgent_.empty()) setenv("SSH_AUTH_SOCK", savedAgent_.c_str(), 1);
    TempDirTest::TearDown();
  }

  // A tunnel to the test PostgreSQL server with password authentication that accepts the host
  // key when asked, counting the questions.
  std::unique_ptr<TSSHConnection> NewTunnel() {
    // LocalPort is left at its default, so tests that do not set it depend on that port being
    // free.
    auto ssh = std::make_unique<TSSHConnection>();
    ssh->HostName = sshHost_;
    ssh->Port = sshPort_;
    ssh->UserName = sshUser_;
    ssh->Password = sshPassword_;
    ssh->DestPort = pgPort_;
    // Every question is recorded in questions_ and accepted, so tests can count how often the host
    // key was confirmed.
    ssh->OnConfirmHostKey = [this](const std::string& question) {
      questions_.push_back(question);
      return true;
    };
    return ssh;
  }

  std::unique_ptr<TPg> Pg(int port) {
    return std::make_unique<TPg>(port, pgUser_, pgPassword_, pgDatabase_);
  }

  // Installs the test client key as the default identity of the temporary HOME, optionally
  // re-encrypted with a passphrase.
  void InstallIdentity(const std::string& passphrase = "") {
    std::string sshDir = Dir() + "/.ssh";
    std::filesystem::create_directories(sshDir);
    ::chmod(sshDir.c_str(), 0700);
    std::string target = sshDir + "/id_ed25519";
    ssh_key key = nullptr;
    // Imports the unencrypted test key; exporting it with a null passphrase writes it unencrypted
    // again, while a non-empty one encrypts it.
    ASSERT_EQ(ssh_pki_import_privkey_file(sshKey_.c_str(), nullptr, nullptr, nullptr, &key),
              SSH_OK);
    ASSERT_EQ(ssh_pki_export_privkey_file(key, passphrase.empty() ? nullptr : passphrase.c_str(),
                                          nullptr, nullptr, target.c_str()),
              SSH_OK);
    ssh_key_free(key);
    ::chmod(target.c_str(), 0600);
  }

  // Stores another key than the server's under the server's name in the known-hosts file.
  void StoreForeignHostKey() {
    ssh_key other = nullptr;
    // A freshly generated ed25519 key stands in for the server's key, so the stored entry does not
    // match what the server presents.
    ASSERT_EQ(ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &other), SSH_OK);
    char* b64 = nullptr;
    ASSERT_EQ(ssh_pki_export_pubkey_base64(other, &b64), SSH_OK);
    WriteFile(TSSHConnection::KnownHostsFile(),
              "[" + sshHost_ + "]:" + std::to_string(sshPort_) + " ssh-ed25519 " + b64 + "\n");
    ssh_string_free_char(b64);
    ssh_key_free(other);
  }

  std::string sshHost_, sshUser_, sshPassword_, sshKey_, pgUser_, pgPassword_, pgDatabase_;
  int sshPort_ = 0, pgPort_ = 0;
  std::string savedAgent_;
  std::vector<std::string> questions_;
};

TEST_F(SSHTunnelTest, PasswordTunnelCarriesPostgresQueries) {
  int base = FreePortRange(1);
  auto ssh = NewTunnel();
  // Checks the default before overriding it with a port that FreePortRange found free.
  ASSERT_EQ(ssh->LocalPort, 4217);
  ssh->LocalPort = base;
  ASSERT_NO_THROW(ssh->Open());
  EXPECT_TRUE(ssh->Connected());
  // The port was free, so the tunnel did not move.
  EXPECT_EQ(ssh->LocalPort, base);

  auto pg = Pg(ssh->LocalPort);
  ASSERT_TRUE(pg->ok()) << pg->error();
  EXPECT_EQ(pg->Scalar("SELECT current_user || '@' || current_database()"),
            pgUser_ + "@" + pgDatabase_);
  EXPECT_EQ(pg->Scalar("SELECT 6 * 7"), "42");
}

TEST_F(SSHTunnelTest, UnknownHostKeyQuestionNamesFingerprintAndLength) {
  // The fingerprint and size as OpenSSH's own tools report them for the server.
  std::string scan = RunCommand("ssh-keyscan -p " + std::to_string(sshPort_) + " -t ed25519 " +
                                sshHost_ + " 2>/dev/null | ssh-keygen -lf - 2>/dev/null");
  std::istringstream fields(scan);
  std::string bits, fingerprint;
  // ssh-keygen -l prints the bit count first and the fingerprint second, so the first two fields
  // are read in that order.
  fields >> bits >> fingerprint;
  ASSERT_TRUE(BeginsWith(fingerprint, "SHA256:")) << scan;

  auto ssh = NewTunnel();
  ASSERT_NO_THROW(ssh->Open());
  // An unknown key produces exactly one question.
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0],
            "The authenticity of server can not be verified.\r\nFingerprint for the key received "
            "from server: " +
                fingerprint + ".\r\nKey length: " + bits +
                " bits.\r\nAre you sure you want to continue connecting?");
  // ed25519 keys always report 256 bits.
  EXPECT_EQ(bits, "256");
}

TEST_F(SSHTunnelTest, AcceptedHostKeyIsStoredAndTrustedSilentlyNextTime) {
  {
    auto ssh = NewTunnel();
    // ssh is destroyed at the end of the block, so the later Opens start from a closed tunnel.
    ASSERT_NO_THROW(ssh->Open());
  }
  ASSERT_EQ(questions_.size(), 1u);
  const std::string file = TSSHConnection::KnownHostsFile();
  EXPECT_EQ(file, Dir() + "/config/Vodrelle/ssh_known_hosts");
  EXPECT_TRUE(Contains(ReadFile(file), "[" + sshHost_ + "]:" + std::to_string(sshPort_) + " "));

  // The same process again, and a fresh object without any slot (command-line mode).
  auto again = NewTunnel();
  ASSERT_NO_THROW(again->Open());
  again->Close();
  auto cmdline = NewTunnel();
  // A null OnConfirmHostKey means there is no slot to ask; because the key is already stored, Open
  // must not need one.
  cmdline->OnConfirmHostKey = nullptr;
  ASSERT_NO_THROW(cmdline->Open());
  EXPECT_TRUE(cmdline->Connected());
  // Still one question, so neither later Open asked.
  EXPECT_EQ(questions_.size(), 1u);
}

// Each refusal of the host key leaves no tunnel behind and stores nothing.
TEST_F(SSHTunnelTest, HostKeyRefusals) {
  struct Case {
    const char* name;
    bool foreignKeyStored;
    bool withSlot;
    bool answer;
    std::vector<std::string> expected;
    std::size_t questions;
  };
  // In "changed key" the slot would answer yes, yet 0 questions are expected: a stored key that
  // does not match is refused without asking.
  const std::vector<Case> cases = {
      {"unknown key, no slot",
       false,
       false,
       false,
       {"is not known", "windowed mode", "ssh_known_hosts", "127.0.0.1:"},
       0},
      {"unknown key, user says no", false, true, false, {"cancelled", "not accepted"}, 1},
      {"changed key",
       true,
       true,
       true,
       {"possible attack", "does not match", "ssh_known_hosts"},
       0},
      {"changed key, no slot", true, false, false, {"possible attack"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without a known-hosts file, so keys stored by earlier cases do not carry
    // over.
    std::filesystem::remove(TSSHConnection::KnownHostsFile());
    if (c.foreignKeyStored) StoreForeignHostKey();
    const std::string before = std::filesystem::exists(TSSHConnection::KnownHostsFile())
                                   ? ReadFile(TSSHConnection::KnownHostsFile())
                                   : "";
    questions_.clear();
    int base = FreePortRange(1);
    auto ssh = NewTunnel();
    ssh->LocalPort = base;
    if (!c.withSlot) ssh->OnConfirmHostKey = nullptr;
    bool answer = c.answer;
    if (c.withSlot) {
      // answer is captured by reference. It lives for this iteration, as does ssh, so the slot
      // never outlives it.
      ssh->OnConfirmHostKey = [&](const std::string& q) {
        questions_.push_back(q);
        return answer;
      };
    }
    try {
      ssh->Open();
      ADD_FAILURE() << "the connection was not refused";
    } catch (const ESSHError& e) {
      for (const std::string& part : c.expected) EXPECT_TRUE(Contains(e.Message(), part));
    }
    EXPECT_EQ(questions_.size(), c.questions);
    EXPECT_FALSE(ssh->Connected());
    // After a refusal nothing may be listening on the local port.
    EXPECT_FALSE(Accepts(base));
    const std::string after = std::filesystem::exists(TSSHConnection::KnownHostsFile())
                                  ? ReadFile(TSSHConnection::KnownHostsFile())
                                  : "";
    // Comparing the file contents before and after shows that a refusal neither adds nor rewrites
    // entries.
    EXPECT_EQ(after, before);
  }
}

TEST_F(SSHTunnelTest, PublicKeyAuthenticationWithDefaultIdentity) {
  InstallIdentity();
  auto ssh = NewTunnel();
  ssh->AuthenticationKind = "PublicKey";
  // The password is cleared so that only the installed identity can authenticate.
  ssh->Password.clear();
  ASSERT_NO_THROW(ssh->Open());
  auto pg = Pg(ssh->LocalPort);
  ASSERT_TRUE(pg->ok()) << pg->error();
  EXPECT_EQ(pg->Scalar("SELECT 'via key'"), "via key");
}

TEST_F(SSHTunnelTest, PublicKeyWithPassphrase) {
  InstallIdentity("key phrase 7");
  {
    auto ssh = NewTunnel();
    ssh->AuthenticationKind = "PublicKey";
    // With PublicKey authentication, Password is used as the key's passphrase.
    ssh->Password = "key phrase 7";
    ASSERT_NO_THROW(ssh->Open());
    EXPECT_TRUE(ssh->Connected());
  }
  auto wrong = NewTunnel();
  wrong->AuthenticationKind = "PublicKey";
  wrong->Password = "not the phrase";
  try {
    wrong->Open();
    ADD_FAILURE() << "a wrong passphrase was accepted";
  } catch (const ESSHError& e) {
    EXPECT_TRUE(Contains(e.Message(), "SSH authentication of user \"" + sshUser_ + "\""));
  }
  EXPECT_FALSE(wrong->Connected());
}

TEST_F(SSHTunnelTest, AuthenticationAndConnectionFailures) {
  // FreePortRange released the port again after finding it free, so nothing listens there.
  int closedPort = FreePortRange(1);  // nothing listens there
  struct Case {
    const char* name;
    std::function<void(TSSHConnection&)> change;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"wrong password",
       [](TSSHConnection& s) { s.Password = "wrong-password"; },
       {"SSH authentication of user", "127.0.0.1:", "password is wrong"}},
      {"unknown user",
       [](TSSHConnection& s) { s.UserName = "no-such-user-vod"; },
       {"user \"no-such-user-vod\""}},
      {"public key without identity files",
       [](TSSHConnection& s) {
         s.AuthenticationKind = "PublicKey";
         s.Password.clear();
       },
       {"accepted none of the keys"}},
      {"no server on the port",
       [closedPort](TSSHConnection& s) { s.Port = closedPort; },
       {"Cannot connect to the SSH server 127.0.0.1:" + std::to_string(closedPort)}},
      {"no host", [](TSSHConnection& s) { s.HostName.clear(); }, {"no SSH server"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ssh = NewTunnel();
    c.change(*ssh);
    try {
      ssh->Open();
      ADD_FAILURE() << "Open did not fail";
    } catch (const ESSHError& e) {
      for (const std::string& part : c.expected) EXPECT_TRUE(Contains(e.Message(), part));
      // Every failure case also checks that the SSH password does not appear in the message.
      EXPECT_FALSE(Contains(e.Message(), sshPassword_));
    }
    EXPECT_FALSE(ssh->Connected());
  }
}

TEST_F(SSHTunnelTest, TakenLocalPortMovesToTheNextOne) {
  // Three free ports: base is then taken, so the tunnel lands on base + 1, and base + 2 is spare.
  int base = FreePortRange(3);
  TListener taken(base);
  ASSERT_TRUE(taken.ok());
  auto ssh = NewTunnel();
  ssh->LocalPort = base;
  ASSERT_NO_THROW(ssh->Open());
  EXPECT_EQ(ssh->LocalPort, base + 1);
  auto pg = Pg(base + 1);
  ASSERT_TRUE(pg->ok()) << pg->error();
  EXPECT_EQ(pg->Scalar("SELECT 1"), "1");
}

TEST_F(SSHTunnelTest, TwentyTakenPortsGiveUp) {
  // base through base + 20 are free at first. The first 20 are then taken, leaving base + 20 free
  // but not used.
  int base = FreePortRange(21);
  std::vector<std::unique_ptr<TListener>> taken;
  for (int i = 0; i < 20; ++i) {
    taken.push_back(std::make_unique<TListener>(base + i));
    ASSERT_TRUE(taken.back()->ok());
  }
  auto ssh = NewTunnel();
  ssh->LocalPort = base;
  try {
    ssh->Open();
    ADD_FAILURE() << "Open did not fail";
  } catch (const ESSHError& e) {
    EXPECT_EQ(e.Message(), "Can not use SSH tunneling: bing listen port error.");
  }
  EXPECT_FALSE(ssh->Connected());
  // base + 20 was free, so finding no listener there shows the search stopped after 20 attempts.
  EXPECT_FALSE(Accepts(base + 20));  // the 21st port was not tried

  // With one port freed the same object succeeds on it.
  taken[19].reset();
  ASSERT_NO_THROW(ssh->Open());
  EXPECT_EQ(ssh->LocalPort, base + 19);
}

TEST_F(SSHTunnelTest, SimultaneousConnectionsAndLargeTransfers) {
  auto ssh = NewTunnel();
  ASSERT_NO_THROW(ssh->Open());
  const int port = ssh->LocalPort;

  // Two connections open at once, their statements interleaved.
  auto a = Pg(port);
  auto b = Pg(port);
  ASSERT_TRUE(a->ok()) << a->error();
  ASSERT_TRUE(b->ok()) << b->error();
  // Different backend pids show that the two connections are separate server sessions through one
  // tunnel.
  EXPECT_EQ(a->Scalar("SELECT pg_backend_pid() <> $1::int", {b->Scalar("SELECT pg_backend_pid()")}),
            "t");
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(a->Scalar("SELECT $1::int * 2", {std::to_string(i)}), std::to_string(i * 2));
    EXPECT_EQ(b->Scalar("SELECT $1::int * 3", {std::to_string(i)}), std::to_string(i * 3));
  }

  // Several threads moving megabytes both ways at the same time: a 3 MB parameter up, its digest
  // and an 8 MB text down.
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      auto pg = Pg(port);
      if (!pg->ok()) {
        results[t] = pg->error();
        return;
      }
      std::string big(3 * 1024 * 1024, static_cast<char>('a' + t));
      std::string up = pg->Scalar("SELECT length($1) || ':' || md5($1)", {big});
      std::string down = pg->Scalar("SELECT repeat('xy', 4 * 1024 * 1024)");
      // The server computes the expected digest from the same letter repeated 3 * 1024 * 1024
      // times, so it can be compared with the digest of the uploaded text.
      std::string expectMd5 = pg->Scalar("SELECT md5(repeat($1, 3 * 1024 * 1024))",
                                         {std::string(1, static_cast<char>('a' + t))});
      bool downOk =
          down.size() == 8u * 1024 * 1024 && down.find_first_not_of("xy") == std::string::npos;
      // The result has the form "length:md5|down-ok|md5", for example "3145728:<32
      // hex>|down-ok|<32 hex>".
      results[t] = up + "|" + (downOk ? "down-ok" : "down-bad") + "|" + expectMd5;
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 4; ++t) {
    SCOPED_TRACE(t);
    const std::string& r = results[t];
    std::size_t bar = r.rfind('|');
    ASSERT_NE(bar, std::string::npos) << r;
    // The text before the first ':' must equal 3145728, the uploaded length.
    EXPECT_EQ(r.substr(0, r.find(':')), std::to_string(3 * 1024 * 1024)) << r;
    // The 32 hex digits after ':' are the digest of the uploaded text, and they must equal the
    // expected digest after the last '|'.
    EXPECT_EQ(r.substr(r.find(':') + 1, 32), r.substr(bar + 1)) << r;
    EXPECT_TRUE(Contains(r, "|down-ok|"));
  }
  EXPECT_TRUE(ssh->Connected());
}

TEST_F(SSHTunnelTest, ServerSideCloseReachesTheClient) {
  auto ssh = NewTunnel();
  ASSERT_NO_THROW(ssh->Open());
  // A raw socket is used instead of libpq so the test can see exactly how the server's close
  // arrives.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(ssh->LocalPort));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // A start-up packet with protocol version 1.0, which the server answers with an error before
  // closing the connection. The client keeps its own side open.
  const unsigned char startup[] = {0, 0, 0, 8, 0, 1, 0, 0};
  ASSERT_EQ(::send(fd, startup, sizeof startup, MSG_NOSIGNAL),
            static_cast<ssize_t>(sizeof startup));
  std::string received;
  bool closed = false;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // poll waits at most 10000 ms per read.
    if (::poll(&p, 1, 10000) <= 0) break;  // nothing within 10 s: the end did not arrive
    char buffer[4096];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // recv returning 0 is an orderly close passed on by the tunnel; a negative value is an error
    // and leaves closed false.
    if (n <= 0) {
      closed = n == 0;
      break;
    }
    received.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  EXPECT_TRUE(closed) << "the server's end of the connection was not passed on";
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received[0], 'E');  // the server's error message came through first
  EXPECT_TRUE(Contains(received, "protocol"));
  // One forwarded connection closing does not bring down the tunnel.
  EXPECT_TRUE(ssh->Connected());
}

TEST_F(SSHTunnelTest, UnreachableDestinationFailsThatClientOnly) {
  int base = FreePortRange(2);
  auto ssh = NewTunnel();
  ssh->LocalPort = base;
  // FreePortRange(2) found base + 1 free, so the tunnel's destination refuses connections.
  ssh->DestPort = base + 1;  // nothing listens there
  ASSERT_NO_THROW(ssh->Open());
  ASSERT_EQ(ssh->LocalPort, base);
  auto pg = Pg(ssh->LocalPort);
  // Only this client fails; the tunnel stays up.
  EXPECT_FALSE(pg->ok());
  EXPECT_TRUE(ssh->Connected());
  // Reopened with the right destination, the tunnel serves connections again.
  ssh->DestPort = pgPort_;
  // A second Open on the same object picks up the changed DestPort.
  ASSERT_NO_THROW(ssh->Open());
  auto good = Pg(ssh->LocalPort);
  EXPECT_TRUE(good->ok()) << good->error();
}

TEST_F(SSHTunnelTest, CloseReleasesPortThreadAndDescriptors) {
  const std::size_t threadsBefore = CountEntries("/proc/self/task");
  const std::size_t fdsBefore = CountEntries("/proc/self/fd");
  int port = 0;
  {
    auto ssh = NewTunnel();
    ASSERT_NO_THROW(ssh->Open());
    port = ssh->LocalPort;
    // An open tunnel adds exactly one thread to the process.
    EXPECT_EQ(CountEntries("/proc/self/task"), threadsBefore + 1);
    auto open = Pg(port);
    ASSERT_TRUE(open->ok()) << open->error();
    EXPECT_EQ(open->Scalar("SELECT 1"), "1");

    ssh->Close();
    EXPECT_FALSE(ssh->Connected());
    EXPECT_FALSE(Accepts(port));
    // The connection through the closed tunnel is gone too.
    EXPECT_TRUE(BeginsWith(open->Scalar("SELECT 2"), "ERROR"));
    open.reset();
    ssh->Close();  // harmless a second time
    // The thread count is back to its earlier value once the tunnel is closed and the libpq
    // connection is freed.
    EXPECT_EQ(CountEntries("/proc/self/task"), threadsBefore);

    // Open again on the same object, then leave the closing to the destructor.
    ASSERT_NO_THROW(ssh->Open());
    EXPECT_TRUE(Accepts(ssh->LocalPort));
    port = ssh->LocalPort;
  }
  EXPECT_FALSE(Accepts(port));
  EXPECT_EQ(CountEntries("/proc/self/task"), threadsBefore);
  // Equal descriptor counts show that the destructor released everything the tunnel and libpq
  // opened.
  EXPECT_EQ(CountEntries("/proc/self/fd"), fdsBefore);
}

TEST(SSHConnectionOptionTest, Defaults) {
  TSSHConnectionOption option;
  EXPECT_EQ(option.SSHPort, 22);
  EXPECT_FALSE(option.SSHSavePassword);
  EXPECT_FALSE(option.SSHPasswordEncrypted);
  TSSHConnection ssh;
  EXPECT_EQ(ssh.AuthenticationKind, "Password");
  // 4217 is the same default that FreePortRange starts its search from.
  EXPECT_EQ(ssh.LocalPort, 4217);
  EXPECT_EQ(ssh.Port, 0);
  EXPECT_EQ(ssh.DestPort, 0);
  EXPECT_FALSE(ssh.Connected());
}

}  // namespace
}  // namespace vod

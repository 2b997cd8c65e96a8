// TLS to a FerretDB instance of its own that listens with a throw-away certificate.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "mongo/MongoConnection.h"
#include "support/TestEnv.h"

// Declared here so Spawn can hand the test's own environment to each child process, which keeps
// variables such as the user's home and GOPATH visible to openssl and FerretDB.
extern char** environ;

namespace vod {
namespace {

// Binds a loopback socket to port 0 so the kernel picks an unused port, reads the chosen number
// back with getsockname and closes the socket. The port is only known to be free at that moment;
// FerretDB binds it later in SetUp.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// Readiness probe: true only when a TCP connect to that loopback port succeeds, so a listening
// server is there; each probe opens and closes one connection.
bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

// The FerretDB binary: VOD_TEST_FERRETDB, else Go's binary folder of the user.
std::string FerretDbBinary() {
  // An empty VOD_TEST_FERRETDB counts as unset, as does an empty GOPATH below.
  if (const char* path = std::getenv("VOD_TEST_FERRETDB"); path && *path) return path;
  if (const char* gopath = std::getenv("GOPATH"); gopath && *gopath)
    return std::string(gopath) + "/bin/ferretdb";
  // Without GOPATH the home directory comes from the password database, falling back to /root when
  // the user has no entry.
  const passwd* pw = getpwuid(getuid());
  return std::string(pw ? pw->pw_dir : "/root") + "/go/bin/ferretdb";
}

// Starts args[0] by path (posix_spawn does not search PATH) with args as its argv. The child's
// stdout goes to the log file, which is truncated and created with mode 0600, and stderr is then
// duplicated onto it. Returns -1 when the process could not be started.
pid_t Spawn(const std::vector<std::string>& args, const std::string& log) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Runs after the open action, so descriptor 1 already refers to the log when stderr is pointed
  // at it.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  // posix_spawn reports failure through its return value, not through pid, so pid is reset to -1
  // for the callers' ASSERT_GT checks.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

class MongoTls : public test::TempDirTest {
 protected:
  // Order matters: the certificate must exist before FerretDB is started with it, and both ports
  // are chosen before the server is told to listen on them.
  void SetUp() override {
    TempDirTest::SetUp();
    const std::string binary = FerretDbBinary();
    ASSERT_TRUE(std::filesystem::exists(binary))
        << "FerretDB not found at " << binary << " (set VOD_TEST_FERRETDB)";
    cert_ = Path("cert.pem");
    const std::string key = Path("key.pem");
    const pid_t openssl =
        Spawn({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
               "-out", cert_, "-days", "1", "-subj", "/CN=localhost", "-addext",
               "subjectAltName=DNS:localhost,IP:127.0.0.1"},
              Path("openssl.log"));
    ASSERT_GT(openssl, 0) << "the openssl command is needed to make a test certificate";
    int status = 0;
    waitpid(openssl, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(Path("openssl.log"));
    plainPort_ = FreePort();
    tlsPort_ = FreePort();
    std::filesystem::create_directories(Path("data"));
    server_ = Spawn(
        {binary, "--handler=sqlite", "--sqlite-url=file:" + Path("data") + "/",
         "--state-dir=" + Path("data"), "--listen-addr=127.0.0.1:" + std::to_string(plainPort_),
         "--listen-tls=127.0.0.1:" + std::to_string(tlsPort_), "--listen-tls-cert-file=" + cert_,
         "--listen-tls-key-file=" + key, "--debug-addr=127.0.0.1:0", "--telemetry=disable",
         "--log-level=ERROR"},
        Path("ferretdb.log"));
    ASSERT_GT(server_, 0);
    // Polls at most 200 times, 100 ms apart, giving the server about 20 seconds to open both
    // ports.
    for (int i = 0; i < 200 && !(Accepts(tlsPort_) && Accepts(plainPort_)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(Accepts(tlsPort_)) << ReadFile(Path("ferretdb.log"));
  }

  // The server is stopped and reaped before the base class tears down the temporary directory that
  // holds its data and certificate files.
  void TearDown() override {
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
    TempDirTest::TearDown();
  }

  // Returns "ok", "no ping", or the message of the exception that Open or Ping threw, so the test
  // can compare refusals by their text.
  std::string Connect(const std::string& host, int port, bool tls, const std::string& caFile) {
    TMongoConnection connection;
    connection.Host = host;
    connection.Port = port;
    connection.Database = "tlsdb";
    connection.UseTLS = tls;
    connection.TLSCAFile = caFile;
    connection.ConnectTimeout = 5;
    connection.ReadTimeout = 2;
    try {
      connection.Open();
      return connection.Ping() ? "ok" : "no ping";
    } catch (const Exception& e) {
      return e.Message();
    }
  }

  std::string cert_;
  int plainPort_ = 0;
  int tlsPort_ = 0;
  pid_t server_ = -1;
};

TEST_F(MongoTls, VerifiedConnectionAndRefusals) {
  EXPECT_EQ(Connect("localhost", tlsPort_, true, cert_), "ok");
  EXPECT_EQ(Connect("127.0.0.1", tlsPort_, true, cert_), "ok");
  // The system's trusted certificates do not know the throw-away certificate.
  const std::string untrusted = Connect("127.0.0.1", tlsPort_, true, "");
  // rfind(prefix, 0) == 0 is a starts-with check: only the fixed part is compared, because the
  // reason after "failed: " comes from the TLS library.
  EXPECT_EQ(
      untrusted.rfind("TLS handshake with 127.0.0.1:" + std::to_string(tlsPort_) + " failed: ", 0),
      0u)
      << untrusted;
  // TLS against the plain port fails; plain text against the plain port works.
  EXPECT_NE(Connect("127.0.0.1", plainPort_, true, cert_), "ok");
  EXPECT_EQ(Connect("127.0.0.1", plainPort_, false, ""), "ok");
  const std::string missing = Connect("localhost", tlsPort_, true, Path("none.pem"));
  // A CA file that does not exist fails while the connection is being set up, with its own
  // message, not as a handshake failure.
  EXPECT_EQ(missing.rfind("TLS: cannot load the CA file", 0), 0u) << missing;
}

}  // namespace
}  // namespace vod

// A TLS peer that closes the connection while the client still writes: the client gets an error,
// never SIGPIPE (which would end this test binary as it would end the program).
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "ScriptedPeer.h"
#include "mongo/TcpSocket.h"
#include "support/TestEnv.h"

namespace vod {
namespace {

// Accepts one TLS connection, reads the first bytes the client sends, then closes: with a
// closing alert and a FIN, as a server does that goes away between two requests.
class TClosingTlsPeer {
 public:
  TClosingTlsPeer(const std::string& cert, const std::string& key, std::size_t firstBytes) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_file(ctx_, cert.c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(ctx_, key.c_str(), SSL_FILETYPE_PEM);
    listener_ = test::ListenOnLoopback(port_);
    thread_ = std::thread([this, firstBytes] { Serve(firstBytes); });
  }
  ~TClosingTlsPeer() {
    shutdown(listener_, SHUT_RDWR);
    WaitClosed();
    close(listener_);
    SSL_CTX_free(ctx_);
  }
  int Port() const { return port_; }
  // Returns once the peer has closed its end.
  void WaitClosed() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Serve(std::size_t firstBytes) {
    const int fd = accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
      std::string got(firstBytes, '\0');
      std::size_t read = 0;
      while (read < firstBytes) {
        const int n = SSL_read(ssl, got.data() + read, static_cast<int>(firstBytes - read));
        if (n <= 0) break;
        read += static_cast<std::size_t>(n);
      }
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    close(fd);
  }

  SSL_CTX* ctx_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

class TlsClosedPeerTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    cert_ = Path("cert.pem");
    key_ = Path("key.pem");
    ASSERT_EQ(std::system(("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
                           "-nodes -days 1 -subj /CN=localhost -addext "
                           "subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout " +
                           key_ + " -out " + cert_ + " >/dev/null 2>&1")
                              .c_str()),
              0)
        << "the openssl command makes the test's certificate";
  }

  // A verified TLS connection to the peer, whose first request the peer has read before it
  // closed.
  void ConnectAndLetThePeerClose(TClosingTlsPeer& peer, TTcpSocket& socket) {
    socket.Tls.Enabled = true;
    socket.Tls.CAFile = cert_;
    socket.ReadTimeoutMs = 5000;
    socket.Connect("127.0.0.1", peer.Port());
    socket.Send("first request", 13);
    peer.WaitClosed();
  }

  std::string cert_, key_;
};

TEST_F(TlsClosedPeerTest, WritingToAClosedConnectionFailsWithAnError) {
  TClosingTlsPeer peer(cert_, key_, 13);
  TTcpSocket socket;
  ConnectAndLetThePeerClose(peer, socket);
  // The peer's end is gone: the first write may still leave, the next ones meet the reset.
  const std::string chunk(64 * 1024, 'x');
  int sent = 0;
  try {
    for (; sent < 100; ++sent) socket.Send(chunk.data(), chunk.size());
    FAIL() << "100 writes to a closed connection succeeded";
  } catch (const ETcpSocketError& error) {
    EXPECT_FALSE(error.Message().empty());
  }
  EXPECT_LT(sent, 100);
  EXPECT_FALSE(socket.Connected());
}

TEST_F(TlsClosedPeerTest, DisconnectingAfterThePeerClosedIsQuiet) {
  TClosingTlsPeer peer(cert_, key_, 13);
  TTcpSocket socket;
  ConnectAndLetThePeerClose(peer, socket);
  // A request that still leaves, then the end of the peer's data: a reader that gives up and
  // disconnects sends its closing alert into a reset connection.
  socket.Send("second request", 14);
  char reply[16];
  try {
    EXPECT_EQ(socket.Receive(reply, sizeof reply), 0u);
  } catch (const ETcpSocketError&) {
    // a reset may be reported instead of the end of the data
  }
  socket.Disconnect();
  EXPECT_FALSE(socket.Connected());
}

}  // namespace
}  // namespace vod

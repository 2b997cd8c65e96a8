/*
 * Gives a TCP client, optionally with OpenSSL TLS, on a non-blocking descriptor whose reads and
 * writes wait in poll until a deadline. Connect resolves the host and tries each address with
 * ConnectWithTimeout. It then switches the descriptor to non-blocking mode and, with TLS on, runs
 * StartTls, closing everything again if that fails. Receive and Send loop over recv/send or
 * SSL_read/SSL_write and turn would-block results into Wait calls against CallDeadline. Any I/O
 * failure goes through FailIo, which disconnects before throwing. The descriptor and OpenSSL
 * objects are freed only by CloseHandle, from the destructor or the next Connect.
 */
#include "mongo/TcpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vod {
namespace {

// EAGAIN and EWOULDBLOCK are the same value here, but not everywhere.
bool IsTimeout(int err) {
#if EAGAIN == EWOULDBLOCK
  return err == EAGAIN;
#else
  return err == EAGAIN || err == EWOULDBLOCK;
#endif
}

// OpenSSL writes to the socket with plain send calls: a peer that has gone away would end the
// process with SIGPIPE. While a TLS call runs, the signal is held back for this thread, and one
// that the call raised is taken away before the thread's mask is restored.
class TSigpipeHold {
 public:
  // With active false the object does nothing, so callers can pass whether a TLS session exists.
  // The pending check records a SIGPIPE that was already waiting before the block; the destructor
  // leaves that one alone.
  explicit TSigpipeHold(bool active) : active_(active) {
    if (!active_) return;
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~TSigpipeHold() {
    if (!active_) return;
    // errno is saved so the signal calls below leave the value seen by surrounding code unchanged.
    const int saved = errno;
    sigset_t pending;
    sigpending(&pending);
    // Only a SIGPIPE that became pending during the hold is consumed: sigtimedwait with a zero
    // timeout takes it without waiting, and is retried when interrupted.
    if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
      const timespec none{};
      while (sigtimedwait(&pipe_, nullptr, &none) < 0 && errno == EINTR) {
      }
    }
    // Puts back the mask from before the constructor, so a SIGPIPE the caller had blocked stays
    // blocked.
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    errno = saved;
  }
  TSigpipeHold(const TSigpipeHold&) = delete;
  TSigpipeHold& operator=(const TSigpipeHold&) = delete;

 private:
  bool active_;
  bool wasPending_ = false;
  sigset_t pipe_{};
  sigset_t previous_{};
};

std::string SystemText(int err) {
  return std::strerror(err);
}

// Drains the thread's OpenSSL error queue, oldest first, joining entries with "; ". The result is
// empty when the queue holds nothing, which callers check so they can pick their own reason.
std::string OpenSslText() {
  std::string text;
  while (const unsigned long code = ERR_get_error()) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    if (!text.empty()) text += "; ";
    text += buffer;
  }
  return text;
}

// 10000 gives "10 s", 1500 gives "1500 ms".
std::string Seconds(int ms) {
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

// Connects fd to the address within timeoutMs. Returns 0 or the errno value of the failure
// (ETIMEDOUT for the time-out).
int ConnectWithTimeout(int fd, const sockaddr* address, socklen_t length, int timeoutMs) {
  // The descriptor is non-blocking only for this connect, so poll can bound the wait; the original
  // flags are restored on every path.
  const int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int result = connect(fd, address, length);
  int err = 0;
  if (result != 0) {
    err = errno;
    // EINPROGRESS means the connection is under way; any other errno is the immediate failure and
    // is returned as it is.
    if (err == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int ready = 0;
      do {
        ready = poll(&p, 1, timeoutMs);
      } while (ready < 0 && errno == EINTR);
      if (ready == 0) {
        err = ETIMEDOUT;
      } else if (ready < 0) {
        err = errno;
      } else {
        // Being writable does not mean connected: SO_ERROR holds the outcome, 0 on success or an
        // errno such as ECONNREFUSED.
        socklen_t size = sizeof err;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &size) != 0) err = errno;
      }
    }
  }
  fcntl(fd, F_SETFL, flags);
  return err;
}

}  // namespace

TTcpSocket::~TTcpSocket() {
  CloseHandle();
}

void TTcpSocket::CloseHandle() {
  if (ssl_) {
    SSL_free(ssl_);
    ssl_ = nullptr;
  }
  if (ctx_) {
    SSL_CTX_free(ctx_);
    ctx_ = nullptr;
  }
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  connected_ = false;
}

void TTcpSocket::Connect(const std::string& host, int port) {
  CloseHandle();
  // IPv6 literals are bracketed so the port stays readable: host "::1" with port 27017 gives
  // "[::1]:27017".
  peer_ =
      (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  // Numeric hosts (dotted IPv4, IPv6) are used as they are, without a lookup.
  in6_addr probe6{};
  in_addr probe4{};
  if (inet_pton(AF_INET, host.c_str(), &probe4) == 1 ||
      inet_pton(AF_INET6, host.c_str(), &probe6) == 1)
    hints.ai_flags = AI_NUMERICHOST;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  if (rc != 0) {
    const std::string text = rc == EAI_SYSTEM ? SystemText(errno) : gai_strerror(rc);
    throw ETcpSocketError(text);
  }
  // Holds the errno of the latest failed address. The loop stops at the first address that
  // connects and closes each failed socket.
  int lastError = 0;
  for (addrinfo* ai = list; ai; ai = ai->ai_next) {
    const int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) {
      lastError = errno;
      continue;
    }
    const int err = ConnectWithTimeout(fd, ai->ai_addr, ai->ai_addrlen, ConnectTimeoutMs);
    if (err == 0) {
      fd_ = fd;
      break;
    }
    close(fd);
    lastError = err;
  }
  freeaddrinfo(list);
  // A time-out on the last address tried gets a message with the peer and the limit. Any other
  // failure gets its errno text, or ECONNREFUSED's text when no address was tried at all.
  if (fd_ < 0) {
    if (lastError == ETIMEDOUT)
      throw ETcpSocketError("Connection to " + peer_ + " timed out after " +
                            Seconds(ConnectTimeoutMs));
    throw ETcpSocketError(SystemText(lastError ? lastError : ECONNREFUSED));
  }
  // Reads and writes wait in poll, up to the deadline of the request.
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL, 0) | O_NONBLOCK);
  connected_ = true;
  if (Tls.Enabled) {
    // A handshake failure frees the descriptor and TLS objects before rethrowing, so the socket is
    // never left half set up.
    try {
      StartTls(host);
    } catch (...) {
      CloseHandle();
      throw;
    }
  }
}

void TTcpSocket::StartTls(const std::string& host) {
  // A fresh context per connection, freed by CloseHandle. TLS 1.2 is the lowest version accepted,
  // and peer verification makes the handshake fail on an untrusted chain.
  ctx_ = SSL_CTX_new(TLS_client_method());
  if (!ctx_) throw ETcpSocketError("TLS: " + OpenSslText());
  SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
  // A CA file replaces the default trust store; it is not added to it.
  if (!Tls.CAFile.empty()) {
    if (SSL_CTX_load_verify_locations(ctx_, Tls.CAFile.c_str(), nullptr) != 1)
      throw ETcpSocketError("TLS: cannot load the CA file \"" + Tls.CAFile +
                            "\": " + OpenSslText());
  } else if (SSL_CTX_set_default_verify_paths(ctx_) != 1) {
    throw ETcpSocketError("TLS: cannot load the system's trusted certificates: " + OpenSslText());
  }
  ssl_ = SSL_new(ctx_);
  if (!ssl_) throw ETcpSocketError("TLS: " + OpenSslText());
  SSL_set_fd(ssl_, fd_);
  in6_addr probe6{};
  in_addr probe4{};
  const bool numeric = inet_pton(AF_INET, host.c_str(), &probe4) == 1 ||
                       inet_pton(AF_INET6, host.c_str(), &probe6) == 1;
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
  // IP literals are matched against the certificate's IP addresses and send no SNI. Names are sent
  // as SNI and matched against the certificate, where a wildcard may stand only for a whole label.
  if (numeric) {
    X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
  } else {
    SSL_ctrl(ssl_, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
             const_cast<char*>(host.c_str()));
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
  }
  const TSigpipeHold hold(true);
  // The handshake has the connect time-out as its deadline.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(ConnectTimeoutMs);
  for (;;) {
    // Clearing the queue and errno before each attempt makes SSL_get_error, errno and OpenSslText
    // describe only this attempt.
    ERR_clear_error();
    errno = 0;
    const int rc = SSL_connect(ssl_);
    if (rc == 1) return;
    const int err = SSL_get_error(ssl_, rc);
    // When the deadline passes, Wait returns false and control falls through to the failure
    // message below.
    if ((err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) &&
        Wait(err == SSL_ERROR_WANT_WRITE, deadline))
      continue;
    if (err == SSL_ERROR_SYSCALL && errno == EINTR) continue;
    // A failed certificate check gives the verification text; otherwise the queued OpenSSL errors
    // are used. With neither, the handshake is reported as timed out or closed by the peer.
    const long verify = SSL_get_verify_result(ssl_);
    std::string reason =
        verify != X509_V_OK ? X509_verify_cert_error_string(verify) : OpenSslText();
    if (reason.empty())
      reason = err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE ? "timed out"
                                                                         : "connection closed";
    throw ETcpSocketError("TLS handshake with " + peer_ + " failed: " + reason);
  }
}

void TTcpSocket::Disconnect() {
  // A second call does nothing. The request deadline is dropped, and the descriptor stays open
  // after shutdown until CloseHandle.
  if (!connected_) return;
  connected_ = false;
  const TSigpipeHold hold(ssl_ != nullptr);
  deadlineSet_ = false;
  // Sends the closing alert unless FailIo switched to quiet shutdown; no reply is awaited.
  if (ssl_) SSL_shutdown(ssl_);
  if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
}

std::string TTcpSocket::TimeoutText() const {
  return "No reply from " + peer_ + " within " + Seconds(ReadTimeoutMs);
}

void TTcpSocket::FailIo(const std::string& message) {
  // After a failure the TLS session may not send its closing alert.
  if (ssl_) SSL_set_quiet_shutdown(ssl_, 1);
  Disconnect();
  throw ETcpSocketError(message);
}

void TTcpSocket::StartDeadline() {
  // Send and Receive both read this one deadline until ClearDeadline or Disconnect, so a request's
  // sending and its reply share ReadTimeoutMs.
  deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(ReadTimeoutMs);
  deadlineSet_ = true;
}

std::chrono::steady_clock::time_point TTcpSocket::CallDeadline() const {
  if (deadlineSet_) return deadline_;
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(ReadTimeoutMs);
}

bool TTcpSocket::Wait(bool forWriting, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // The remaining time is recomputed on each pass, so interrupted polls never wait past the
    // deadline. The wait is capped at 2^30 ms so it fits poll's int argument.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    pollfd p{fd_, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
    const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
    if (ready > 0) return true;
    // The caller's next recv, send or TLS call then reports the real state.
    if (ready < 0 && errno != EINTR) return true;  // the next call reports the error
  }
}

std::size_t TTcpSocket::Receive(void* buffer, std::size_t count) {
  // fd_ is -1 before any Connect and after a failed one.
  if (fd_ < 0) FailIo(SystemText(ENOTCONN));
  const TSigpipeHold hold(ssl_ != nullptr);  // a TLS read may write (alerts, key updates)
  const auto deadline = CallDeadline();
  for (;;) {
    if (ssl_) {
      ERR_clear_error();
      errno = 0;
      // SSL_read takes an int length, so one request is capped at 2^30 bytes; returning fewer
      // bytes than asked is normal.
      const int n = SSL_read(ssl_, buffer, static_cast<int>(std::min<std::size_t>(count, 1 << 30)));
      if (n > 0) return static_cast<std::size_t>(n);
      const int err = SSL_get_error(ssl_, n);
      // ZERO_RETURN is the peer's closing alert, and SYSCALL with errno 0 is an end of stream
      // without one; both count as closed and return 0.
      if (err == SSL_ERROR_ZERO_RETURN) return 0;
      if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
        if (!Wait(err == SSL_ERROR_WANT_WRITE, deadline)) FailIo(TimeoutText());
        continue;
      }
      if (err == SSL_ERROR_SYSCALL) {
        if (errno == EINTR) continue;
        if (errno == 0) return 0;
        FailIo(SystemText(errno));
      }
      FailIo("TLS: " + OpenSslText());
    }
    // recv returning 0 means the peer closed; EAGAIN on the non-blocking descriptor waits for
    // input against the deadline.
    const ssize_t n = recv(fd_, buffer, count, 0);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    if (IsTimeout(errno)) {
      if (!Wait(false, deadline)) FailIo(TimeoutText());
      continue;
    }
    FailIo(SystemText(errno));
  }
}

std::size_t TTcpSocket::Send(const void* buffer, std::size_t count) {
  if (fd_ < 0) FailIo(SystemText(ENOTCONN));
  const TSigpipeHold hold(ssl_ != nullptr);
  const auto deadline = CallDeadline();
  // FailIo never returns, so calling the lambda ends Send with the send time-out message.
  const auto timedOut = [this] {
    FailIo("Sending to " + peer_ + " timed out after " + Seconds(ReadTimeoutMs));
  };
  const char* p = static_cast<const char*>(buffer);
  std::size_t left = count;
  while (left > 0) {
    if (ssl_) {
      ERR_clear_error();
      errno = 0;
      // Partial writes advance p and shrink left until every byte is out.
      const int n = SSL_write(ssl_, p, static_cast<int>(std::min<std::size_t>(left, 1 << 30)));
      if (n > 0) {
        p += n;
        left -= static_cast<std::size_t>(n);
        continue;
      }
      const int err = SSL_get_error(ssl_, n);
      if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
        if (!Wait(err == SSL_ERROR_WANT_WRITE, deadline)) timedOut();
        continue;
      }
      if (err == SSL_ERROR_SYSCALL && errno == EINTR) continue;
      FailIo(err == SSL_ERROR_SYSCALL && errno ? SystemText(errno) : "TLS: " + OpenSslText());
    }
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE on the plain path, which is why the
    // signal hold is active only with TLS.
    const ssize_t n = send(fd_, p, left, MSG_NOSIGNAL);
    if (n >= 0) {
      p += n;
      left -= static_cast<std::size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (IsTimeout(errno)) {
      if (!Wait(true, deadline)) timedOut();
      continue;
    }
    FailIo(SystemText(errno));
  }
  return count;
}

void TTcpSocket::SetNoDelay(bool on) {
  // Without a descriptor the call is ignored, and a setsockopt failure is not reported.
  if (fd_ < 0) return;
  const int flag = on ? 1 : 0;
  // TCP_NODELAY turns off Nagle's algorithm, so small writes go out at once.
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &flag, sizeof flag);
}

}  // namespace vod

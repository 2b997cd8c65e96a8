/*
 * Opens an SSH session with libssh, checks the server's host key against the program's own
 * known-hosts file, authenticates by password or public key, and then forwards connections
 * accepted on a loopback port to a destination port through that session. Open does these steps in
 * order, then starts a thread that runs TTunnel::Run. That thread multiplexes the wake-up pipe,
 * the listening socket, the session socket and every client socket with poll. Each accepted client
 * gets a TForward holding its socket, its channel and the bytes waiting for it. Close destroys the
 * tunnel, whose Stop sets stop, writes the pipe and joins the thread.
 */
#include "source/ssh/SSHConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <libssh/libssh.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "app/base/Crypto.h"
#include "app/base/Folders.h"
#include "app/base/Log.h"

namespace vod {

namespace {

// Size of the shared transfer buffer and the most one read moves in either direction.
constexpr std::size_t kChunk = 32 * 1024;

void InitLibssh() {
  static std::once_flag once;
  // ssh_init runs once per process, even when several threads open tunnels at the same time.
  std::call_once(once, [] { ssh_init(); });
}

std::string Endpoint(const std::string& host, int port) {
  return host + ":" + std::to_string(port);
}

std::string SystemError(int err) {
  return std::strerror(err);
}

// A file descriptor closed when it goes out of scope.
class TFd {
 public:
  TFd() = default;
  explicit TFd(int fd) : fd_(fd) {}
  // The moved-from holder is left empty, so only one object closes the descriptor.
  TFd(TFd&& other) noexcept : fd_(other.release()) {}
  TFd& operator=(TFd&& other) noexcept {
    // The self-check stops a self-move from closing the descriptor it keeps.
    if (this != &other) reset(other.release());
    return *this;
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() { reset(); }
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // The descriptor held before is closed before the new one is adopted.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// EAGAIN and EWOULDBLOCK are the same value on Linux, not everywhere.
bool WouldBlock(int err) {
  // EINTR is treated like a full buffer, so an interrupted call is simply tried again on a later
  // pass.
  return err == EAGAIN || err == EINTR
#if EWOULDBLOCK != EAGAIN
         || err == EWOULDBLOCK
#endif
      ;
}

bool SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  // The existing flags are kept and only O_NONBLOCK is added.
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Binds and listens on 127.0.0.1:port. Returns an empty descriptor when the port cannot be used.
TFd ListenOnLoopback(int port) {
  // An out-of-range port yields an empty descriptor, like a busy one, so Open just moves on to the
  // next.
  if (port <= 0 || port > 65535) return {};
  TFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return {};
  // Lets a port whose earlier connections linger in TIME_WAIT be used again; a port on which
  // another socket listens still refuses the bind.
  int one = 1;
  setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return {};
  if (::listen(fd.get(), SOMAXCONN) != 0) return {};
  // Non-blocking is needed by Accept, which takes connections until accept4 fails.
  if (!SetNonBlocking(fd.get())) return {};
  return fd;
}

// Reads an SSH wire "string" (32-bit big-endian length, then the bytes) from a key blob.
bool ReadSshString(std::string_view& blob, std::string_view& out) {
  if (blob.size() < 4) return false;
  // The four bytes form a big-endian count; 00 00 01 01 gives a length of 257.
  std::uint32_t len = (static_cast<std::uint32_t>(static_cast<unsigned char>(blob[0])) << 24) |
                      (static_cast<std::uint32_t>(static_cast<unsigned char>(blob[1])) << 16) |
                      (static_cast<std::uint32_t>(static_cast<unsigned char>(blob[2])) << 8) |
                      static_cast<std::uint32_t>(static_cast<unsigned char>(blob[3]));
  blob.remove_prefix(4);
  // A length that overruns the blob fails with the four length bytes already consumed.
  if (len > blob.size()) return false;
  out = blob.substr(0, len);
  blob.remove_prefix(len);
  return true;
}

// Number of significant bits of an unsigned big-endian integer (an SSH mpint).
int MpintBits(std::string_view value) {
  std::size_t i = 0;
  while (i < value.size() && value[i] == 0) ++i;
  if (i == value.size()) return 0;
  int bits = static_cast<int>((value.size() - i - 1) * 8);
  for (unsigned c = static_cast<unsigned char>(value[i]); c != 0; c >>= 1) ++bits;
  return bits;
}

// The key length in bits as people quote it: the modulus for RSA, the prime for DSA, the curve
// size for elliptic-curve keys.
int KeyBits(ssh_key key) {
  switch (ssh_key_type(key)) {
    case SSH_KEYTYPE_ED25519:
    case SSH_KEYTYPE_ED25519_CERT01:
    case SSH_KEYTYPE_SK_ED25519:
    case SSH_KEYTYPE_SK_ED25519_CERT01:
    case SSH_KEYTYPE_ECDSA_P256:
    case SSH_KEYTYPE_ECDSA_P256_CERT01:
    case SSH_KEYTYPE_SK_ECDSA:
    case SSH_KEYTYPE_SK_ECDSA_CERT01:
      // Curve keys have fixed sizes, so no blob is decoded.
      return 256;
    case SSH_KEYTYPE_ECDSA_P384:
    case SSH_KEYTYPE_ECDSA_P384_CERT01:
      return 384;
    case SSH_KEYTYPE_ECDSA_P521:
    case SSH_KEYTYPE_ECDSA_P521_CERT01:
      return 521;
    case SSH_KEYTYPE_RSA:
    case SSH_KEYTYPE_DSS: {
      char* b64 = nullptr;
      if (ssh_pki_export_pubkey_base64(key, &b64) != SSH_OK || !b64) return 0;
      std::string blob;
      try {
        blob = crypto::Base64Decode(b64);
      } catch (const Exception&) {
      }
      // The base64 text is freed on every path before the returns below.
      ssh_string_free_char(b64);
      // RSA: type, e, n. DSA: type, p, q, g, y.
      std::string_view rest(blob), type, first, second;
      if (!ReadSshString(rest, type) || !ReadSshString(rest, first)) return 0;
      if (ssh_key_type(key) == SSH_KEYTYPE_DSS) return MpintBits(first);
      if (!ReadSshString(rest, second)) return 0;
      return MpintBits(second);
    }
    default:
      return 0;
  }
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  // An unset or empty HOME gives an empty string, which Open takes as no ~/.ssh folder to set.
  return home && *home ? home : "";
}

}  // namespace

// One forwarded connection: a local client socket and its channel.
struct TForward {
  TFd fd;
  ssh_channel channel = nullptr;
  std::string toClient;  // read from the channel, not yet written to the client
  // How much of toClient has already been sent; HasPendingToClient compares it with the size.
  std::size_t toClientPos = 0;
  bool clientEof = false;  // the client sent its last byte
  // Keeps the EOF from being sent to the server more than once.
  bool channelEofSent = false;
  bool channelEof = false;  // the server side sent its last byte
  // Keeps the socket's write half from being shut more than once.
  bool clientShutdown = false;
  // Run erases a dead forward on its next pass, closing the channel and the socket.
  bool dead = false;
  // The server has not confirmed the channel yet; the client's data waits in its socket.
  bool opening = false;
  std::string peerHost;
  int peerPort = 0;

  TForward() = default;
  TForward(const TForward&) = delete;
  TForward& operator=(const TForward&) = delete;
  // The channel is closed and freed here; the socket is closed by TFd.
  ~TForward() {
    if (channel) {
      if (ssh_channel_is_open(channel)) ssh_channel_close(channel);
      ssh_channel_free(channel);
    }
  }
  bool HasPendingToClient() const { return toClientPos < toClient.size(); }
};

// Holds everything the forwarding thread uses; stop and alive are atomic because they are read and
// written by both that thread and the owner's thread.
struct TSSHConnection::TTunnel {
  ssh_session session = nullptr;
  TFd listenFd;
  TFd wakeRead, wakeWrite;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::atomic<bool> alive{false};
  std::string destHost;
  int destPort = 0;
  int localPort = 0;

  TTunnel() = default;
  TTunnel(const TTunnel&) = delete;
  TTunnel& operator=(const TTunnel&) = delete;
  ~TTunnel() {
    // Stop comes before the session is freed, so the joined thread no longer uses it.
    Stop();
    if (session) {
      if (ssh_is_connected(session)) ssh_disconnect(session);
      ssh_free(session);
    }
  }

  void Stop() {
    if (thread.joinable()) {
      // stop is set before the wake-up byte, so the thread sees it once poll returns.
      stop = true;
      char byte = 1;
      // The forwarding thread drains the pipe; a full pipe already carries a wake-up.
      [[maybe_unused]] ssize_t n = ::write(wakeWrite.get(), &byte, 1);
      thread.join();
    }
    alive = false;
  }

  void Run();
  void Accept(std::list<TForward>& forwards);
  bool ContinueOpening(TForward& f);
  bool PumpFromChannel(TForward& f, char* buffer);
  void ReadClient(TForward& f, char* buffer);
};

// Moves what the channel has to the client. Returns whether anything moved or changed state.
bool TSSHConnection::TTunnel::PumpFromChannel(TForward& f, char* buffer) {
  bool progress = false;
  for (;;) {
    // Pending bytes go out first, so toClient never holds more than one chunk and the channel is
    // read only when the client has taken everything.
    if (f.HasPendingToClient()) {
      ssize_t n = ::send(f.fd.get(), f.toClient.data() + f.toClientPos,
                         f.toClient.size() - f.toClientPos, MSG_NOSIGNAL);
      if (n < 0) {
        // The client's socket is full; Run then asks poll for POLLOUT.
        if (WouldBlock(errno)) return progress;
        f.dead = true;
        return true;
      }
      f.toClientPos += static_cast<std::size_t>(n);
      progress = progress || n > 0;
      if (f.HasPendingToClient()) return progress;
    }
    if (f.channelEof) break;
    // Reads at most one chunk without waiting.
    int n = ssh_channel_read_nonblocking(f.channel, buffer, kChunk, 0);
    if (n > 0) {
      f.toClient.assign(buffer, static_cast<std::size_t>(n));
      f.toClientPos = 0;
      progress = true;
      continue;
    }
    // Zero bytes together with an EOF or a closed channel also count as the end of the server
    // side.
    if (n == SSH_EOF ||
        (n == 0 && (ssh_channel_is_eof(f.channel) || ssh_channel_is_closed(f.channel)))) {
      f.channelEof = true;
      progress = true;
      break;
    }
    if (n < 0) {
      f.dead = true;
      return true;
    }
    // Zero bytes on an open channel means nothing has arrived yet.
    return progress;
  }
  // The server side has finished and everything reached the client: pass the end on.
  if (f.channelEof && !f.clientShutdown) {
    ::shutdown(f.fd.get(), SHUT_WR);
    f.clientShutdown = true;
    progress = true;
  }
  return progress;
}

// Moves what the client sent to the channel, never more than the channel's window takes, so that
// writing never waits.
void TSSHConnection::TTunnel::ReadClient(TForward& f, char* buffer) {
  // For a window of 10000 bytes at most 10000 are read, leaving the rest in the socket; with a
  // window of 0 nothing is read, and Run stops polling the socket for input.
  std::size_t room = std::min<std::size_t>(kChunk, ssh_channel_window_size(f.channel));
  if (room == 0) return;
  ssize_t n = ::recv(f.fd.get(), buffer, room, 0);
  if (n < 0) {
    if (!WouldBlock(errno)) f.dead = true;
    return;
  }
  // recv returns 0 when the client has shut its sending side; the EOF goes to the server unless
  // the server has already ended.
  if (n == 0) {
    f.clientEof = true;
    if (!f.channelEofSent && !f.channelEof) {
      ssh_channel_send_eof(f.channel);
    }
    // The flag is set even when no EOF was sent, so none is attempted later.
    f.channelEofSent = true;
    return;
  }
  std::size_t done = 0;
  // Partial writes are repeated until the channel has taken every byte read.
  while (done < static_cast<std::size_t>(n)) {
    int w = ssh_channel_write(f.channel, buffer + done, static_cast<std::uint32_t>(n - done));
    if (w == SSH_ERROR) {
      f.dead = true;
      return;
    }
    done += static_cast<std::size_t>(w);
  }
}

void TSSHConnection::TTunnel::Accept(std::list<TForward>& forwards) {
  // Takes every waiting connection; the loop ends once accept4 fails on the non-blocking socket.
  for (;;) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    TFd client(::accept4(listenFd.get(), reinterpret_cast<sockaddr*>(&peer), &len,
                         SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!client) return;  // nothing more waiting (or a transient failure)
    int one = 1;
    // Small requests are passed on at once instead of being held to fill a segment.
    setsockopt(client.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The default text stays if inet_ntop fails.
    char peerText[INET_ADDRSTRLEN] = "127.0.0.1";
    inet_ntop(AF_INET, &peer.sin_addr, peerText, sizeof peerText);

    ssh_channel channel = ssh_channel_new(session);
    if (!channel) {
      GlobalLogger().Debug("SSH tunnel: cannot create a channel: " +
                           std::string(ssh_get_error(session)));
      // Going on destroys client, which closes that connection.
      continue;
    }
    // std::list keeps references valid across later insertions and erasures, which f and Run's
    // polled pointers depend on.
    TForward& f = forwards.emplace_back();
    f.fd = std::move(client);
    f.channel = channel;
    f.peerHost = peerText;
    f.peerPort = ntohs(peer.sin_port);
    f.opening = true;
    // The first attempt; if the answer is still pending, Run retries on every pass.
    ContinueOpening(f);
  }
}

// Asks for (or waits for the answer to) the channel of a new connection without blocking, so
// that a slow destination holds up neither the other connections nor Close().
bool TSSHConnection::TTunnel::ContinueOpening(TForward& f) {
  // Only this call is non-blocking; the session goes back to blocking for everything else.
  ssh_set_blocking(session, 0);
  int rc = ssh_channel_open_forward(f.channel, destHost.c_str(), destPort, f.peerHost.c_str(),
                                    f.peerPort);
  ssh_set_blocking(session, 1);
  // false while the answer is pending; true once the forward has settled either way.
  if (rc == SSH_AGAIN) return false;
  f.opening = false;
  if (rc == SSH_OK) {
    GlobalLogger().Debug("SSH tunnel: forwarding a connection from port " +
                         std::to_string(localPort) + " to " + Endpoint(destHost, destPort));
  } else {
    // Closing the client socket shows the failure to the client at once.
    GlobalLogger().Debug("SSH tunnel: the server did not open a channel to " +
                         Endpoint(destHost, destPort) + ": " + ssh_get_error(session));
    f.dead = true;
  }
  return true;
}

void TSSHConnection::TTunnel::Run() {
  std::list<TForward> forwards;
  std::vector<char> buffer(kChunk);
  std::vector<pollfd> fds;
  std::vector<TForward*> polled;
  // The event object serves only the session-level packets handled after poll.
  const int sessionFd = ssh_get_fd(session);
  ssh_event event = ssh_event_new();
  if (!event || ssh_event_add_session(event, session) != SSH_OK) {
    GlobalLogger().Debug("SSH tunnel: cannot watch the SSH session");
    if (event) ssh_event_free(event);
    // Clearing alive makes Connected report the tunnel as down.
    alive = false;
    return;
  }

  while (!stop) {
    // Data may sit in libssh's buffers without the socket being readable (it arrived while
    // another channel was served), so keep passing over the channels until nothing moves.
    for (bool progress = true; progress && !stop;) {
      progress = false;
      for (TForward& f : forwards) {
        if (f.dead) continue;
        // A forward whose channel has just opened is pumped in the same pass.
        if (f.opening && !ContinueOpening(f)) continue;
        if (!f.dead) progress = PumpFromChannel(f, buffer.data()) || progress;
      }
    }
    for (auto it = forwards.begin(); it != forwards.end();) {
      // A forward ends once both directions have finished and the client has every byte; erasing
      // it closes its channel and socket.
      bool finished = it->dead || (it->clientEof && it->channelEof && !it->HasPendingToClient());
      it = finished ? forwards.erase(it) : std::next(it);
    }
    if (!ssh_is_connected(session)) {
      GlobalLogger().Debug("SSH tunnel: the SSH session has ended");
      break;
    }

    fds.clear();
    polled.clear();
    // The first three entries have fixed positions; client entries start at index 3 and match
    // polled[i - 3].
    fds.push_back({wakeRead.get(), POLLIN, 0});
    fds.push_back({listenFd.get(), POLLIN, 0});
    fds.push_back({sessionFd, POLLIN, 0});
    for (TForward& f : forwards) {
      // An opening forward is not polled, so its client's data waits in the socket.
      if (f.opening) continue;
      short events = 0;
      if (f.HasPendingToClient()) events |= POLLOUT;
      // Input is asked for only while the window has room, so a full window does not wake poll
      // over and over.
      if (!f.clientEof && ssh_channel_window_size(f.channel) > 0) events |= POLLIN;
      if (events == 0) continue;
      fds.push_back({f.fd.get(), events, 0});
      polled.push_back(&f);
    }
    // The timeout is only a safety net; every event wakes the thread.
    int ready = ::poll(fds.data(), fds.size(), 1000);
    if (ready < 0) {
      if (errno == EINTR) continue;
      GlobalLogger().Debug("SSH tunnel: poll failed: " + SystemError(errno));
      break;
    }
    if (fds[0].revents) {
      char drain[64];
      // The pipe is non-blocking, so draining ends as soon as it is empty.
      while (::read(wakeRead.get(), drain, sizeof drain) > 0) {
      }
    }
    if (stop) break;
    if (fds[2].revents) {
      // Packets for no channel in particular (window changes, keep-alive requests, the end of
      // the connection) are handled here; channel data lands in the channels' buffers.
      if (ssh_event_dopoll(event, 0) == SSH_ERROR && !ssh_is_connected(session)) {
        GlobalLogger().Debug("SSH tunnel: the SSH session has ended");
        break;
      }
      if (fds[2].revents & (POLLERR | POLLNVAL)) {
        GlobalLogger().Debug("SSH tunnel: the connection to the SSH server failed");
        break;
      }
    }
    for (std::size_t i = 3; i < fds.size(); ++i) {
      TForward& f = *polled[i - 3];
      // POLLHUP also leads to a read, where recv returning 0 passes the client's end on.
      if (fds[i].revents & (POLLIN | POLLHUP)) ReadClient(f, buffer.data());
      if (fds[i].revents & (POLLERR | POLLNVAL)) f.dead = true;
    }
    // New connections are taken after the client sockets have been served.
    if (fds[1].revents & POLLIN) Accept(forwards);
  }
  // Forwards are destroyed, closing their channels and sockets, before the event is removed and
  // freed.
  forwards.clear();
  ssh_event_remove_session(event, session);
  ssh_event_free(event);
  alive = false;
}

TSSHConnection::TSSHConnection() = default;

TSSHConnection::~TSSHConnection() {
  Close();
}

std::string TSSHConnection::KnownHostsFile() {
  // The store lives in the program's own application data folder, apart from the user's SSH files.
  return ApplicationDataFolder("Vodrelle") + "ssh_known_hosts";
}

std::string TSSHConnection::HostKeyQuestion(const std::string& fingerprint, int bits) {
  return "The authenticity of server can not be verified.\r\nFingerprint for the key received "
         "from server: " +
         fingerprint + ".\r\n" + "Key length: " + std::to_string(bits) + " bits.\r\n" +
         "Are you sure you want to continue connecting?";
}

bool TSSHConnection::Connected() const {
  // True from the end of Open until the forwarding thread stops or the tunnel is closed.
  return tunnel_ && tunnel_->alive;
}

void TSSHConnection::Close() {
  if (!tunnel_) return;
  GlobalLogger().Debug("SSH tunnel: closing the tunnel on port " + std::to_string(LocalPort));
  // Destroying the tunnel stops and joins the thread, then disconnects and frees the session.
  tunnel_.reset();
}

namespace {

// Frees the key on every way out of VerifyHostKey, thrown errors included.
struct TKeyHolder {
  ssh_key key = nullptr;
  ~TKeyHolder() {
    if (key) ssh_key_free(key);
  }
};

// Checks the server's host key against the known-hosts file; asks about an unknown key.
void VerifyHostKey(ssh_session session, const std::string& endpoint,
                   const std::function<bool(const std::string&)>& confirm,
                   const std::string& knownHosts) {
  TKeyHolder serverKey;
  if (ssh_get_server_publickey(session, &serverKey.key) != SSH_OK)
    throw ESSHError("Cannot read the host key of the SSH server " + endpoint + ": " +
                    ssh_get_error(session));
  unsigned char* hash = nullptr;
  std::size_t hashLen = 0;
  if (ssh_get_publickey_hash(serverKey.key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLen) != 0)
    throw ESSHError("Cannot compute the host key fingerprint of the SSH server " + endpoint + ".");
  char* fp = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hashLen);
  // The raw hash is freed once the fingerprint text has been made from it.
  ssh_clean_pubkey_hash(&hash);
  std::string fingerprint = fp ? fp : "";
  ssh_string_free_char(fp);
  const int bits = KeyBits(serverKey.key);

  // The check uses the known-hosts files set in Open's options.
  switch (ssh_session_is_known_server(session)) {
    case SSH_KNOWN_HOSTS_OK:
      GlobalLogger().Debug("SSH tunnel: known host key of " + endpoint + " " + fingerprint);
      return;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
      throw ESSHError("The host key of the SSH server " + endpoint +
                      " does not match the key stored for it (received " + fingerprint +
                      "). Someone may be intercepting the connection (possible attack), or the "
                      "server's key was replaced. The connection was refused. If the change is "
                      "expected, remove the old key of this server from \"" +
                      knownHosts + "\".");
    case SSH_KNOWN_HOSTS_ERROR:
      throw ESSHError("Cannot check the host key of the SSH server " + endpoint + ": " +
                      ssh_get_error(session));
    case SSH_KNOWN_HOSTS_NOT_FOUND:
    case SSH_KNOWN_HOSTS_UNKNOWN:
      // An unknown key goes on to the confirmation below.
      break;
  }

  // Without a confirm callback, an unknown key is always refused.
  if (!confirm)
    throw ESSHError("The host key of the SSH server " + endpoint + " is not known (" + fingerprint +
                    "), so the connection was refused. Connect to this server once from the "
                    "windowed mode and accept its key, or add the key to \"" +
                    knownHosts + "\".");
  if (!confirm(TSSHConnection::HostKeyQuestion(fingerprint, bits)))
    throw ESSHError("The connection to the SSH server " + endpoint +
                    " was cancelled: its host key was not accepted.");
  // Only an accepted key is written to the known-hosts file.
  if (ssh_session_update_known_hosts(session) != SSH_OK)
    throw ESSHError("Cannot store the host key of the SSH server " + endpoint + " in \"" +
                    knownHosts + "\": " + ssh_get_error(session));
  GlobalLogger().Debug("SSH tunnel: stored the host key of " + endpoint + " " + fingerprint);
}

// Answers keyboard-interactive prompts with the password (servers that check passwords through
// a challenge instead of the "password" method).
int KeyboardInteractive(ssh_session session, const std::string& password) {
  int rc = ssh_userauth_kbdint(session, nullptr, nullptr);
  // At most 10 rounds, and every prompt of a round is answered with the password.
  for (int round = 0; rc == SSH_AUTH_INFO && round < 10; ++round) {
    int prompts = ssh_userauth_kbdint_getnprompts(session);
    for (int i = 0; i < prompts; ++i) {
      if (ssh_userauth_kbdint_setanswer(session, static_cast<unsigned>(i), password.c_str()) < 0)
        return SSH_AUTH_ERROR;
    }
    rc = ssh_userauth_kbdint(session, nullptr, nullptr);
  }
  return rc;
}

void Authenticate(ssh_session session, const std::string& endpoint, const std::string& user,
                  bool byPassword, const std::string& password) {
  const std::string who = "user \"" + user + "\" at the SSH server " + endpoint;
  // Trying "none" first lets a server accept the user without credentials, and ssh_userauth_list
  // uses its answer.
  int rc = ssh_userauth_none(session, nullptr);
  if (rc == SSH_AUTH_SUCCESS) return;
  if (rc == SSH_AUTH_ERROR)
    throw ESSHError("SSH authentication of " + who + " failed: " + ssh_get_error(session));
  const int methods = ssh_userauth_list(session, nullptr);

  if (byPassword) {
    if (methods & SSH_AUTH_METHOD_PASSWORD) {
      rc = ssh_userauth_password(session, nullptr, password.c_str());
    } else if (methods & SSH_AUTH_METHOD_INTERACTIVE) {
      rc = KeyboardInteractive(session, password);
    } else {
      throw ESSHError("SSH authentication of " + who +
                      " failed: the server does not accept passwords.");
    }
    if (rc == SSH_AUTH_SUCCESS) return;
    if (rc == SSH_AUTH_ERROR)
      throw ESSHError("SSH authentication of " + who + " failed: " + ssh_get_error(session));
    throw ESSHError("SSH authentication of " + who +
                    " failed: the user name or the password is wrong.");
  }

  if (!(methods & SSH_AUTH_METHOD_PUBLICKEY))
    throw ESSHError("SSH authentication of " + who +
                    " failed: the server does not accept public keys.");
  // A non-empty password is used as the keys' passphrase; an empty one passes null.
  rc = ssh_userauth_publickey_auto(session, nullptr, password.empty() ? nullptr : password.c_str());
  if (rc == SSH_AUTH_SUCCESS) return;
  if (rc == SSH_AUTH_ERROR)
    throw ESSHError("SSH authentication of " + who + " failed: " + ssh_get_error(session));
  throw ESSHError("SSH authentication of " + who +
                  " failed: the server accepted none of the keys of the SSH agent or of the "
                  "default identity files (~/.ssh/id_*), or a key's passphrase is wrong.");
}

}  // namespace

void TSSHConnection::Open() {
  // A tunnel opened before is closed first.
  Close();
  InitLibssh();

  // A Port of zero or less means DefaultSSHPort.
  const int port = Port > 0 ? Port : DefaultSSHPort;
  const std::string endpoint = Endpoint(HostName, port);
  if (HostName.empty()) throw ESSHError("Can not use SSH tunneling: no SSH server is given.");
  if (DestPort <= 0 || DestPort > 65535)
    throw ESSHError("Can not use SSH tunneling: no destination port is given.");
  // Any AuthenticationKind other than "Password" means public-key authentication.
  const bool byPassword = AuthenticationKind == "Password";
  GlobalLogger().Debug("SSH tunnel: connecting to " + endpoint + " as \"" + UserName + "\" (" +
                       (byPassword ? "password" : "public key") + " authentication)");

  auto tunnel = std::make_unique<TTunnel>();
  // The destination host is HostName, so the server connects to DestPort on the name the client
  // used to reach the server.
  tunnel->destHost = HostName;
  tunnel->destPort = DestPort;
  tunnel->session = ssh_new();
  if (!tunnel->session) throw ESSHError("Can not use SSH tunneling: out of memory.");
  ssh_session s = tunnel->session;

  const std::string knownHosts = KnownHostsFile();
  long timeout = TimeoutSeconds;
  int verbosity = SSH_LOG_NOLOG;
  // Zero turns off reading the SSH configuration files.
  int noConfig = 0;
  unsigned int portValue = static_cast<unsigned int>(port);
  bool optionsOk = ssh_options_set(s, SSH_OPTIONS_HOST, HostName.c_str()) == SSH_OK &&
                   ssh_options_set(s, SSH_OPTIONS_PORT, &portValue) == SSH_OK &&
                   ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &timeout) == SSH_OK &&
                   ssh_options_set(s, SSH_OPTIONS_LOG_VERBOSITY, &verbosity) == SSH_OK &&
                   ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &noConfig) == SSH_OK &&
                   ssh_options_set(s, SSH_OPTIONS_KNOWNHOSTS, knownHosts.c_str()) == SSH_OK &&
                   // Only the program's own store decides which servers are trusted.
                   ssh_options_set(s, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, knownHosts.c_str()) == SSH_OK;
  if (optionsOk && !UserName.empty())
    optionsOk = ssh_options_set(s, SSH_OPTIONS_USER, UserName.c_str()) == SSH_OK;
  // Identity files are looked up in the ~/.ssh of the current HOME.
  const std::string home = HomeFolder();
  if (optionsOk && !home.empty())
    optionsOk = ssh_options_set(s, SSH_OPTIONS_SSH_DIR, (home + "/.ssh").c_str()) == SSH_OK;
  if (!optionsOk)
    throw ESSHError("Can not use SSH tunneling to " + endpoint + ": " + ssh_get_error(s));

  if (ssh_connect(s) != SSH_OK)
    throw ESSHError("Cannot connect to the SSH server " + endpoint + ": " + ssh_get_error(s));
  // The host key is checked before any credentials are sent. If any step throws, the unique_ptr
  // frees the session.
  VerifyHostKey(s, endpoint, OnConfirmHostKey, knownHosts);
  Authenticate(s, endpoint, UserName, byPassword, Password);
  GlobalLogger().Debug("SSH tunnel: authenticated at " + endpoint);

  // The first free local port from LocalPort upward, tested by binding it.
  const int first = LocalPort;
  // With LocalPort 5433 and three tries, 5433, 5434 and 5435 are tried in turn, and the first that
  // binds is kept.
  for (int i = 0; i < LocalPortTries && !tunnel->listenFd; ++i) {
    tunnel->listenFd = ListenOnLoopback(first + i);
    if (tunnel->listenFd) tunnel->localPort = first + i;
  }
  if (!tunnel->listenFd) throw ESSHError("Can not use SSH tunneling: bing listen port error.");

  int pipeFds[2];
  // Both ends are non-blocking, so Stop's write and the thread's draining never wait.
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
    throw ESSHError("Can not use SSH tunneling: " + SystemError(errno));
  tunnel->wakeRead.reset(pipeFds[0]);
  tunnel->wakeWrite.reset(pipeFds[1]);

  // LocalPort reports the port actually bound.
  LocalPort = tunnel->localPort;
  // alive is set before the thread starts, so Connected is true as soon as Open returns.
  tunnel->alive = true;
  // The raw pointer stays valid because the TTunnel destructor joins the thread before the object
  // goes away.
  TTunnel* raw = tunnel.get();
  tunnel->thread = std::thread([raw] { raw->Run(); });
  tunnel_ = std::move(tunnel);
  GlobalLogger().Debug("SSH tunnel: 127.0.0.1:" + std::to_string(LocalPort) + " -> " +
                       Endpoint(HostName, DestPort) + " through " + endpoint);
}

}  // namespace vod

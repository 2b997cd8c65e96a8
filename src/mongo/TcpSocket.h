#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "mongo/MongoErrors.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace vod {

// TLS settings of a connection. Certificates are always verified (chain and host name); CAFile
// replaces the system's trusted certificates when it is set.
struct TTlsOptions {
  bool Enabled = false;
  std::string CAFile;
};

// A TCP stream (optionally TLS) with connect and reply time-outs. Errors raise ETcpSocketError
// with the operating system's text; a failed send or receive disconnects first.
//
// The read time-out is a deadline, not a limit per receive: StartDeadline begins a request (its
// sending and the whole reply must be done within ReadTimeoutMs from then), so a peer that
// trickles bytes cannot keep a caller waiting longer. Without StartDeadline every Send and Receive
// call has ReadTimeoutMs of its own.
class TTcpSocket {
 public:
  static constexpr int DefaultConnectTimeoutMs = 10000;
  static constexpr int DefaultReadTimeoutMs = 300000;

  TTcpSocket() = default;
  ~TTcpSocket();
  TTcpSocket(const TTcpSocket&) = delete;
  TTcpSocket& operator=(const TTcpSocket&) = delete;

  // Resolves host (names, IPv4 and IPv6 literals) and tries every address in turn, each within
  // ConnectTimeoutMs. With Tls.Enabled the TLS handshake follows.
  void Connect(const std::string& host, int port);
  // Marks the socket not connected and shuts it down in both directions.
  void Disconnect();
  bool Connected() const { return connected_; }
  // Up to count bytes; 0 when the peer closed the connection. Waits until the deadline at most.
  std::size_t Receive(void* buffer, std::size_t count);
  // Sends all bytes; returns count.
  std::size_t Send(const void* buffer, std::size_t count);
  // Begins a request: Send and Receive must be done within ReadTimeoutMs from now.
  void StartDeadline();
  // Back to a time-out per call.
  void ClearDeadline() { deadlineSet_ = false; }
  void SetNoDelay(bool on);

  int ConnectTimeoutMs = DefaultConnectTimeoutMs;
  int ReadTimeoutMs = DefaultReadTimeoutMs;
  TTlsOptions Tls;
  // "host:port" of the last Connect, for messages.
  const std::string& PeerName() const { return peer_; }

 private:
  void CloseHandle();
  void StartTls(const std::string& host);
  [[noreturn]] void FailIo(const std::string& message);
  std::string TimeoutText() const;
  // The deadline of a Send or Receive that starts now.
  std::chrono::steady_clock::time_point CallDeadline() const;
  // Waits until the socket can be read (or written); false when the deadline passed first.
  bool Wait(bool forWriting, std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
  bool connected_ = false;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  std::string peer_;
  bool deadlineSet_ = false;
  std::chrono::steady_clock::time_point deadline_{};
};

}  // namespace vod

#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/base/Exception.h"

namespace vod {

// A failure to open the SSH tunnel: connection, host key, authentication or local port.
class ESSHError : public Exception {
 public:
  using Exception::Exception;
};

// A local TCP port forwarded through one SSH session to (HostName, DestPort): the database is
// reached at the SSH server's own address. Open() connects, checks the server's host key against
// the known-hosts file in the application data folder, authenticates, listens on
// 127.0.0.1:LocalPort (the first free port from LocalPort upward) and forwards every accepted
// connection over its own channel. All SSH traffic of the session runs on one forwarding thread;
// Close() (also run by the destructor) stops it and disconnects.
class TSSHConnection {
 public:
  static constexpr int DefaultLocalPort = 4217;
  static constexpr int LocalPortTries = 20;
  static constexpr int DefaultSSHPort = 22;
  static constexpr int TimeoutSeconds = 15;

  TSSHConnection();
  ~TSSHConnection();
  TSSHConnection(const TSSHConnection&) = delete;
  TSSHConnection& operator=(const TSSHConnection&) = delete;

  // SSH server, also the destination host of the forwarding.
  std::string HostName;
  // SSH port; 0 means the standard port 22.
  int Port = 0;
  std::string UserName;
  // "Password" selects password authentication; any other value public-key authentication with
  // the user's agent and default identity files (~/.ssh/id_*), Password being the passphrase.
  std::string AuthenticationKind = "Password";
  std::string Password;
  // Local listening port; the search for a free one starts here, and afterwards it holds the
  // port in use.
  int LocalPort = DefaultLocalPort;
  // Destination port of the forwarding (the database port).
  int DestPort = 0;

  // Asked, with the question text, when the server's host key is not known yet; returning true
  // trusts the key and stores it. When unset (command-line mode) unknown keys are refused.
  std::function<bool(const std::string& question)> OnConfirmHostKey;

  // Opens the tunnel, closing a previous one first. Raises ESSHError.
  void Open();
  // Closes the channels, stops the forwarding thread and disconnects; harmless when closed.
  void Close();
  // Whether the tunnel is open and its SSH session alive.
  bool Connected() const;

  // The known-hosts file: "ssh_known_hosts" in the application data folder.
  static std::string KnownHostsFile();
  // The question asked for an unknown host key.
  static std::string HostKeyQuestion(const std::string& fingerprint, int bits);

 private:
  struct TTunnel;
  std::unique_ptr<TTunnel> tunnel_;
};

}  // namespace vod

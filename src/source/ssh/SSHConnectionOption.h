#pragma once

#include <string>

namespace vod {

// The SSH part of a database logon: where the tunnel goes and who logs in. Stored with the logon
// (per-user store, session file); the password is kept in clear here and scrambled where stored.
struct TSSHConnectionOption {
  std::string SSHHost;
  int SSHPort = 22;
  std::string SSHUserName;
  bool SSHSavePassword = false;
  std::string SSHPassword;
  // Set when read: whether the stored password was scrambled.
  bool SSHPasswordEncrypted = false;
};

}  // namespace vod

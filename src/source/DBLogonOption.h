#pragma once

#include <string>

#include "app/base/LogonOption.h"
#include "source/ssh/SSHConnectionOption.h"

namespace vod {

class TUniConnection;
class TSSHConnection;

// Logon parameters of a database source: the shared password part, the database user and the
// optional SSH tunnel.
class TDBLogonOption : public TLogonOption {
 public:
  bool UseSSH = false;
  TSSHConnectionOption SSHOption;
  std::string Username;

  // "Software\Quendrix\" + short kind + "List" ("PostgreSQL" -> "Postgres", "SQL Server" ->
  // "SqlServer").
  std::string GetRegistryKey() const override;
  std::string GetDBTypeName() const override { return GetDBType(); }
  // "DBType: <type>, UseSSH: <0|-1>, UseUnicode: <UseUnicode>".
  std::string GetDescription() const override;

  virtual void LoadFromConnection(const TUniConnection& connection) = 0;
  virtual void ApplyToConnection(TUniConnection& connection) const = 0;
  virtual std::string GetDBType() const = 0;
  // UseSSH from the tunnel's state and the SSH option from the tunnel, then LoadFromConnection.
  virtual void LoadFromConnections(const TUniConnection& connection, const TSSHConnection& ssh);
  // The tunnel takes host, port, user and password from the SSH option; then ApplyToConnection.
  virtual void ApplyToConnections(TUniConnection& connection, TSSHConnection& ssh) const;
  // Called once when the logon is built.
  virtual void PrepareConnection(TUniConnection& /*connection*/) {}
  // Checks after a successful connect; never fails.
  virtual void AfterConnect(TUniConnection& /*connection*/) {}
  // user "@" server ":" port ":" database, leaving out empty parts (no trailing ":").
  virtual std::string GetLogonName(const TUniConnection& connection) const;

 protected:
  // "UseUnicode", "UseSSH" and, with UseSSH, the SSH values.
  void LoadRegistryValues(TRegistry& registry) override;
  void SaveRegistryValues(TRegistry& registry) override;
  // "UseUnicode", "UseSSH", "DBType" and, with UseSSH, the SSH keys.
  void LoadIniValues(const TIniFile& ini, const std::string& section) override;
  void SaveIniValues(TIniFile& ini, const std::string& section) override;
};

// The logon name built from its parts (see GetLogonName).
std::string MakeLogonName(const std::string& user, const std::string& server, int port,
                          const std::string& database);

}  // namespace vod

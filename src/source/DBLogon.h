#pragma once

#include <memory>
#include <string>

#include "app/base/Object.h"
#include "app/base/TextUtils.h"

namespace vod {

class TUniConnection;
class TSSHConnection;
class TDBLogonOption;
class TDBHelper;

// The one connection to the source database with its optional SSH tunnel and its logon
// parameters.
class TDBLogon : public TObject {
 public:
  // kind: the database kind name ("Postgres"); the logon option is created by the qualified name
  // "U" + kind + "DBLogonOption.T" + kind + "DBLogonOption".
  explicit TDBLogon(const std::string& kind);
  ~TDBLogon() override;
  TDBLogon(const TDBLogon&) = delete;
  TDBLogon& operator=(const TDBLogon&) = delete;

  const std::string& KindName() const { return kindName_; }
  TUniConnection& Connection() { return *connection_; }
  TSSHConnection& SSHConnection() { return *sshConnection_; }
  TDBLogonOption& GetLogonOption() { return *logonOption_; }

  // Logon with the keys of a session-file section; raises "Can not via ini login database ..."
  // messages. Returns whether the connection is open.
  bool LogonBySection(const std::string& fileName, const std::string& section);
  // Logon with command-line parameters (no tunnel on this path); raises "Can not via cmd login
  // database ...". Returns whether the connection is open.
  bool LogonByParams(const TStringList& params);
  // Tests the connection with the dialect's test statement and opens it again when it is dead.
  // A failure is shown to the user; returns the connected flag.
  bool EnsureConnected();
  // The connect step of the logon form with the option as it stands: apply it, open (through
  // the tunnel when UseSSH is set), then remember the logon in the per-user store under its
  // logon name and as the last logon. Raises the connection or tunnel error.
  bool Connect();
  // Loads the saved logon of that name from the per-user store and connects with it.
  bool LogonBySaved(const std::string& logonName);
  std::string GetLogonName() const;

  // With UseSSH: DestPort := the connection's port, open the tunnel, and point the connection at
  // 127.0.0.1 and the tunnel's local port. Raises the tunnel's error.
  void OpenTunnelIfUsed();
  // Closes the connection and the tunnel.
  void Disconnect();

 private:
  std::string kindName_;
  std::unique_ptr<TUniConnection> connection_;
  std::unique_ptr<TSSHConnection> sshConnection_;
  std::unique_ptr<TDBLogonOption> logonOption_;
};

// Kind names: "postgres" anywhere in the lower-cased name gives "Postgres", "sql server" gives
// "MsSql", "mysql" "Mysql", "sqlite" "Sqlite", "dbf" "DBF"; other names stay as they are.
std::string NormalizeKindName(const std::string& name);
// "Postgres" -> "PostgreSQL", "MsSql" -> "SQL Server", "Mysql" -> "MySQL", "Sqlite" -> "SQLite".
std::string ProviderNameOfKind(const std::string& kind);
// "U" + kind + suffix + ".T" + kind + suffix, kind normalised.
std::string KindClassName(const std::string& kindOrProvider, const std::string& suffix);

}  // namespace vod

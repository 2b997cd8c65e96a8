/*
 * Maps database kind names to provider names and to the qualified class names by which TRttiUtil
 * creates each kind's logon option and dialect helper. TDBLogon owns the connection, the SSH
 * tunnel and the logon option. The section path and the Connect path load the option, apply it to
 * the connection and tunnel, open the tunnel when UseSSH is set, open the connection, and then run
 * the option's AfterConnect. Opening the tunnel rewrites the connection's server and port, so it
 * must come after the option is applied and before the connection opens.
 */
#include "source/DBLogon.h"

#include "app/base/Log.h"
#include "app/base/RttiUtil.h"
#include "source/DBHelper.h"
#include "source/DBLogonOption.h"
#include "source/UniConnection.h"
#include "source/ssh/SSHConnection.h"

namespace vod {

std::string NormalizeKindName(const std::string& name) {
  const std::string lower = LowerCase(name);
  // The checks run in this order, so a name containing both "postgres" and "mysql" gives
  // "Postgres".
  if (lower.find("postgres") != std::string::npos) return "Postgres";
  if (lower.find("sql server") != std::string::npos) return "MsSql";
  if (lower.find("mysql") != std::string::npos) return "Mysql";
  if (lower.find("sqlite") != std::string::npos) return "Sqlite";
  if (lower.find("dbf") != std::string::npos) return "DBF";
  return name;
}

std::string ProviderNameOfKind(const std::string& kind) {
  if (kind == "MsSql") return "SQL Server";
  if (kind == "Mysql") return "MySQL";
  if (kind == "Postgres") return "PostgreSQL";
  if (kind == "Sqlite") return "SQLite";
  // "DBF" and unknown kinds pass through unchanged.
  return kind;
}

std::string KindClassName(const std::string& kindOrProvider, const std::string& suffix) {
  const std::string kind = NormalizeKindName(kindOrProvider);
  // For example, "PostgreSQL" with "DBHelper" normalises to "Postgres" and gives
  // "UPostgresDBHelper.TPostgresDBHelper".
  return "U" + kind + suffix + ".T" + kind + suffix;
}

TDBLogon::TDBLogon(const std::string& kind)
    : kindName_(kind),
      connection_(std::make_unique<TUniConnection>()),
      sshConnection_(std::make_unique<TSSHConnection>()) {
  // Either a kind or a provider name works here: "postgres" normalises to "Postgres" and becomes
  // "PostgreSQL".
  connection_->ProviderName = ProviderNameOfKind(NormalizeKindName(kind));
  connection_->LoginPrompt = false;
  logonOption_ = TRttiUtil::CreateAs<TDBLogonOption>(KindClassName(kind, "DBLogonOption"));
  logonOption_->PrepareConnection(*connection_);
}

TDBLogon::~TDBLogon() {
  logonOption_.reset();
  connection_->Close();
  sshConnection_->Close();
}

void TDBLogon::OpenTunnelIfUsed() {
  if (!logonOption_->UseSSH) return;
  // DestPort must be read before the connection's port is overwritten with the tunnel's local port
  // below.
  sshConnection_->DestPort = connection_->Port;
  sshConnection_->Open();
  connection_->Server = "127.0.0.1";
  connection_->Port = sshConnection_->LocalPort;
}

bool TDBLogon::LogonBySection(const std::string& fileName, const std::string& section) {
  logonOption_->LoadFromIniFile(fileName, section);
  logonOption_->ApplyToConnections(*connection_, *sshConnection_);
  // The database name is captured once so that both error messages name it.
  const std::string database = connection_->Database;
  try {
    OpenTunnelIfUsed();
  } catch (const std::exception& error) {
    throw Exception("Can not via ini login database " + database +
                    ". At SSH connect: " + error.what());
  }
  try {
    connection_->Open();
  } catch (const std::exception& error) {
    throw Exception("Can not via ini login database " + database + ". " + error.what());
  }
  const bool connected = connection_->Connected();
  // AfterConnect runs even when Open left the connection closed; the caller learns that from the
  // returned flag.
  logonOption_->AfterConnect(*connection_);
  return connected;
}

bool TDBLogon::LogonByParams(const TStringList& params) {
  logonOption_->LoadFromParams(params);
  logonOption_->ApplyToConnections(*connection_, *sshConnection_);
  try {
    connection_->Open();
  } catch (const std::exception& error) {
    throw Exception("Can not via cmd login database " + connection_->Database + ". " +
                    error.what());
  }
  const bool connected = connection_->Connected();
  logonOption_->AfterConnect(*connection_);
  return connected;
}

bool TDBLogon::EnsureConnected() {
  bool alive = false;
  std::string testSql;
  try {
    // A helper is built on each call. If no helper class is registered for the kind, or the kind
    // has no test statement, the Connected flag decides instead.
    testSql = TRttiUtil::CreateAs<TDBHelper>(KindClassName(kindName_, "DBHelper"))->GetTestSQL();
  } catch (const std::exception&) {
    testSql.clear();
  }
  if (!testSql.empty()) {
    try {
      connection_->Execute(testSql);
      alive = true;
    } catch (const std::exception&) {
      alive = false;
    }
  } else {
    alive = connection_->Connected();
  }
  if (!alive) {
    try {
      // The option is applied again before the tunnel is reopened, because OpenTunnelIfUsed takes
      // DestPort from the connection's port, which the last tunnel replaced with its local port.
      if (logonOption_->UseSSH && !sshConnection_->Connected()) {
        logonOption_->ApplyToConnection(*connection_);
        OpenTunnelIfUsed();
      }
      connection_->Open();
    } catch (const std::exception& error) {
      // The failure is shown rather than thrown, and the result comes from Connected below.
      ShowErrorMessage(error.what());
    }
  }
  return connection_->Connected();
}

bool TDBLogon::Connect() {
  logonOption_->ApplyToConnections(*connection_, *sshConnection_);
  OpenTunnelIfUsed();
  connection_->Open();
  // A connection that did not open leaves the per-user store untouched.
  if (!connection_->Connected()) return false;
  const std::string name = GetLogonName();
  logonOption_->SaveToRegistry(name);
  logonOption_->WriteLastLogonName(name, "");
  GlobalLogger().Debug(logonOption_->GetDescription());
  logonOption_->AfterConnect(*connection_);
  return true;
}

bool TDBLogon::LogonBySaved(const std::string& logonName) {
  logonOption_->LoadFromRegistry(logonName);
  return Connect();
}

std::string TDBLogon::GetLogonName() const {
  return logonOption_->GetLogonName(*connection_);
}

void TDBLogon::Disconnect() {
  connection_->Close();
  sshConnection_->Close();
}

}  // namespace vod

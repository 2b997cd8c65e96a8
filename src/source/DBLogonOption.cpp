/*
 * Moves the logon settings shared by all kinds (UseUnicode, UseSSH and the SSH tunnel options)
 * between the option, the live connection and tunnel, the per-user registry store and the sections
 * of session ini files. The connection's own fields go through LoadFromConnection and
 * ApplyToConnection. The SSH values are read and written only when UseSSH is set. Passwords are
 * written scrambled or empty, with the encrypted flag written as true, and are unscrambled on load
 * only when that flag is set. MakeLogonName builds the name under which logons are saved and
 * shown.
 */
#include "source/DBLogonOption.h"

#include "app/base/IniFile.h"
#include "app/base/Registry.h"
#include "source/UniConnection.h"
#include "source/ssh/SSHConnection.h"

namespace vod {

std::string TDBLogonOption::GetRegistryKey() const {
  std::string kind = GetDBType();
  // Shortens the DB type to its key spelling: PostgreSQL is kept under PostgresList and SQL Server
  // under SqlServerList, while other types keep their name.
  if (kind == "PostgreSQL")
    kind = "Postgres";
  else if (kind == "SQL Server")
    kind = "SqlServer";
  return "Software\\Quendrix\\" + kind + "List";
}

std::string TDBLogonOption::GetDescription() const {
  // UseSSH is printed as "-1" or "0"; UseUnicode is already text.
  return "DBType: " + GetDBType() + ", UseSSH: " + (UseSSH ? "-1" : "0") +
         ", UseUnicode: " + UseUnicode;
}

void TDBLogonOption::LoadFromConnections(const TUniConnection& connection,
                                         const TSSHConnection& ssh) {
  // UseSSH follows whether the tunnel is open now, not the earlier setting.
  UseSSH = ssh.Connected();
  SSHOption.SSHHost = ssh.HostName;
  SSHOption.SSHPort = ssh.Port;
  SSHOption.SSHUserName = ssh.UserName;
  SSHOption.SSHPassword = ssh.Password;
  LoadFromConnection(connection);
}

void TDBLogonOption::ApplyToConnections(TUniConnection& connection, TSSHConnection& ssh) const {
  ssh.HostName = SSHOption.SSHHost;
  ssh.Port = SSHOption.SSHPort;
  ssh.UserName = SSHOption.SSHUserName;
  ssh.Password = SSHOption.SSHPassword;
  ApplyToConnection(connection);
}

std::string MakeLogonName(const std::string& user, const std::string& server, int port,
                          const std::string& database) {
  std::string name;
  // Each part is added only when present. ("u","host",5432,"sales") gives u@host:5432:sales, and
  // with an empty database the trailing colon is removed below, giving u@host:5432.
  if (!user.empty()) name += user + "@";
  if (!server.empty()) name += server + ":";
  if (port > 0) name += std::to_string(port) + ":";
  name += database;
  if (!name.empty() && name.back() == ':') name.pop_back();
  return name;
}

std::string TDBLogonOption::GetLogonName(const TUniConnection& connection) const {
  return MakeLogonName(connection.Username, connection.Server, connection.Port,
                       connection.Database);
}

void TDBLogonOption::LoadRegistryValues(TRegistry& registry) {
  // A missing value reads as false. UseUnicode is kept as text through BoolToStr.
  UseUnicode = BoolToStr(registry.ValueExists("UseUnicode") && registry.ReadBool("UseUnicode"));
  UseSSH = registry.ValueExists("UseSSH") && registry.ReadBool("UseSSH");
  // Without SSH, the SSH fields keep whatever values they already had.
  if (!UseSSH) return;
  SSHOption.SSHHost = registry.ValueExists("SSHHost") ? registry.ReadString("SSHHost") : "";
  // The port defaults to 22 when no value is stored.
  SSHOption.SSHPort = registry.ValueExists("SSHPort") ? registry.ReadInteger("SSHPort") : 22;
  SSHOption.SSHUserName =
      registry.ValueExists("SSHUserName") ? registry.ReadString("SSHUserName") : "";
  SSHOption.SSHSavePassword =
      registry.ValueExists("SSHSavePassword") && registry.ReadBool("SSHSavePassword");
  SSHOption.SSHPasswordEncrypted =
      registry.ValueExists("SSHPasswordEncrypted") && registry.ReadBool("SSHPasswordEncrypted");
  SSHOption.SSHPassword =
      registry.ValueExists("SSHPassword") ? registry.ReadString("SSHPassword") : "";
  // A password stored without the encrypted flag is used as it stands.
  if (SSHOption.SSHPasswordEncrypted && !SSHOption.SSHPassword.empty())
    SSHOption.SSHPassword = UnscramblePassword(SSHOption.SSHPassword);
}

void TDBLogonOption::SaveRegistryValues(TRegistry& registry) {
  registry.WriteBool("UseUnicode", StrToBoolDef(UseUnicode, false));
  registry.WriteBool("UseSSH", UseSSH);
  if (!UseSSH) return;
  registry.WriteString("SSHHost", SSHOption.SSHHost);
  registry.WriteInteger("SSHPort", SSHOption.SSHPort);
  registry.WriteString("SSHUserName", SSHOption.SSHUserName);
  registry.WriteBool("SSHSavePassword", SSHOption.SSHSavePassword);
  // Always true, since the password written below is either scrambled or empty.
  registry.WriteBool("SSHPasswordEncrypted", true);
  // The password is kept only when the user chose to save it; otherwise an empty value replaces
  // any stored one.
  registry.WriteString("SSHPassword", SSHOption.SSHSavePassword && !SSHOption.SSHPassword.empty()
                                          ? ScramblePassword(SSHOption.SSHPassword)
                                          : "");
}

void TDBLogonOption::LoadIniValues(const TIniFile& ini, const std::string& section) {
  // The value is trimmed first, and text that does not parse as a boolean counts as false.
  UseUnicode = BoolToStr(StrToBoolDef(Trim(ini.ReadString(section, "UseUnicode", "")), false));
  UseSSH = ini.ReadBool(section, "UseSSH", false);
  if (!UseSSH) return;
  SSHOption.SSHHost = ini.ReadString(section, "SSHHost", "");
  SSHOption.SSHPort = ini.ReadInteger(section, "SSHPort", 22);
  SSHOption.SSHUserName = ini.ReadString(section, "SSHUserName", "");
  SSHOption.SSHSavePassword = ini.ReadBool(section, "SSHSavePassword", false);
  SSHOption.SSHPasswordEncrypted = ini.ReadBool(section, "SSHPasswordEncrypted", false);
  SSHOption.SSHPassword = ini.ReadString(section, "SSHPassword", "");
  if (SSHOption.SSHPasswordEncrypted && !SSHOption.SSHPassword.empty())
    SSHOption.SSHPassword = UnscramblePassword(SSHOption.SSHPassword);
}

void TDBLogonOption::SaveIniValues(TIniFile& ini, const std::string& section) {
  ini.WriteBool(section, "UseUnicode", StrToBoolDef(UseUnicode, false));
  ini.WriteBool(section, "UseSSH", UseSSH);
  // The ini section also records the DB type, which the registry values do not.
  ini.WriteString(section, "DBType", GetDBType());
  if (!UseSSH) return;
  ini.WriteString(section, "SSHHost", SSHOption.SSHHost);
  ini.WriteInteger(section, "SSHPort", SSHOption.SSHPort);
  ini.WriteString(section, "SSHUserName", SSHOption.SSHUserName);
  ini.WriteBool(section, "SSHSavePassword", SSHOption.SSHSavePassword);
  ini.WriteBool(section, "SSHPasswordEncrypted", true);
  // Unlike the registry, the ini section keeps any non-empty password whatever SSHSavePassword
  // says.
  ini.WriteString(section, "SSHPassword",
                  SSHOption.SSHPassword.empty() ? "" : ScramblePassword(SSHOption.SSHPassword));
  // The section holds a password: keep the file readable by its owner only.
  if (!SSHOption.SSHPassword.empty()) ini.RestrictToOwner();
}

}  // namespace vod

/*
 * Holds the logon settings of a PostgreSQL server and moves them between command-line parameters,
 * a TUniConnection, the registry and INI sections. LoadFromParams prefers the "postgres_"-prefixed
 * parameter names, and GetCmdLineParams writes the prefixed form back. Port is kept as text here
 * and becomes a number only when it is applied to a connection or saved to the registry. Once a
 * connection is open, AfterConnect logs the server and client encodings and may switch the client
 * encoding to UTF8.
 */
#include "source/PostgresDBLogonOption.h"

#include <cstdlib>

#include "app/base/IniFile.h"
#include "app/base/Log.h"
#include "app/base/Registry.h"
#include "source/UniConnection.h"

namespace vod {

namespace {

// Both values are trimmed. For example, a blank "postgres_server" with server=" db1 " gives "db1".
// When both are blank the result is empty.
std::string FirstParam(const TStringList& params, const std::string& name,
                       const std::string& fallback) {
  std::string value = Trim(ParamValue(params, name));
  if (value.empty()) value = Trim(ParamValue(params, fallback));
  return value;
}

// Returns the first non-empty of LC_ALL, LC_MESSAGES and LANG, else "C". The value is only written
// to the debug log.
std::string SystemLanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return "C";
}

}  // namespace

// The checks run in a fixed order and only the first missing field is reported. Database is not
// required.
bool TPostgresDBLogonOption::Validate() {
  ErrorMessage.clear();
  if (Username.empty())
    ErrorMessage = "Please enter Username.";
  else if (Password.empty())
    ErrorMessage = "Please enter Password.";
  else if (Server.empty())
    ErrorMessage = "Please enter Server (hostname or ip).";
  else if (Port.empty())
    ErrorMessage = "Please enter Port.";
  return ErrorMessage.empty();
}

// The six base fields are always overwritten, even with an empty string. The SSL mode, CA file and
// read timeout keep their current values when their prefixed parameters are absent or blank, and
// those three have no unprefixed fallback.
void TPostgresDBLogonOption::LoadFromParams(const TStringList& params) {
  Username = FirstParam(params, "postgres_username", "username");
  Password = FirstParam(params, "postgres_password", "password");
  Server = FirstParam(params, "postgres_server", "server");
  Database = FirstParam(params, "postgres_database", "database");
  Port = FirstParam(params, "postgres_port", "port");
  UseUnicode = LowerCase(FirstParam(params, "postgres_unicode", "unicode"));
  // The mode is lower-cased before it is checked, but the error text quotes it as given.
  if (const std::string v = Trim(ParamValue(params, "postgres_sslmode")); !v.empty()) {
    SSLMode = LowerCase(v);
    if (!TUniConnection::IsSSLMode(SSLMode))
      throw EConvertError(TUniConnection::InvalidSSLModeText(v));
  }
  if (const std::string v = Trim(ParamValue(params, "postgres_ssl_ca_file")); !v.empty())
    SSLCAFile = v;
  if (const std::string v = Trim(ParamValue(params, "postgres_read_timeout")); !v.empty())
    ReadTimeout = TimeoutSeconds(v);
}

std::string TPostgresDBLogonOption::GetCmdLineParams() const {
  // The six base keys always appear, even when empty. The leading space lets the text be appended
  // directly to other parameters.
  std::string text = " postgres_username=\"" + Username + "\" postgres_password=\"" + Password +
                     "\" postgres_server=\"" + Server + "\" postgres_database=\"" + Database +
                     "\" postgres_port=\"" + Port + "\" postgres_unicode=\"" + UseUnicode + "\"";
  if (SSLMode != TUniConnection::DefaultSSLMode) text += " postgres_sslmode=\"" + SSLMode + "\"";
  if (!SSLCAFile.empty()) text += " postgres_ssl_ca_file=\"" + SSLCAFile + "\"";
  if (ReadTimeout != TUniConnection::DefaultReadTimeout)
    text += " postgres_read_timeout=\"" + std::to_string(ReadTimeout) + "\"";
  return text;
}

int TPostgresDBLogonOption::PortNumber() const {
  // An empty or all-blank Port gives 5432. Any other text is converted by PortNumberOf, which
  // receives a label for its messages.
  if (Trim(Port).empty()) return 5432;
  return PortNumberOf(Port, "PostgreSQL port");
}

void TPostgresDBLogonOption::LoadFromConnection(const TUniConnection& connection) {
  Username = connection.Username;
  Password = connection.Password;
  Server = connection.Server;
  Database = connection.Database;
  Port = std::to_string(connection.Port);
  auto it = connection.SpecificOptions.find("UseUnicode");
  // UseUnicode becomes empty when the connection has no "UseUnicode" specific option.
  UseUnicode = it == connection.SpecificOptions.end() ? "" : it->second;
  SSLMode = connection.SSLMode;
  SSLCAFile = connection.SSLCAFile;
  ReadTimeout = connection.ReadTimeout;
}

void TPostgresDBLogonOption::ApplyToConnection(TUniConnection& connection) const {
  connection.Username = Username;
  connection.Password = Password;
  connection.Server = Server;
  connection.Database = Database;
  // The connection receives the converted number, so an empty Port reaches it as 5432.
  connection.Port = PortNumber();
  connection.SpecificOptions["UseUnicode"] = UseUnicode;
  connection.SSLMode = SSLMode;
  connection.SSLCAFile = SSLCAFile;
  connection.ReadTimeout = ReadTimeout;
}

void TPostgresDBLogonOption::AfterConnect(TUniConnection& connection) {
  if (!connection.Connected()) return;
  TLogger& log = GlobalLogger();
  // Returns the trimmed first cell, or "" when there is no row, no column or an exception. A
  // failed lookup is therefore logged as an empty encoding and does not stop the check.
  auto scalar = [&](const std::string& sql, const TSqlParams& params) -> std::string {
    try {
      TPgResult result = connection.ExecuteGuarded(sql, params);
      return result.RowCount() > 0 && result.ColumnCount() > 0 ? Trim(result.Value(0, 0)) : "";
    } catch (const std::exception&) {
      return "";
    }
  };
  try {
    const std::string server =
        scalar("SELECT pg_encoding_to_char(encoding) FROM pg_database WHERE datname = $1",
               {connection.Database});
    log.Debug("server encoding " + server + ".");
    const std::string client = scalar("SHOW CLIENT_ENCODING", {});
    log.Debug("client encoding " + client + ".");
    log.Debug("system language " + SystemLanguage() + ".");
    log.Debug("use unicode " + UseUnicode + ".");
    // The switch happens only when the server reports exactly "UTF8". An empty client value from a
    // failed SHOW also differs, so it triggers the set as well.
    if (server == "UTF8" && client != server) {
      try {
        // The server names its own encoding; quote it all the same.
        connection.ExecuteGuarded("set client_encoding to '" + server + "'");
        log.Debug("set client_encoding from " + client + " to " + server + ", ok.");
      } catch (const std::exception&) {
        log.Debug("set client_encoding from " + client + " to " + server + ", failed.");
      }
    }
  } catch (const std::exception& error) {
    log.Debug(std::string("AfterConnect: ") + error.what());
  }
}

void TPostgresDBLogonOption::LoadRegistryValues(TRegistry& registry) {
  TDBLogonOption::LoadRegistryValues(registry);
  // An absent key gives an empty string rather than keeping the field's current value.
  Server = registry.ValueExists("Server") ? registry.ReadString("Server") : "";
  // The registry stores Port as an integer, which is turned back into decimal text here.
  Port = registry.ValueExists("Port") ? std::to_string(registry.ReadInteger("Port")) : "";
  Username = registry.ValueExists("Username") ? registry.ReadString("Username") : "";
  Database = registry.ValueExists("Database") ? registry.ReadString("Database") : "";
  // A blank or absent SSLMode falls back to the default. A ReadTimeout below 1, for example a
  // stored 0, is replaced by the default just below.
  SSLMode = registry.ValueExists("SSLMode") ? LowerCase(Trim(registry.ReadString("SSLMode"))) : "";
  if (SSLMode.empty()) SSLMode = TUniConnection::DefaultSSLMode;
  SSLCAFile = registry.ValueExists("SSLCAFile") ? registry.ReadString("SSLCAFile") : "";
  ReadTimeout = registry.ValueExists("ReadTimeout") ? registry.ReadInteger("ReadTimeout")
                                                    : TUniConnection::DefaultReadTimeout;
  if (ReadTimeout < 1) ReadTimeout = TUniConnection::DefaultReadTimeout;
}

void TPostgresDBLogonOption::SaveRegistryValues(TRegistry& registry) {
  // Fails before anything of this option is written when Port is not a number.
  const int port = StrToInt(Trim(Port));
  // Because the port was parsed first, a bad Port leaves the base class values unwritten as well.
  TDBLogonOption::SaveRegistryValues(registry);
  registry.WriteString("Server", Server);
  registry.WriteInteger("Port", port);
  registry.WriteString("Username", Username);
  registry.WriteString("Database", Database);
  WriteUnlessDefault(registry, "SSLMode", SSLMode, TUniConnection::DefaultSSLMode);
  WriteUnlessDefault(registry, "SSLCAFile", SSLCAFile, "");
  WriteUnlessDefault(registry, "ReadTimeout", ReadTimeout, TUniConnection::DefaultReadTimeout);
}

void TPostgresDBLogonOption::LoadIniValues(const TIniFile& ini, const std::string& section) {
  TDBLogonOption::LoadIniValues(ini, section);
  Server = ini.ReadString(section, "Server", "");
  // Unlike the registry, an absent INI Port reads as "5432", and the SSLMode and ReadTimeout
  // fallbacks match LoadRegistryValues.
  Port = ini.ReadString(section, "Port", "5432");
  Username = ini.ReadString(section, "Username", "");
  Database = ini.ReadString(section, "Database", "");
  SSLMode = LowerCase(Trim(ini.ReadString(section, "SSLMode", "")));
  if (SSLMode.empty()) SSLMode = TUniConnection::DefaultSSLMode;
  SSLCAFile = ini.ReadString(section, "SSLCAFile", "");
  ReadTimeout = ini.ReadInteger(section, "ReadTimeout", TUniConnection::DefaultReadTimeout);
  if (ReadTimeout < 1) ReadTimeout = TUniConnection::DefaultReadTimeout;
}

void TPostgresDBLogonOption::SaveIniValues(TIniFile& ini, const std::string& section) {
  TDBLogonOption::SaveIniValues(ini, section);
  ini.WriteString(section, "Server", Server);
  // Port is written as text with no number check, unlike SaveRegistryValues.
  ini.WriteString(section, "Port", Port);
  ini.WriteString(section, "Username", Username);
  ini.WriteString(section, "Database", Database);
  WriteUnlessDefault(ini, section, "SSLMode", SSLMode, TUniConnection::DefaultSSLMode);
  WriteUnlessDefault(ini, section, "SSLCAFile", SSLCAFile, "");
  WriteUnlessDefault(ini, section, "ReadTimeout", ReadTimeout, TUniConnection::DefaultReadTimeout);
}

}  // namespace vod

/*
 * Loads, stores and applies the MongoDB logon settings. Each source fills the same fields:
 * command-line parameters (optionally seeded from a mongo_uri connection string), a registry list
 * entry, or a session-file section. ApplyToConnection then copies those fields into a connection
 * before it opens. The save methods always write the four classic keys, write the others only when
 * they differ from their defaults, and delete UseTLS instead of writing false. GetCmdLineParams
 * produces the same parameter names that LoadFromParams reads back.
 */
#include "mongo/MongoLogonOption.h"

#include "app/base/Exception.h"
#include "app/base/IniFile.h"
#include "app/base/Registry.h"
#include "mongo/MongoConnection.h"
#include "mongo/MongoUri.h"

namespace vod {
namespace {

// Returns the value of name, or of fallback when that value is empty; for example, with mongo_host
// empty and Host given, Host is used.
std::string FirstParam(const TStringList& params, std::string_view name,
                       std::string_view fallback) {
  std::string value = ParamValue(params, name);
  if (value.empty()) value = ParamValue(params, fallback);
  return value;
}

// Compares the trimmed, lower-cased text, so " Yes " is true and "-1" also counts as true. Any
// other text, empty included, throws EConvertError quoting the text as given.
bool SwitchValue(const std::string& text) {
  const std::string v = LowerCase(Trim(text));
  if (v == "1" || v == "-1" || v == "true" || v == "yes" || v == "on") return true;
  if (v == "0" || v == "false" || v == "no" || v == "off") return false;
  throw EConvertError("'" + text + "' is not a valid boolean value");
}

// Rounds milliseconds up to whole seconds: 1500 ms gives 2 and 1 ms gives 1. Zero or a negative
// value yields def.
int SecondsFromMs(int ms, int def) {
  return ms > 0 ? std::max(1, (ms + 999) / 1000) : def;
}

// The leading space lets the pieces be concatenated directly into one parameter string.
std::string Quoted(const std::string& name, const std::string& value) {
  return " " + name + "=\"" + value + "\"";
}

}  // namespace

// Only Host is checked; port, database and user are accepted as they are.
bool TMongoLogonOption::Validate() {
  if (Host.empty()) {
    ErrorMessage = "Please enter Host (hostname or ip).";
    return false;
  }
  return true;
}

// Works in two passes: a mongo_uri first fills every field, then each individual parameter
// overrides it. Without a URI, host, port, database, user and password are always assigned, even
// when empty. The remaining settings change only when their own parameter is given.
void TMongoLogonOption::LoadFromParams(const TStringList& params) {
  const std::string uriText = ParamValue(params, "mongo_uri");
  const bool hasUri = !uriText.empty();
  if (hasUri) {
    const TMongoUri uri = ParseMongoUri(uriText);
    Host = uri.Hosts;
    Port = uri.Port;
    // A connection string without a database path logs on to "test".
    Database = uri.Database.empty() ? "test" : uri.Database;
    Username = uri.Username;
    Password = uri.Password;
    // Without authSource the user authenticates against the database of the string, or "admin"
    // when it names none.
    AuthDatabase = !uri.AuthSource.empty() ? uri.AuthSource
                   : uri.Database.empty()  ? std::string("admin")
                                           : std::string();
    UseTLS = uri.Tls;
    TLSCAFile = uri.TlsCAFile;
    // For example, connectTimeoutMS=2500 becomes 3 seconds; a zero value keeps
    // DefaultConnectTimeout.
    ConnectTimeout = SecondsFromMs(uri.ConnectTimeoutMs, DefaultConnectTimeout);
    ReadTimeout = SecondsFromMs(uri.SocketTimeoutMs, DefaultReadTimeout);
  }
  // With a URI, an empty parameter keeps the URI's value; without one, the field takes the
  // parameter's value even when empty.
  const auto take = [&](std::string& field, std::string_view name, std::string_view fallback) {
    const std::string value = FirstParam(params, name, fallback);
    if (!value.empty() || !hasUri) field = value;
  };
  take(Host, "mongo_host", "Host");
  const std::string port = FirstParam(params, "mongo_port", "Port");
  // The port follows the same rule as take, but the text goes through PortNumberOf, whose errors
  // propagate unchanged.
  if (!port.empty() || !hasUri) Port = PortNumberOf(port, "MongoDB port");
  take(Database, "mongo_database", "Database");
  take(Username, "mongo_username", "Username");
  take(Password, "mongo_password", "Password");
  if (const std::string v = ParamValue(params, "mongo_authdb"); !v.empty()) AuthDatabase = v;
  // An explicit mongo_tls overrides the URI's tls option.
  if (const std::string v = ParamValue(params, "mongo_tls"); !v.empty()) UseTLS = SwitchValue(v);
  // Runs after the mongo_tls check, so a CA file switches TLS on even when mongo_tls=0 was given.
  if (const std::string v = ParamValue(params, "mongo_tls_ca_file"); !v.empty()) {
    TLSCAFile = v;
    UseTLS = true;
  }
  if (const std::string v = ParamValue(params, "mongo_connect_timeout"); !v.empty())
    ConnectTimeout = TimeoutSeconds(v);
  if (const std::string v = ParamValue(params, "mongo_read_timeout"); !v.empty())
    ReadTimeout = TimeoutSeconds(v);
  if (const std::string v = ParamValue(params, "mongo_reconnect_attempts"); !v.empty()) {
    // Zero is allowed (never reconnect); only negative counts are refused.
    ReconnectAttempts = StrToInt(v);
    if (ReconnectAttempts < 0)
      throw EConvertError("'" + v + "' is not a valid number of reconnect attempts");
  }
}

// The five classic parameters are always emitted, even when empty, with Port as a number (0
// included). The others appear only when set or different from their defaults, and UseTLS appears
// as "1". The password is included as it is.
std::string TMongoLogonOption::GetCmdLineParams() const {
  std::string text = Quoted("mongo_username", Username) + Quoted("mongo_password", Password) +
                     Quoted("mongo_host", Host) + Quoted("mongo_database", Database) +
                     Quoted("mongo_port", std::to_string(Port));
  if (!AuthDatabase.empty()) text += Quoted("mongo_authdb", AuthDatabase);
  if (UseTLS) text += Quoted("mongo_tls", "1");
  if (!TLSCAFile.empty()) text += Quoted("mongo_tls_ca_file", TLSCAFile);
  if (ConnectTimeout != DefaultConnectTimeout)
    text += Quoted("mongo_connect_timeout", std::to_string(ConnectTimeout));
  if (ReadTimeout != DefaultReadTimeout)
    text += Quoted("mongo_read_timeout", std::to_string(ReadTimeout));
  if (ReconnectAttempts != DefaultReconnectAttempts)
    text += Quoted("mongo_reconnect_attempts", std::to_string(ReconnectAttempts));
  return text;
}

// Every field is assigned, empty ones included, so nothing the connection held before survives.
void TMongoLogonOption::ApplyToConnection(TMongoConnection& connection) const {
  connection.Host = Host;
  connection.Port = Port;
  connection.Database = Database;
  connection.Username = Username;
  connection.Password = Password;
  connection.AuthDatabase = AuthDatabase;
  connection.UseTLS = UseTLS;
  connection.TLSCAFile = TLSCAFile;
  connection.ConnectTimeout = ConnectTimeout;
  connection.ReadTimeout = ReadTimeout;
  connection.ReconnectAttempts = ReconnectAttempts;
}

// For example "ann@db1:27017:test"; without a user the name begins with "@".
std::string TMongoLogonOption::GetLogonName(const TMongoConnection& connection) {
  return connection.Username + "@" + connection.Host + ":" + std::to_string(connection.Port) + ":" +
         connection.Database;
}

// A missing value reads as empty text, Port 0, TLS off, or the default timeouts and attempts.
// Unlike LoadIniValues, no range check follows, and the password is not read.
void TMongoLogonOption::LoadRegistryValues(TRegistry& registry) {
  const auto text = [&](const char* name) {
    return registry.ValueExists(name) ? registry.ReadString(name) : std::string();
  };
  const auto number = [&](const char* name, int def) {
    return registry.ValueExists(name) ? registry.ReadInteger(name) : def;
  };
  Host = text("Host");
  Port = number("Port", 0);
  Database = text("Database");
  Username = text("Username");
  AuthDatabase = text("AuthDatabase");
  UseTLS = registry.ValueExists("UseTLS") && registry.ReadBool("UseTLS");
  TLSCAFile = text("TLSCAFile");
  ConnectTimeout = number("ConnectTimeout", DefaultConnectTimeout);
  ReadTimeout = number("ReadTimeout", DefaultReadTimeout);
  ReconnectAttempts = number("ReconnectAttempts", DefaultReconnectAttempts);
}

// The four classic values are written every time; the password is not stored.
void TMongoLogonOption::SaveRegistryValues(TRegistry& registry) {
  registry.WriteString("Host", Host);
  registry.WriteInteger("Port", Port);
  registry.WriteString("Database", Database);
  registry.WriteString("Username", Username);
  // Settings beyond the classic four are stored only when they differ from their defaults.
  WriteUnlessDefault(registry, "AuthDatabase", AuthDatabase, "");
  // Deleting the value instead of writing false leaves no UseTLS key, which LoadRegistryValues
  // reads as false.
  if (UseTLS)
    registry.WriteBool("UseTLS", true);
  else
    registry.DeleteValue("UseTLS");
  WriteUnlessDefault(registry, "TLSCAFile", TLSCAFile, "");
  WriteUnlessDefault(registry, "ConnectTimeout", ConnectTimeout, DefaultConnectTimeout);
  WriteUnlessDefault(registry, "ReadTimeout", ReadTimeout, DefaultReadTimeout);
  WriteUnlessDefault(registry, "ReconnectAttempts", ReconnectAttempts, DefaultReconnectAttempts);
}

// A missing key gives "localhost", 27017 and "test". A timeout below 1 and a negative attempt
// count fall back to the defaults, so ConnectTimeout=0 becomes 10. The password is not read from
// the section.
void TMongoLogonOption::LoadIniValues(const TIniFile& ini, const std::string& section) {
  Host = ini.ReadString(section, "Host", "localhost");
  Port = ini.ReadInteger(section, "Port", DefaultPort);
  Database = ini.ReadString(section, "Database", "test");
  Username = ini.ReadString(section, "Username", "");
  AuthDatabase = ini.ReadString(section, "AuthDatabase", "");
  UseTLS = ini.ReadBool(section, "UseTLS", false);
  TLSCAFile = ini.ReadString(section, "TLSCAFile", "");
  ConnectTimeout = ini.ReadInteger(section, "ConnectTimeout", DefaultConnectTimeout);
  if (ConnectTimeout < 1) ConnectTimeout = DefaultConnectTimeout;
  ReadTimeout = ini.ReadInteger(section, "ReadTimeout", DefaultReadTimeout);
  if (ReadTimeout < 1) ReadTimeout = DefaultReadTimeout;
  ReconnectAttempts = ini.ReadInteger(section, "ReconnectAttempts", DefaultReconnectAttempts);
  if (ReconnectAttempts < 0) ReconnectAttempts = DefaultReconnectAttempts;
}

void TMongoLogonOption::SaveIniValues(TIniFile& ini, const std::string& section) {
  // "Mongo" is the same name that GetDBTypeName returns.
  ini.WriteString(section, "DBType", "Mongo");
  ini.WriteString(section, "Host", Host);
  ini.WriteInteger(section, "Port", Port);
  ini.WriteString(section, "Database", Database);
  ini.WriteString(section, "Username", Username);
  // The password is not written to the section.
  WriteUnlessDefault(ini, section, "AuthDatabase", AuthDatabase, "");
  if (UseTLS)
    ini.WriteBool(section, "UseTLS", true);
  else
    ini.DeleteKey(section, "UseTLS");
  WriteUnlessDefault(ini, section, "TLSCAFile", TLSCAFile, "");
  WriteUnlessDefault(ini, section, "ConnectTimeout", ConnectTimeout, DefaultConnectTimeout);
  WriteUnlessDefault(ini, section, "ReadTimeout", ReadTimeout, DefaultReadTimeout);
  WriteUnlessDefault(ini, section, "ReconnectAttempts", ReconnectAttempts,
                     DefaultReconnectAttempts);
}

}  // namespace vod

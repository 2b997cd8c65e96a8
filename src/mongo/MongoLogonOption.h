#pragma once

#include <string>

#include "app/base/LogonOption.h"

namespace vod {

class TMongoConnection;

// Logon parameters of the MongoDB target, stored in the per-user list
// "Software\Quendrix\MongoList", in the "TargetDB" section of a session file, or given as
// command-line parameters.
//
// Beyond host, port, database and user, the option carries settings that are stored only when
// they differ from their defaults (so that existing files keep their keys and order):
//   AuthDatabase    INI "AuthDatabase", parameter mongo_authdb: the database that authenticates
//                   the user; empty means the logon database.
//   UseTLS          INI "UseTLS" (1), parameter mongo_tls: TLS with certificate verification.
//   TLSCAFile       INI "TLSCAFile", parameter mongo_tls_ca_file: PEM file of trusted CA
//                   certificates instead of the system's.
//   ConnectTimeout  INI "ConnectTimeout", parameter mongo_connect_timeout: seconds (default 10).
//   ReadTimeout     INI "ReadTimeout", parameter mongo_read_timeout: seconds (default 300) for
//                   a request and its whole reply.
//   ReconnectAttempts  INI "ReconnectAttempts", parameter mongo_reconnect_attempts: how often a
//                   conversion connects again after the connection broke (default 6, waiting 1,
//                   2, 4, 8, 16 and 30 seconds before them; 0: never).
// The parameter mongo_uri takes a mongodb:// connection string; the other parameters override
// its parts.
class TMongoLogonOption : public TLogonOption {
 public:
  static constexpr int DefaultPort = 27017;
  static constexpr int DefaultConnectTimeout = 10;
  static constexpr int DefaultReadTimeout = 300;
  static constexpr int DefaultReconnectAttempts = 6;

  std::string Host;
  int Port = 0;
  std::string Database;
  std::string Username;
  std::string AuthDatabase;
  bool UseTLS = false;
  std::string TLSCAFile;
  int ConnectTimeout = DefaultConnectTimeout;
  int ReadTimeout = DefaultReadTimeout;
  int ReconnectAttempts = DefaultReconnectAttempts;

  std::string GetRegistryKey() const override { return "Software\\Quendrix\\MongoList"; }
  // Host empty: ErrorMessage "Please enter Host (hostname or ip)." and false.
  bool Validate() override;
  std::string GetDBTypeName() const override { return "Mongo"; }
  void LoadFromParams(const TStringList& params) override;
  std::string GetCmdLineParams() const override;

  // Copies the fields into the connection.
  void ApplyToConnection(TMongoConnection& connection) const;
  // user + "@" + host + ":" + port + ":" + database of the connection, always all parts.
  static std::string GetLogonName(const TMongoConnection& connection);

 protected:
  void LoadRegistryValues(TRegistry& registry) override;
  void SaveRegistryValues(TRegistry& registry) override;
  void LoadIniValues(const TIniFile& ini, const std::string& section) override;
  void SaveIniValues(TIniFile& ini, const std::string& section) override;
};

}  // namespace vod

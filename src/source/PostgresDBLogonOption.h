#pragma once

#include <string>

#include "source/DBLogonOption.h"
#include "source/UniConnection.h"

namespace vod {

// Logon parameters of a PostgreSQL server.
//
// Beyond server, port, database and user, the option carries settings that are stored only when
// they differ from their defaults (so that existing files keep their keys and order):
//   SSLMode      INI/registry "SSLMode", parameter postgres_sslmode: libpq's TLS mode, disable,
//                allow, prefer (the default), require, verify-ca or verify-full.
//   SSLCAFile    INI/registry "SSLCAFile", parameter postgres_ssl_ca_file: PEM file of the
//                certificate authorities that vouch for the server.
//   ReadTimeout  INI/registry "ReadTimeout", parameter postgres_read_timeout: seconds the server
//                may stay silent during a statement or a read (default 300).
class TPostgresDBLogonOption : public TDBLogonOption {
 public:
  std::string Server;
  std::string Database;
  // Decimal port; 5432 is used when it is empty or not a number.
  std::string Port;
  std::string SSLMode = TUniConnection::DefaultSSLMode;
  std::string SSLCAFile;
  int ReadTimeout = TUniConnection::DefaultReadTimeout;

  // The first missing of Username, Password, Server, Port decides the message left in
  // ErrorMessage.
  bool Validate() override;
  // "postgres_username" (else "username"), "postgres_password", "postgres_server",
  // "postgres_database", "postgres_port", "postgres_unicode" (lower-cased); and, only when given,
  // "postgres_sslmode", "postgres_ssl_ca_file" and "postgres_read_timeout". Raises EConvertError
  // for an SSL mode or time-out that is not valid.
  void LoadFromParams(const TStringList& params) override;
  std::string GetCmdLineParams() const override;
  void LoadFromConnection(const TUniConnection& connection) override;
  void ApplyToConnection(TUniConnection& connection) const override;
  std::string GetDBType() const override { return "PostgreSQL"; }
  // The encoding check: with a UTF8 server and another client encoding, the client encoding is
  // switched to the server's. Logs what it finds; never fails.
  void AfterConnect(TUniConnection& connection) override;

  // Port as a number, 5432 when it does not convert.
  int PortNumber() const;

 protected:
  void LoadRegistryValues(TRegistry& registry) override;
  void SaveRegistryValues(TRegistry& registry) override;
  void LoadIniValues(const TIniFile& ini, const std::string& section) override;
  void SaveIniValues(TIniFile& ini, const std::string& section) override;
};

}  // namespace vod

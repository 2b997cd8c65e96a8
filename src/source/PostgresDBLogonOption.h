#pragma once

#include <string>

#include "source/DBLogonOption.h"

namespace vod {

// Logon parameters of a PostgreSQL server.
class TPostgresDBLogonOption : public TDBLogonOption {
 public:
  std::string Server;
  std::string Database;
  // Decimal port; 5432 is used when it is empty or not a number.
  std::string Port;

  // The first missing of Username, Password, Server, Port decides the message left in
  // ErrorMessage.
  bool Validate() override;
  // "postgres_username" (else "username"), "postgres_password", "postgres_server",
  // "postgres_database", "postgres_port", "postgres_unicode" (lower-cased).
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

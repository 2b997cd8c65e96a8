#pragma once

#include <memory>
#include <string>

#include "app/base/Object.h"
#include "app/base/TextUtils.h"
#include "mongo/MongoConnection.h"
#include "mongo/MongoLogonOption.h"

namespace vod {

// Ties the logon option to the connection: logs on from a session-file section or from
// command-line parameters.
class TMongoLogon : public TObject {
 public:
  TMongoLogon();
  ~TMongoLogon() override;

  TMongoLogonOption& GetLogonOption() { return *Option; }
  TMongoConnection& GetConnection() { return *Connection; }
  // Loads the section, connects; an error of the connection becomes
  // "Can not via ini login database <database>. <message>". The result is Ping.
  bool LogonBySection(const std::string& fileName, const std::string& section);
  // Likewise from parameters ("Can not via cmd login database ..."); errors of the parameters
  // themselves (a port that is not a number) propagate unchanged.
  bool LogonByParams(const TStringList& params);
  void Logoff();
  bool Connected();
  std::string GetLogonName() const;

  std::unique_ptr<TMongoLogonOption> Option;
  std::unique_ptr<TMongoConnection> Connection;

 private:
  bool Logon(const char* via);
  // Without credentials: lists the database's collections, and a server that refuses that for
  // want of authentication fails the logon (the wire is closed) instead of the session loading
  // later.
  void CheckAccess();
};

}  // namespace vod

#pragma once

#include "mainwindow/control/LogonFormController.h"

namespace vod {

class TMongoLogon;
class TMongoLogonOption;

// What the MongoDB logon form shows, control by control. The time-outs have no control: they
// come with a saved logon and go back with it.
struct TMongoLogonFields {
  std::string Server = "localhost";
  int Port = 27017;
  std::string Username;
  std::string Password;
  bool SavePassword = false;
  std::string Database = "test";
  std::string AuthDatabase;  // empty: the user authenticates against Database
  bool UseTLS = false;
  std::string TLSCAFile;
  int ConnectTimeout = 10;
  int ReadTimeout = 300;
};

// The logic of the MongoDB logon form on top of the target logon (TMongoLogon): connect, the
// saved logons (last one under "LastDestServer"), the database list and mongodb:// connection
// strings.
class TMongoLogonController : public TLogonFormController {
 public:
  TMongoLogonController(TMongoLogon& logon, TJobRunner& runner, TDialogFactory& dialogs);

  // Open errors whose trimmed text is exactly "The operation completed successfully" count as
  // no error; when the server answers a ping afterwards the logon is saved and becomes the last.
  bool Connect() override;
  void Disconnect(std::function<void()> done = {}) override;
  // A connection of its own to the database "admin" (authenticating against the authentication
  // database when one is given, else "admin").
  bool ListDatabases(std::function<void(const TStringList&)> done,
                     std::function<void()> failed = {}) override;

  // Takes host, port, database, user, password, authentication database and TLS settings from
  // a mongodb:// connection string. Shows the error and returns false when the string is not
  // valid; the fields are then unchanged.
  bool ApplyConnectionString(const std::string& uri);

  TMongoLogonFields Fields;

 protected:
  TStringList ListSaved() const override;
  std::string ReadLastLogonName() const override;
  void LoadSaved(const std::string& logonName) override;
  void SetServerText(const std::string& server) override { Fields.Server = server; }
  bool ServerEmpty() const override { return Trim(Fields.Server).empty(); }

 private:
  TMongoLogon& logon_;
};

// Username, Password, Server and Database trimmed; the rest as it is.
void FieldsToOption(const TMongoLogonFields& fields, TMongoLogonOption& option);
void OptionToFields(const TMongoLogonOption& option, TMongoLogonFields& fields);

}  // namespace vod

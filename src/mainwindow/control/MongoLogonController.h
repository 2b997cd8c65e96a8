#pragma once

#include "mainwindow/control/LogonFormController.h"

namespace vod {

class TMongoLogon;
class TMongoLogonOption;

// What the MongoDB logon form shows, control by control. The time-outs have no control: they
// come with a saved logon and go back with it.
struct TMongoLogonFields : TLogonFields {
  TMongoLogonFields() {
    Server = "localhost";
    Port = 27017;
    Database = "test";
  }
  std::string AuthDatabase;  // empty: the user authenticates against Database
  bool UseTLS = false;
  std::string TLSCAFile;
  int ConnectTimeout = 10;
  int ReadTimeout = 300;
};

// The logic of the MongoDB logon form on top of the target logon (TMongoLogon): connect (an open
// error whose trimmed text is exactly "The operation completed successfully" counts as none;
// the logon is saved when the server answers a ping, and becomes "LastDestServer"), the database
// list through a connection of its own to "admin" (authenticating against the authentication
// database when one is given), and mongodb:// connection strings.
class TMongoLogonController : public TLogonFormController {
 public:
  TMongoLogonController(TMongoLogon& logon, TJobRunner& runner, TDialogFactory& dialogs);

  // Takes host, port, database, user, password, authentication database and TLS settings from
  // a mongodb:// connection string. Shows the error and returns false when the string is not
  // valid; the fields are then unchanged.
  bool ApplyConnectionString(const std::string& uri);

  TLogonFields& Common() override { return Fields; }
  TMongoLogonFields Fields;

 protected:
  TStringList ListSaved() const override;
  std::string ReadLastLogonName() const override;
  void LoadSaved(const std::string& logonName) override;
  std::function<std::string()> ConnectWork() override;
  std::function<void()> DisconnectWork() override;
  std::function<TStringList()> ListDatabasesWork() override;

 private:
  TMongoLogon& logon_;
};

// Username, Password, Server and Database trimmed; the rest as it is.
void FieldsToOption(const TMongoLogonFields& fields, TMongoLogonOption& option);
void OptionToFields(const TMongoLogonOption& option, TMongoLogonFields& fields);

}  // namespace vod

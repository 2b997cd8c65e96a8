#pragma once

#include "mainwindow/control/LogonFormController.h"

namespace vod {

class TDBLogon;
class TPostgresDBLogonOption;

// What the PostgreSQL logon form shows, control by control.
struct TPostgresLogonFields : TLogonFields {
  TPostgresLogonFields() {
    Server = "127.0.0.1";
    Port = 5432;
    Database = "postgres";
  }
  bool UseUnicode = true;
  bool UseSSH = false;
  std::string SSHHost;
  int SSHPort = 22;
  std::string SSHUserName;
  std::string SSHPassword;
  bool SSHSavePassword = false;
  // libpq's TLS mode (disable, allow, prefer, require, verify-ca, verify-full) and the PEM file
  // of the authorities that may sign the server's certificate (empty: libpq's default).
  std::string SSLMode = "prefer";
  std::string SSLCAFile;
};

// The logic of the PostgreSQL logon form on top of the source logon (TDBLogon): the connect
// step, directly or through the SSH tunnel, whose unknown host key is asked about on the owner's
// thread; the logon is saved in the per-user store under its logon name and becomes the last one.
// The database list uses a connection of its own (and a tunnel of its own when the SSH tunnel is
// used) to the database as libpq defaults it, else "postgres", else "template1": the logon's
// connection stays as it is.
class TPostgresLogonController : public TLogonFormController {
 public:
  TPostgresLogonController(TDBLogon& logon, TJobRunner& runner, TDialogFactory& dialogs);
  ~TPostgresLogonController() override;

  TLogonFields& Common() override { return Fields; }
  TPostgresLogonFields Fields;

 protected:
  TStringList ListSaved() const override;
  std::string ReadLastLogonName() const override;
  void LoadSaved(const std::string& logonName) override;
  std::function<std::string()> ConnectWork() override;
  std::function<void()> DisconnectWork() override;
  std::function<TStringList()> ListDatabasesWork() override;

 private:
  std::function<bool(const std::string&)> HostKeyQuestion();

  TDBLogon& logon_;
};

// Copies the fields into a PostgreSQL logon option: Username, Password, Server and Database
// trimmed, Port as typed, UseUnicode "True"/"False", the SSH settings and the TLS settings.
void FieldsToOption(const TPostgresLogonFields& fields, TPostgresDBLogonOption& option);
void OptionToFields(const TPostgresDBLogonOption& option, TPostgresLogonFields& fields);

}  // namespace vod

/*
 * Connects the PostgreSQL logon form to the source logon. The form's fields are copied to and from
 * TPostgresDBLogonOption, saved logons are read through scratch options, and the connect,
 * disconnect and database-list steps are handed to the base class as work for the job runner's
 * thread. Each work captures a copy of the fields or an option filled on the owner's thread, so
 * later edits of the form don't reach a running job. SSH host-key questions raised on the runner's
 * thread are forwarded to the owner's thread and answered with a confirm dialog.
 */
#include "mainwindow/control/PostgresLogonController.h"

#include <memory>

#include "gui/control/DialogFactory.h"
#include "gui/control/JobRunner.h"
#include "source/DBLogon.h"
#include "source/PostgresDBDictionary.h"
#include "source/PostgresDBLogonOption.h"
#include "source/UniConnection.h"
#include "source/ssh/SSHConnection.h"

namespace vod {

void FieldsToOption(const TPostgresLogonFields& fields, TPostgresDBLogonOption& option) {
  option.Username = Trim(fields.Username);
  option.Password = Trim(fields.Password);
  option.Server = Trim(fields.Server);
  option.Port = std::to_string(fields.Port);
  option.Database = Trim(fields.Database);
  option.SavePassword = fields.SavePassword;
  // The option keeps this flag as text; OptionToFields turns it back with StrToBoolDef, giving
  // false for text it can't read.
  option.UseUnicode = fields.UseUnicode ? "True" : "False";
  option.UseSSH = fields.UseSSH;
  option.SSHOption.SSHHost = Trim(fields.SSHHost);
  option.SSHOption.SSHPort = fields.SSHPort;
  option.SSHOption.SSHUserName = Trim(fields.SSHUserName);
  option.SSHOption.SSHPassword = fields.SSHPassword;
  option.SSHOption.SSHSavePassword = fields.SSHSavePassword;
  option.SSLMode = Trim(fields.SSLMode);
  option.SSLCAFile = Trim(fields.SSLCAFile);
}

void OptionToFields(const TPostgresDBLogonOption& option, TPostgresLogonFields& fields) {
  fields.Username = option.Username;
  fields.Password = option.Password;
  fields.SavePassword = option.SavePassword;
  fields.Server = option.Server;
  fields.Port = option.PortNumber();
  fields.Database = option.Database;
  fields.UseUnicode = StrToBoolDef(option.UseUnicode, false);
  fields.UseSSH = option.UseSSH;
  fields.SSHHost = option.SSHOption.SSHHost;
  fields.SSHPort = option.SSHOption.SSHPort;
  fields.SSHUserName = option.SSHOption.SSHUserName;
  fields.SSHPassword = option.SSHOption.SSHPassword;
  fields.SSHSavePassword = option.SSHOption.SSHSavePassword;
  fields.SSLMode = option.SSLMode;
  fields.SSLCAFile = option.SSLCAFile;
}

TPostgresLogonController::TPostgresLogonController(TDBLogon& logon, TJobRunner& runner,
                                                   TDialogFactory& dialogs)
    : TLogonFormController(runner, dialogs), logon_(logon) {
  // Set before any job runs; the tunnel asks on the runner's thread, the question is shown on
  // the owner's.
  logon_.SSHConnection().OnConfirmHostKey = HostKeyQuestion();
}

TPostgresLogonController::~TPostgresLogonController() {
  // The logon is held by reference and not owned here, so the handler set in the constructor is
  // removed with the controller.
  logon_.SSHConnection().OnConfirmHostKey = nullptr;
}

std::function<bool(const std::string&)> TPostgresLogonController::HostKeyQuestion() {
  TJobRunner* runner = &runner_;
  TDialogFactory* dialogs = &dialogs_;
  return [runner, dialogs](const std::string& question) {
    // The tunnel waits for a bool on the runner's thread, so AskOwner shows the confirm on the
    // owner's thread and yields its answer.
    return runner->AskOwner([dialogs, question] { return dialogs->Confirm(question); });
  };
}

// A scratch option reads the store: the logon's own option belongs to the runner's thread.
TStringList TPostgresLogonController::ListSaved() const {
  return TPostgresDBLogonOption().ListSavedLogons();
}

std::string TPostgresLogonController::ReadLastLogonName() const {
  return TPostgresDBLogonOption().ReadLastLogonName("");
}

void TPostgresLogonController::LoadSaved(const std::string& logonName) {
  TPostgresDBLogonOption scratch;
  scratch.LoadFromRegistry(logonName);
  OptionToFields(scratch, Fields);
}

std::function<std::string()> TPostgresLogonController::ConnectWork() {
  TDBLogon* logon = &logon_;
  const TPostgresLogonFields fields = Fields;
  return [logon, fields] {
    // The logon's option must be a TPostgresDBLogonOption; dynamic_cast on a reference throws
    // std::bad_cast otherwise.
    auto& option = dynamic_cast<TPostgresDBLogonOption&>(logon->GetLogonOption());
    FieldsToOption(fields, option);
    // A tunnel of an earlier logon must not outlive it.
    logon->Disconnect();
    // A failed Connect yields an empty name here rather than throwing.
    return logon->Connect() ? logon->GetLogonName() : std::string();
  };
}

std::function<void()> TPostgresLogonController::DisconnectWork() {
  TDBLogon* logon = &logon_;
  return [logon] { logon->Disconnect(); };
}

namespace {

// Opens the server's catalogue on a connection of its own. With no database named, libpq takes
// the user's name as the database; when no database of that name exists, the maintenance
// databases "postgres" and "template1" are tried.
TStringList ListServerDatabases(const TPostgresDBLogonOption& option,
                                const std::function<bool(const std::string&)>& hostKeyQuestion) {
  TUniConnection connection;
  TSSHConnection tunnel;
  tunnel.OnConfirmHostKey = hostKeyQuestion;
  option.ApplyToConnections(connection, tunnel);
  if (option.UseSSH) {
    tunnel.DestPort = connection.Port;
    tunnel.Open();
    connection.Server = "127.0.0.1";
    connection.Port = tunnel.LocalPort;
  }
  // Example: user "report_user" with no database of that name: the first Open fails with "database
  // ... does not exist", so "postgres" is tried, then "template1"; a failure there, or any other
  // error, is rethrown.
  for (const char* database : {"", "postgres", "template1"}) {
    connection.Database = database;
    try {
      connection.Open();
      break;
    } catch (const EDatabaseError& error) {
      const std::string message = error.what();
      // The error is recognised by its text, with both phrases allowed anywhere in the message.
      const bool noSuchDatabase = message.find("database") != std::string::npos &&
                                  message.find("does not exist") != std::string::npos;
      if (!noSuchDatabase || std::string(database) == "template1") throw;
    }
  }
  TPostgresDBDictionary dictionary;
  dictionary.SetConnection(&connection);
  TStringList names = dictionary.GetDatabases();
  connection.Close();
  return names;
}

}  // namespace

std::function<TStringList()> TPostgresLogonController::ListDatabasesWork() {
  // Shared so that every copy of the work lambda uses one option, kept alive as long as any copy
  // exists; it is filled from the fields here, on the owner's thread.
  auto option = std::make_shared<TPostgresDBLogonOption>();
  FieldsToOption(Fields, *option);
  return [option, question = HostKeyQuestion()] { return ListServerDatabases(*option, question); };
}

}  // namespace vod

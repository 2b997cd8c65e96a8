/*
 * Connects the shared logon form logic to the Mongo target. The store side reads and writes saved
 * logons through throwaway TMongoLogonOption objects under the "Dest" key. ConnectWork,
 * DisconnectWork and ListDatabasesWork each capture their data on the owner's thread and return a
 * lambda for the runner. FieldsToOption and OptionToFields translate between form fields and
 * options, and only the first of them trims text.
 */
#include "mainwindow/control/MongoLogonController.h"

#include <memory>

#include "app/base/Exception.h"
#include "gui/control/DialogFactory.h"
#include "gui/control/JobRunner.h"
#include "mongo/MongoConnection.h"
#include "mongo/MongoDictionary.h"
#include "mongo/MongoLogon.h"
#include "mongo/MongoLogonOption.h"

namespace vod {

// Text fields are trimmed on the way into the option; numbers and flags are copied as they stand.
void FieldsToOption(const TMongoLogonFields& fields, TMongoLogonOption& option) {
  option.Username = Trim(fields.Username);
  option.Password = Trim(fields.Password);
  option.Host = Trim(fields.Server);
  option.Port = fields.Port;
  option.Database = Trim(fields.Database);
  option.SavePassword = fields.SavePassword;
  option.AuthDatabase = Trim(fields.AuthDatabase);
  option.UseTLS = fields.UseTLS;
  option.TLSCAFile = Trim(fields.TLSCAFile);
  option.ConnectTimeout = fields.ConnectTimeout;
  option.ReadTimeout = fields.ReadTimeout;
}

void OptionToFields(const TMongoLogonOption& option, TMongoLogonFields& fields) {
  fields.Username = option.Username;
  fields.Password = option.Password;
  fields.SavePassword = option.SavePassword;
  fields.Server = option.Host;
  fields.Port = option.Port;
  fields.Database = option.Database;
  fields.AuthDatabase = option.AuthDatabase;
  fields.UseTLS = option.UseTLS;
  fields.TLSCAFile = option.TLSCAFile;
  fields.ConnectTimeout = option.ConnectTimeout;
  fields.ReadTimeout = option.ReadTimeout;
}

TMongoLogonController::TMongoLogonController(TMongoLogon& logon, TJobRunner& runner,
                                             TDialogFactory& dialogs)
    : TLogonFormController(runner, dialogs), logon_(logon) {}

TStringList TMongoLogonController::ListSaved() const {
  return TMongoLogonOption().ListSavedLogons();
}

std::string TMongoLogonController::ReadLastLogonName() const {
  // "Dest" keeps the target's last logon apart from the source's.
  return TMongoLogonOption().ReadLastLogonName("Dest");
}

void TMongoLogonController::LoadSaved(const std::string& logonName) {
  // The fields are filled from a scratch option, so the live connection's option stays untouched
  // until a connect.
  TMongoLogonOption scratch;
  scratch.LoadFromRegistry(logonName);
  OptionToFields(scratch, Fields);
}

std::function<std::string()> TMongoLogonController::ConnectWork() {
  TMongoLogon* logon = &logon_;
  // The fields are copied now, so edits made while the job runs do not reach this connect.
  const TMongoLogonFields fields = Fields;
  return [logon, fields] {
    TMongoLogonOption& option = logon->GetLogonOption();
    FieldsToOption(fields, option);
    option.ApplyToConnection(logon->GetConnection());
    try {
      logon->GetConnection().Open();
    } catch (const std::exception& error) {
      // A failure whose trimmed message equals this text is ignored, and Connected() then decides
      // the result; any other failure is rethrown as Exception.
      if (Trim(error.what()) != "The operation completed successfully")
        throw Exception(error.what());
    }
    // An empty name tells the base controller the connection is not open; nothing is saved in that
    // case.
    if (!logon->Connected()) return std::string();
    const std::string name = logon->GetLogonName();
    option.SaveToRegistry(name);
    option.WriteLastLogonName(name, "Dest");
    return name;
  };
}

std::function<void()> TMongoLogonController::DisconnectWork() {
  TMongoLogon* logon = &logon_;
  return [logon] {
    try {
      // Resetting Wire on failure drops the socket, so the connection ends closed either way.
      logon->Logoff();
    } catch (const std::exception&) {
      // A server that refuses the logout keeps its socket: drop it all the same.
      logon->GetConnection().Wire.reset();
    }
  };
}

std::function<TStringList()> TMongoLogonController::ListDatabasesWork() {
  // The option is held in a shared_ptr so the returned lambda can be copied while it keeps one
  // option.
  auto option = std::make_shared<TMongoLogonOption>();
  FieldsToOption(Fields, *option);
  return [option] {
    TMongoConnection connection;
    option->ApplyToConnection(connection);
    // The listing runs on a connection of its own against "admin", leaving the logon's connection
    // alone. Any failure to open it propagates to the runner as the job's failure.
    connection.Database = "admin";
    connection.Open();
    TMongoDictionary dictionary(&connection);
    TStringList names = dictionary.GetDatabaseNames();
    connection.Close();
    return names;
  };
}

bool TMongoLogonController::ApplyConnectionString(const std::string& uri) {
  TMongoLogonOption scratch;
  try {
    scratch.LoadFromParams({"mongo_uri=" + Trim(uri)});
  } catch (const std::exception& error) {
    dialogs_.ShowError(error.what());
    return false;
  }
  // The URI carries no save-password choice, so the user's checkbox value is kept across the load.
  const bool savePassword = Fields.SavePassword;
  OptionToFields(scratch, Fields);
  Fields.SavePassword = savePassword;
  Changed();
  return true;
}

}  // namespace vod

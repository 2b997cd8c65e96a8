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
  return TMongoLogonOption().ReadLastLogonName("Dest");
}

void TMongoLogonController::LoadSaved(const std::string& logonName) {
  TMongoLogonOption scratch;
  scratch.LoadFromRegistry(logonName);
  OptionToFields(scratch, Fields);
}

bool TMongoLogonController::Connect() {
  if (!CheckServer()) return false;
  SetState(TLogonState::Connecting);
  TMongoLogon* logon = &logon_;
  const TMongoLogonFields fields = Fields;
  RunJob<std::string>(
      runner_,
      [logon, fields] {
        TMongoLogonOption& option = logon->GetLogonOption();
        FieldsToOption(fields, option);
        option.ApplyToConnection(logon->GetConnection());
        try {
          logon->GetConnection().Open();
        } catch (const std::exception& error) {
          if (Trim(error.what()) != "The operation completed successfully")
            throw Exception(error.what());
        }
        if (!logon->Connected()) return std::string();
        const std::string name = logon->GetLogonName();
        option.SaveToRegistry(name);
        option.WriteLastLogonName(name, "Dest");
        return name;
      },
      [this](std::string logonName) { ConnectFinished(!logonName.empty(), logonName); },
      [this](const std::string& error) { ConnectFailed(error); });
  return true;
}

void TMongoLogonController::Disconnect(std::function<void()> done) {
  TMongoLogon* logon = &logon_;
  runner_.Post(
      [logon] {
        try {
          logon->Logoff();
        } catch (const std::exception&) {
          // A server that refuses the logout keeps its socket: drop it all the same.
          logon->GetConnection().Wire.reset();
        }
      },
      [this, done = std::move(done)](const std::optional<std::string>&) {
        Disconnected();
        if (done) done();
      });
}

bool TMongoLogonController::ListDatabases(std::function<void(const TStringList&)> done,
                                          std::function<void()> failed) {
  if (!CheckServer()) return false;
  auto option = std::make_shared<TMongoLogonOption>();
  FieldsToOption(Fields, *option);
  const std::string text = Fields.Database;
  RunJob<TStringList>(
      runner_,
      [option] {
        TMongoConnection connection;
        option->ApplyToConnection(connection);
        connection.Database = "admin";
        connection.Open();
        TMongoDictionary dictionary(&connection);
        TStringList names = dictionary.GetDatabaseNames();
        connection.Close();
        return names;
      },
      [this, text, done = std::move(done)](TStringList names) {
        DatabasesListed(text);
        if (done) done(names);
      },
      [this, failed = std::move(failed)](const std::string& error) {
        dialogs_.ShowError(error);
        if (failed) failed();
      });
  return true;
}

bool TMongoLogonController::ApplyConnectionString(const std::string& uri) {
  TMongoLogonOption scratch;
  try {
    scratch.LoadFromParams({"mongo_uri=" + Trim(uri)});
  } catch (const std::exception& error) {
    dialogs_.ShowError(error.what());
    return false;
  }
  const bool savePassword = Fields.SavePassword;
  OptionToFields(scratch, Fields);
  Fields.SavePassword = savePassword;
  Changed();
  return true;
}

}  // namespace vod

#pragma once

#include <functional>
#include <string>

#include "app/base/TextUtils.h"
#include "mainwindow/control/LogonStatus.h"

namespace vod {

class TDialogFactory;
class TJobRunner;

// The controls both logon forms have.
struct TLogonFields {
  std::string Server;
  int Port = 0;
  std::string Username;
  std::string Password;
  bool SavePassword = false;
  std::string Database;
};

// What both logon forms share: the saved logons of the per-user store, the connect, disconnect
// and database-list steps with the state shown in the status line, and when the database
// drop-down needs a refill. The connection work of the derived controllers runs on their
// connection's runner; this state lives on the owner's thread.
class TLogonFormController {
 public:
  TLogonFormController(TJobRunner& runner, TDialogFactory& dialogs)
      : runner_(runner), dialogs_(dialogs) {}
  virtual ~TLogonFormController() = default;
  TLogonFormController(const TLogonFormController&) = delete;
  TLogonFormController& operator=(const TLogonFormController&) = delete;

  // Where the form asks its questions and picks its files.
  TDialogFactory& Dialogs() const { return dialogs_; }

  // Fills the saved logons; selects the one that connected last (else the first) and shows it.
  // With none saved the server box reads "localhost".
  void Init();
  // Loads the saved logon of that name into the fields.
  void SelectSaved(const std::string& logonName);
  const TStringList& SavedLogons() const { return saved_; }
  const std::string& SelectedLogon() const { return selected_; }

  // Connect button: with an empty server box shows "Please input Server." and returns false;
  // otherwise connects on the runner: state Connecting, then Connected (the logon is saved under
  // its logon name and becomes the last one), NotConnected, or Failed with the error shown.
  bool Connect();
  // Closes the connection on the runner; state NotConnected.
  void Disconnect(std::function<void()> done = {});
  // Lists the server's databases through a connection of its own, with the fields as they
  // stand. A failure is shown and `failed` runs instead of `done`. False when the server box is
  // empty.
  bool ListDatabases(std::function<void(const TStringList&)> done,
                     std::function<void()> failed = {});

  // Whether the database drop-down must be refilled before it opens: on the first drop-down
  // and whenever the database text changed since the last fill.
  bool DatabaseListStale(const std::string& databaseText) const {
    return !databasesListed_ || databaseText != listedFor_;
  }

  virtual TLogonFields& Common() = 0;
  TFormUseMode Mode = TFormUseMode::fumMultiLogon;
  TLogonState State() const { return state_; }
  bool Connected() const { return state_ == TLogonState::Connected; }
  TLogonStatusText Status() const { return LogonStatusText(state_, Mode); }
  // Of the open connection: its logon name (shown in captions and tree roots).
  const std::string& LogonName() const { return logonName_; }

  // The fields or the state changed (owner's thread).
  std::function<void()> OnChanged;
  // A connect succeeded (after OnChanged).
  std::function<void()> OnConnected;

 protected:
  // The store side of the derived option: saved names, last name, and loading one into Fields.
  virtual TStringList ListSaved() const = 0;
  virtual std::string ReadLastLogonName() const = 0;
  virtual void LoadSaved(const std::string& logonName) = 0;
  // The runner's side, made on the owner's thread from the fields as they stand: connect and
  // return the logon name (empty when the connection is not open afterwards); close; list the
  // server's databases.
  virtual std::function<std::string()> ConnectWork() = 0;
  virtual std::function<void()> DisconnectWork() = 0;
  virtual std::function<TStringList()> ListDatabasesWork() = 0;

  void Changed();
  void SetState(TLogonState state);

  TJobRunner& runner_;
  TDialogFactory& dialogs_;

 private:
  // Shows "Please input Server." when the server box is empty; true when it is not.
  bool CheckServer();
  void ConnectFinished(const std::string& logonName);

  TStringList saved_;
  std::string selected_;
  TLogonState state_ = TLogonState::NotConnected;
  std::string logonName_;
  bool databasesListed_ = false;
  std::string listedFor_;
};

}  // namespace vod

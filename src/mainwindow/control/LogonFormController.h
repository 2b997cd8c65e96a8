#pragma once

#include <functional>
#include <string>

#include "app/base/TextUtils.h"
#include "mainwindow/control/LogonStatus.h"

namespace vod {

class TDialogFactory;
class TJobRunner;

// What both logon forms share: the saved logons of the per-user store, the state shown in the
// status line, and when the database drop-down needs a refill. The connection work of the
// derived controllers runs on their connection's runner; this state lives on the owner's thread.
class TLogonFormController {
 public:
  TLogonFormController(TJobRunner& runner, TDialogFactory& dialogs)
      : runner_(runner), dialogs_(dialogs) {}
  virtual ~TLogonFormController() = default;
  TLogonFormController(const TLogonFormController&) = delete;
  TLogonFormController& operator=(const TLogonFormController&) = delete;

  // Fills the saved logons; selects the one that connected last (else the first) and shows it.
  // With none saved the server box reads "localhost".
  void Init();
  // Loads the saved logon of that name into the fields.
  void SelectSaved(const std::string& logonName);
  const TStringList& SavedLogons() const { return saved_; }
  const std::string& SelectedLogon() const { return selected_; }

  // Connect button: with an empty server box shows "Please input Server." and returns false;
  // otherwise connects on the runner (state Connecting, then Connected, NotConnected or Failed
  // with the error shown).
  virtual bool Connect() = 0;
  virtual void Disconnect(std::function<void()> done = {}) = 0;
  // Lists the server's databases through a connection of its own, with the fields as they
  // stand. A failure is shown and `failed` runs instead of `done`. False when the server box is
  // empty.
  virtual bool ListDatabases(std::function<void(const TStringList&)> done,
                             std::function<void()> failed = {}) = 0;

  // Whether the database drop-down must be refilled before it opens: on the first drop-down
  // and whenever the database text changed since the last fill.
  bool DatabaseListStale(const std::string& databaseText) const {
    return !databasesListed_ || databaseText != listedFor_;
  }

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
  virtual void SetServerText(const std::string& server) = 0;
  virtual bool ServerEmpty() const = 0;

  // Shows "Please input Server." when the server box is empty; true when it is not.
  bool CheckServer();
  void Changed();
  void SetState(TLogonState state);
  // The connect job finished: with a logon name the connection is open.
  void ConnectFinished(bool connected, const std::string& logonName);
  void ConnectFailed(const std::string& error);
  void Disconnected();
  void DatabasesListed(const std::string& forText);

  TJobRunner& runner_;
  TDialogFactory& dialogs_;

 private:
  TStringList saved_;
  std::string selected_;
  TLogonState state_ = TLogonState::NotConnected;
  std::string logonName_;
  bool databasesListed_ = false;
  std::string listedFor_;
};

}  // namespace vod

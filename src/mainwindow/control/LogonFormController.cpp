/*
 * Drives the logon form's state. Init picks a saved logon; Connect, Disconnect and ListDatabases
 * run their work on the job runner and report back through state changes and callbacks. Each
 * change goes through Changed, which calls OnChanged only when it is set.
 */
#include "mainwindow/control/LogonFormController.h"

#include <algorithm>

#include "gui/control/DialogFactory.h"
#include "gui/control/JobRunner.h"

namespace vod {

void TLogonFormController::Init() {
  // With no saved logons the server defaults to "localhost". Otherwise the last logon is used if
  // it is still in the list, else the first one; a name no longer saved falls back to
  // saved_.front().
  saved_ = ListSaved();
  selected_.clear();
  if (saved_.empty()) {
    Common().Server = "localhost";
    Changed();
    return;
  }
  const std::string last = ReadLastLogonName();
  SelectSaved(std::find(saved_.begin(), saved_.end(), last) != saved_.end() ? last
                                                                            : saved_.front());
}

void TLogonFormController::SelectSaved(const std::string& logonName) {
  LoadSaved(logonName);
  selected_ = logonName;
  Changed();
}

bool TLogonFormController::CheckServer() {
  // A server of only blanks counts as empty.
  if (!Trim(Common().Server).empty()) return true;
  dialogs_.ShowMessage(PleaseInputServerText);
  return false;
}

void TLogonFormController::Changed() {
  if (OnChanged) OnChanged();
}

void TLogonFormController::SetState(TLogonState state) {
  state_ = state;
  Changed();
}

bool TLogonFormController::Connect() {
  if (!CheckServer()) return false;
  // The state changes before the job starts. The return value means the job was started, not that
  // the connection succeeded.
  SetState(TLogonState::Connecting);
  RunJob<std::string>(
      runner_, ConnectWork(), [this](std::string logonName) { ConnectFinished(logonName); },
      [this](const std::string& error) {
        logonName_.clear();
        SetState(TLogonState::Failed);
        dialogs_.ShowError(error);
      });
  return true;
}

void TLogonFormController::ConnectFinished(const std::string& logonName) {
  logonName_ = logonName;
  // An empty logon name from the work means no connection and shows no error.
  if (logonName.empty()) {
    SetState(TLogonState::NotConnected);
    return;
  }
  // The logon is saved now: show the list with it selected.
  saved_ = ListSaved();
  selected_ = logonName;
  SetState(TLogonState::Connected);
  if (OnConnected) OnConnected();
}

void TLogonFormController::Disconnect(std::function<void()> done) {
  // Any disconnect error is ignored: the name is cleared and the state becomes NotConnected in
  // every case, before done runs.
  runner_.Post(DisconnectWork(), [this, done = std::move(done)](const std::optional<std::string>&) {
    logonName_.clear();
    SetState(TLogonState::NotConnected);
    if (done) done();
  });
}

bool TLogonFormController::ListDatabases(std::function<void(const TStringList&)> done,
                                         std::function<void()> failed) {
  if (!CheckServer()) return false;
  // The Database text is captured when the request is made and recorded as listedFor_ only on
  // success.
  const std::string text = Common().Database;
  RunJob<TStringList>(
      runner_, ListDatabasesWork(),
      [this, text, done = std::move(done)](TStringList names) {
        databasesListed_ = true;
        listedFor_ = text;
        if (done) done(names);
      },
      [this, failed = std::move(failed)](const std::string& error) {
        // On failure databasesListed_ and listedFor_ stay as they were.
        dialogs_.ShowError(error);
        if (failed) failed();
      });
  return true;
}

}  // namespace vod

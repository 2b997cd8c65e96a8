#include "mainwindow/control/LogonFormController.h"

#include <algorithm>

#include "gui/control/DialogFactory.h"

namespace vod {

void TLogonFormController::Init() {
  saved_ = ListSaved();
  selected_.clear();
  if (saved_.empty()) {
    SetServerText("localhost");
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
  if (!ServerEmpty()) return true;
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

void TLogonFormController::ConnectFinished(bool connected, const std::string& logonName) {
  if (!connected) {
    logonName_.clear();
    SetState(TLogonState::NotConnected);
    return;
  }
  logonName_ = logonName;
  // The logon is saved now: show the list with it selected.
  saved_ = ListSaved();
  selected_ = logonName;
  SetState(TLogonState::Connected);
  if (OnConnected) OnConnected();
}

void TLogonFormController::ConnectFailed(const std::string& error) {
  logonName_.clear();
  SetState(TLogonState::Failed);
  dialogs_.ShowError(error);
}

void TLogonFormController::Disconnected() {
  logonName_.clear();
  SetState(TLogonState::NotConnected);
}

void TLogonFormController::DatabasesListed(const std::string& forText) {
  databasesListed_ = true;
  listedFor_ = forText;
}

}  // namespace vod

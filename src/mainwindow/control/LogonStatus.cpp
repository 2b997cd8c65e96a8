/*
 * Turns a logon state and a form use mode into the status line's text and colour, and picks the
 * Connect button's caption. Only fumConfig changes the wording, and NotConnected falls through to
 * the final return.
 */
#include "mainwindow/control/LogonStatus.h"

namespace vod {

TLogonStatusText LogonStatusText(TLogonState state, TFormUseMode mode) {
  switch (state) {
    case TLogonState::Connecting:
      return {"Connecting ...", TStatusColor::WindowText};
    case TLogonState::Connected:
      return {mode == TFormUseMode::fumConfig ? "Successful!" : "Connected.", TStatusColor::Green};
    case TLogonState::Failed:
      return {"Cannot Connect.", TStatusColor::Red};
    case TLogonState::NotConnected:
      break;
  }
  return {mode == TFormUseMode::fumConfig ? "" : "Not Connected.", TStatusColor::WindowText};
}

std::string ConnectButtonCaption(TFormUseMode mode) {
  return mode == TFormUseMode::fumConfig ? "Test Connection" : "Connect";
}

}  // namespace vod

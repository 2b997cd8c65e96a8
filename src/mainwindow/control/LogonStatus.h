#pragma once

#include <string>

namespace vod {

// How a logon form is used.
enum class TFormUseMode {
  fumConfig,       // settings only: "Test Connection", success reads "Successful!"
  fumSingleLogon,  // its own window "Logon - Vodrelle", closes once connected
  fumMultiLogon,   // embedded in the combined logon window of the main window
  fumSwitchLogon,  // Connect, Help and the status line hidden
};

enum class TLogonState { NotConnected, Connecting, Connected, Failed };

enum class TStatusColor { WindowText, Green, Red };

struct TLogonStatusText {
  std::string Text;
  TStatusColor Color = TStatusColor::WindowText;
};

// The status line of a logon form for a state: "Not Connected." (empty in fumConfig),
// "Connecting ...", "Connected." in green ("Successful!" in fumConfig), "Cannot Connect." in red.
TLogonStatusText LogonStatusText(TLogonState state, TFormUseMode mode);
// "Test Connection" in fumConfig, "Connect" otherwise.
std::string ConnectButtonCaption(TFormUseMode mode);
// What the logon form shows when the server box is empty.
inline constexpr const char* PleaseInputServerText = "Please input Server.";

}  // namespace vod

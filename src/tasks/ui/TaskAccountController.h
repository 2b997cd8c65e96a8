#pragma once

#include <functional>
#include <string>

namespace vod {

// The account dialog ("Task Account Details") without its widgets.
class TTaskAccountController {
 public:
  static constexpr const char* Caption = "Task Account Details";
  static constexpr const char* SystemCaption = "Use SYSTEM &account (admin rights required!)";

  TTaskAccountController(const std::string& account, const std::string& password);

  bool SystemChecked = false;
  std::string UserName, Password;
  bool ShowPassword = false;

  // The SYSTEM box is enabled only for root (root's crontab).
  bool SystemEnabled() const;
  bool UserFieldsEnabled() const { return !SystemChecked; }
  // The password edit's mask character: '*' unless "&Show password" is checked.
  char PasswordChar() const { return ShowPassword ? '\0' : '*'; }
  // OK: the account and password chosen; both empty for the SYSTEM account.
  void Ok(std::string& account, std::string& password) const;
};

// Shows the account dialog through show (the window's modal run; true on OK) and gives back the
// chosen account and password; false when cancelled.
bool AskTaskAccount(std::string& account, std::string& password,
                    const std::function<bool(TTaskAccountController&)>& show);

}  // namespace vod

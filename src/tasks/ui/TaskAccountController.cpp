/*
 * Holds the account dialog's state and turns it into an account and password pair, with the SYSTEM
 * account written as both empty.
 */
#include "tasks/ui/TaskAccountController.h"

#include "app/base/TextUtils.h"
#include "tasks/Accounts.h"

namespace vod {

TTaskAccountController::TTaskAccountController(const std::string& account,
                                               const std::string& password)
    : UserName(account), Password(password) {
  // Both fields empty, or an account matching "system" under SameText, starts with the SYSTEM box
  // checked; the user field then shows empty.
  SystemChecked = (account.empty() && password.empty()) || SameText(account, "system");
  if (SameText(account, "system")) UserName.clear();
}

bool TTaskAccountController::SystemEnabled() const {
  return IsUserAdmin();
}

void TTaskAccountController::Ok(std::string& account, std::string& password) const {
  if (SystemChecked) {
    account.clear();
    password.clear();
    return;
  }
  account = Trim(UserName);
  password = Password;
}

bool AskTaskAccount(std::string& account, std::string& password,
                    const std::function<bool(TTaskAccountController&)>& show) {
  TTaskAccountController dialog(account, password);
  // An unbound show or a cancel leaves account and password as they were.
  if (!show || !show(dialog)) return false;
  dialog.Ok(account, password);
  return true;
}

}  // namespace vod

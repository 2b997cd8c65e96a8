#pragma once

#include <string>

namespace vod {

// The name of the account running the program.
std::string CurrentUserName();
// True when the program runs as root: only root may keep tasks in another account's crontab.
bool IsUserAdmin();
bool AccountExists(const std::string& account);
// The home folder of an account (empty when there is no such account).
std::string AccountHome(const std::string& account);
// An account's own configuration folder with a trailing "/": $XDG_CONFIG_HOME (else
// ~/.config) for the account running the program, <home>/.config/ for another one.
std::string AccountConfigFolder(const std::string& account);
// Whether the account is the one running the program (empty means it is).
bool IsCurrentAccount(const std::string& account);

}  // namespace vod

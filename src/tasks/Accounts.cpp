/*
 * Looks up accounts in the system user database: names, home folders and configuration folders,
 * keyed by account name. The running account is found by its effective user id.
 */
#include "tasks/Accounts.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace vod {
namespace {

bool LookUp(const std::string& account, std::string* home) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A failed lookup, an unknown name, or an entry larger than the 16384-byte buffer all give
  // false.
  if (::getpwnam_r(account.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
    return false;
  if (home) *home = found->pw_dir;
  return true;
}

}  // namespace

std::string CurrentUserName() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return found->pw_name;
  const char* user = std::getenv("USER");
  // When the user database has no entry, $USER is used, else the result is empty.
  return user ? user : std::string();
}

bool IsUserAdmin() {
  return ::geteuid() == 0;
}

bool AccountExists(const std::string& account) {
  return !account.empty() && LookUp(account, nullptr);
}

std::string AccountHome(const std::string& account) {
  std::string home;
  return LookUp(account, &home) ? home : std::string();
}

bool IsCurrentAccount(const std::string& account) {
  return account.empty() || account == CurrentUserName();
}

std::string AccountConfigFolder(const std::string& account) {
  if (IsCurrentAccount(account)) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config) return std::string(config) + "/";
    const char* home = std::getenv("HOME");
    // Falls back from $XDG_CONFIG_HOME to $HOME, then to the home in the user database. An unknown
    // other account gives just "/.config/".
    return std::string(home && *home ? home : AccountHome(CurrentUserName()).c_str()) + "/.config/";
  }
  return AccountHome(account) + "/.config/";
}

}  // namespace vod

/*
 * Writes and removes desktop-entry files in an account's autostart folder, one file per task.
 * WriteAutostartEntry builds the path, creates the folder, escapes the command line for the Exec
 * key and writes the file. For another account, a newly created folder and the written file are
 * handed over to that account's owner and group.
 */
#include "tasks/Autostart.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/base/Exception.h"
#include "app/base/Folders.h"
#include "tasks/Accounts.h"
#include "tasks/TaskDefinition.h"

namespace vod {
namespace {

// Escapes a value of a desktop entry's string key (line breaks and backslashes).
std::string EntryValue(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

void GiveToAccount(const std::string& account, const std::string& path) {
  if (IsCurrentAccount(account)) return;
  // An unknown account is skipped without error. A failed chown throws with errno.
  const passwd* entry = ::getpwnam(account.c_str());
  if (entry && ::chown(path.c_str(), entry->pw_uid, entry->pw_gid) != 0)
    throw EInOutError(IoErrorText("Cannot hand over", path, errno));
}

}  // namespace

std::string AutostartFile(const std::string& account, const std::string& task) {
  return AccountConfigFolder(account) + "autostart/vodrelle-task-" + PercentEncode(task) +
         ".desktop";
}

std::string DesktopExec(const std::vector<std::string>& command) {
  std::string exec;
  for (const std::string& arg : command) {
    std::string quoted = "\"";
    for (char c : arg) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
      if (c == '%') quoted += '%';
      quoted += c;
    }
    exec += (exec.empty() ? "" : " ") + quoted + "\"";
  }
  // The Exec value is itself a string value whose backslashes are escaped once more.
  return EntryValue(exec);
}

void WriteAutostartEntry(const std::string& account, const std::string& task,
                         const std::vector<std::string>& command, bool enabled) {
  const std::string file = AutostartFile(account, task);
  const std::string folder = ExtractFilePath(file);
  // Existence is checked before ForceDirectories, so the folder is handed over only when this call
  // created it.
  const bool created = !DirectoryExists(folder);
  ForceDirectories(folder);
  if (created) GiveToAccount(account, folder);
  std::string text = "[Desktop Entry]\nType=Application\n";
  text += "Name=" + EntryValue(task) + "\n";
  text += "Comment=Scheduled task of Vodrelle\n";
  text += "Exec=" + DesktopExec(command) + "\n";
  text += "Terminal=false\nNoDisplay=true\n";
  // A disabled task keeps its file, and Hidden=true hides it.
  if (!enabled) text += "Hidden=true\n";
  WriteFileAtomically(file, text, false);
  GiveToAccount(account, file);
}

void RemoveAutostartEntry(const std::string& account, const std::string& task) {
  const std::string file = AutostartFile(account, task);
  // A file that is already gone is not an error.
  if (std::remove(file.c_str()) != 0 && errno != ENOENT)
    throw EInOutError(IoErrorText("Cannot remove", file, errno));
}

}  // namespace vod

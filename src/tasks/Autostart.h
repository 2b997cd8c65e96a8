#pragma once

#include <string>
#include <vector>

namespace vod {

// At-logon tasks start through the desktop's autostart folder of their account
// ("autostart/" in its configuration folder), one desktop entry per task.
std::string AutostartFile(const std::string& account, const std::string& task);
// Writes the entry that runs the command at logon; a disabled task's entry is hidden. The file
// belongs to the account.
void WriteAutostartEntry(const std::string& account, const std::string& task,
                         const std::vector<std::string>& command, bool enabled);
// Removes the entry when there is one.
void RemoveAutostartEntry(const std::string& account, const std::string& task);
// A command as the Exec key of a desktop entry: every argument between double quotes with ",
// `, $ and \ escaped, and % doubled.
std::string DesktopExec(const std::vector<std::string>& command);

}  // namespace vod

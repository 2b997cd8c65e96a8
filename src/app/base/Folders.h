#pragma once

#include <string>

namespace vod {

// $XDG_CONFIG_HOME (else ~/.config) joined with name, created when missing, with a trailing "/".
// Fails with "Cannot create \"<folder>\"" when it cannot be created.
std::string ApplicationDataFolder(const std::string& name);
// The user's documents folder: XDG_DOCUMENTS_DIR from the environment or from user-dirs.dirs,
// else ~/Documents. No trailing separator.
std::string DocumentsFolder();
// Creates the folder and its parents; raises EInOutError on failure.
void ForceDirectories(const std::string& folder);
// The absolute form of a path (relative paths are taken from the current folder).
std::string ExpandFileName(const std::string& fileName);
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
std::string ExtractFileName(const std::string& path);
std::string ExtractFilePath(const std::string& path);  // with trailing "/", or empty
// The extension with its dot ("a/b.uld" -> ".uld"), or empty.
std::string ExtractFileExt(const std::string& path);
std::string ChangeFileExt(const std::string& path, const std::string& ext);
std::string IncludeTrailingPathDelimiter(const std::string& folder);
// Writes the whole text to the file atomically (temporary file in the same folder, then rename).
// mode is used for a new file; an existing file keeps its permission bits unless ownerOnly.
void WriteFileAtomically(const std::string& path, const std::string& content, bool ownerOnly);
std::string ReadWholeFile(const std::string& path);                 // raises EInOutError
void CopyFileOver(const std::string& from, const std::string& to);  // raises EInOutError
// The folder of the running program file.
std::string ProgramFolder();

}  // namespace vod

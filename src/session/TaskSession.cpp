/*
 * Gives file-backed sessions their file-name handling, a backup that keeps permissions before
 * overwriting, change detection by reloading, and a recent-files list per kind whose key comes
 * from the applied file setting.
 */
#include "session/TaskSession.h"

#include <filesystem>

#include "app/base/Folders.h"
#include "app/base/IniFile.h"

namespace vod {
namespace {

// Copies the file to file + ".bak" with the same permission bits, so that a session file that
// holds logon data is not copied into a file others can read.
void MakeBackup(const std::string& fileName) {
  const std::string backup = fileName + ".bak";
  CopyFileOver(fileName, backup);
  std::error_code ec;
  const auto perms = std::filesystem::status(fileName, ec).permissions();
  // Failures are ignored: if the status cannot be read, the backup keeps whatever permissions the
  // copy gave it.
  if (!ec) std::filesystem::permissions(backup, perms, std::filesystem::perm_options::replace, ec);
}

}  // namespace

TTaskSession::TTaskSession() = default;
TTaskSession::~TTaskSession() = default;

void TTaskSession::SaveToFile(const std::string& fileName) {
  FileName = ExpandFileName(fileName);
  // The backup is taken only when a file is already there, so the first save of a new file makes
  // none.
  if (FileExists(FileName)) MakeBackup(FileName);
  AddToRecentList(FileName);
}

void TTaskSession::LoadFromFile(const std::string& fileName) {
  FileName = ExpandFileName(fileName);
  AddToRecentList(FileName);
}

bool TTaskSession::IsModified() const {
  if (FileName.empty()) return true;
  std::unique_ptr<TTaskSession> copy = CreateEmptyCopy();
  copy->LoadFromFile(FileName);
  return !SameAs(*copy);
}

std::string TTaskSession::GetCaption() const {
  return FileName.empty() ? GetDescription() : FileName;
}

void TTaskSession::ApplyFileSetting(const TSessionFileSetting& setting) {
  RecentListName = setting.RecentListName;
  FileFilter = setting.FileFilter;
  DefaultExt = setting.DefaultExt;
  SectionName = setting.SectionName;
}

std::string TTaskSession::RecentListKey() const {
  if (RecentListName.empty()) return "";
  // For the name "X" the key is RecentListRootKey followed by "X"; with no name the key is empty,
  // and the recent-list functions do nothing.
  return RecentListRootKey + RecentListName;
}

TStringList TTaskSession::RecentFiles() const {
  if (RecentListName.empty()) return {};
  return TMruList(RecentListKey()).Items();
}

void TTaskSession::AddToRecentList(const std::string& fileName) const {
  if (RecentListName.empty()) return;
  TMruList(RecentListKey()).Add(fileName);
}

}  // namespace vod

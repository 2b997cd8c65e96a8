/*
 * Path and folder helpers for a POSIX system. They locate the user's config, documents and program
 * folders from the environment, the XDG user-dirs file and /proc, and they split and rebuild path
 * strings at their last '/' without touching the disk. They also read, copy and atomically replace
 * files. The file operations throw EInOutError on failure, ApplicationDataFolder throws a plain
 * Exception, and ExpandFileName and ProgramFolder fall back to a value instead of throwing.
 */
#include "app/base/Folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "app/base/Exception.h"
#include "app/base/TextUtils.h"

namespace vod {
namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  // An unset or empty HOME falls back to /tmp.
  return home && *home ? home : "/tmp";
}

std::string ConfigHome() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config) return config;
  return HomeFolder() + "/.config";
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs ("$HOME/..." or an absolute path), or empty.
std::string DocumentsFromUserDirs() {
  std::ifstream in(ConfigHome() + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string trimmed = Trim(line);
    // Only the first XDG_DOCUMENTS_DIR line counts; a missing file reads as no lines and gives the
    // empty result.
    if (!StartsWithText("XDG_DOCUMENTS_DIR=", trimmed)) continue;
    std::string value = RemoveQuotes(TextAfter(trimmed, "="), '"');
    // substr(5) drops the five characters of "$HOME", so "$HOME/Docs" becomes the home folder
    // followed by "/Docs".
    if (StartsWithText("$HOME", value)) value = HomeFolder() + value.substr(5);
    return value;
  }
  return "";
}

}  // namespace

std::string ExpandFileName(const std::string& fileName) {
  if (fileName.empty()) return fileName;
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(fileName, ec);
  // On failure the name comes back unchanged; lexically_normal folds "." and ".." in the text
  // only, without looking at the disk.
  if (ec) return fileName;
  return path.lexically_normal().string();
}

void ForceDirectories(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Success needs both no error code and a folder actually present at the path; the system text is
  // added only when there is an error code.
  if (ec || !DirectoryExists(folder))
    throw EInOutError("Cannot create \"" + folder + "\"" + (ec ? ": " + ec.message() : ""));
}

std::string ApplicationDataFolder(const std::string& name) {
  const std::string folder = IncludeTrailingPathDelimiter(ConfigHome() + "/" + name);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The error code is ignored; only whether a folder now exists decides, and the failure is a
  // plain Exception, not EInOutError.
  if (!DirectoryExists(folder)) throw Exception("Cannot create \"" + folder + "\"");
  return folder;
}

std::string DocumentsFolder() {
  const char* env = std::getenv("XDG_DOCUMENTS_DIR");
  if (env && *env) return env;
  std::string fromFile = DocumentsFromUserDirs();
  if (!fromFile.empty()) return fromFile;
  return HomeFolder() + "/Documents";
}

bool FileExists(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file counts; an empty path is false
  // without a system call.
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string ExtractFileName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractFilePath(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string ExtractFileExt(const std::string& path) {
  const std::string name = ExtractFileName(path);
  const std::size_t dot = name.find_last_of('.');
  // Only the last path component is searched, so a dot in a folder name does not count: "a.b/c"
  // has no extension.
  return dot == std::string::npos ? "" : name.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  const std::string name = ExtractFileName(path);
  const std::size_t dot = name.find_last_of('.');
  const std::string stem =
      dot == std::string::npos ? path : path.substr(0, path.size() - name.size() + dot);
  return stem + ext;
}

std::string IncludeTrailingPathDelimiter(const std::string& folder) {
  if (!folder.empty() && folder.back() == '/') return folder;
  return folder + "/";
}

void WriteFileAtomically(const std::string& path, const std::string& content, bool ownerOnly) {
  mode_t mode = 0666;
  struct stat info {};
  const bool exists = ::stat(path.c_str(), &info) == 0;
  if (exists) mode = info.st_mode & 07777;
  // An existing file keeps its permission bits; ownerOnly then masks them to owner read and write,
  // so 0644 becomes 0600 and 0400 stays 0400.
  if (ownerOnly) mode &= 0600;

  std::string folder = ExtractFilePath(path);
  if (folder.empty()) folder = "./";
  std::random_device random;
  const std::string temp = folder + "." + ExtractFileName(path) + ".tmp" +
                           std::to_string(::getpid()) + "-" + std::to_string(random());
  const int fd =
      ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly ? 0600 : 0666);
  if (fd < 0) throw EInOutError(IoErrorText("Cannot create", temp, errno));
  auto fail = [&](const char* what) {
    // errno is saved first because close and unlink may change it.
    const int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    throw EInOutError(IoErrorText(what, path, err));
  };
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      // An interrupted write is retried, and short writes continue from where they stopped.
      if (errno == EINTR) continue;
      fail("Cannot write");
    }
    written += static_cast<std::size_t>(n);
  }
  // A new file without ownerOnly keeps the creation mode 0666 as reduced by the umask.
  if (exists || ownerOnly) {
    if (::fchmod(fd, mode) != 0) fail("Cannot set permissions of");
  }
  // The content is flushed to disk before the rename makes it visible under the real name.
  if (::fsync(fd) != 0) fail("Cannot write");
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    // After a failed close the descriptor is not closed again; only the temporary file is removed.
    throw EInOutError(IoErrorText("Cannot write", path, err));
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    throw EInOutError(IoErrorText("Cannot replace", path, err));
  }
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EInOutError(IoErrorText("Cannot open", path, errno));
  std::ostringstream content;
  // Streams the whole file buffer into the string; bad() reports a read failure, not reaching the
  // end of the file.
  content << in.rdbuf();
  if (in.bad()) throw EInOutError(IoErrorText("Cannot read", path, errno));
  return content.str();
}

void CopyFileOver(const std::string& from, const std::string& to) {
  std::error_code ec;
  // overwrite_existing replaces an existing target instead of failing.
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) throw EInOutError("Cannot copy \"" + from + "\" to \"" + to + "\": " + ec.message());
}

std::string ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Falls back to the current folder when /proc/self/exe cannot be read.
  if (ec) return "./";
  return IncludeTrailingPathDelimiter(exe.parent_path().string());
}

}  // namespace vod

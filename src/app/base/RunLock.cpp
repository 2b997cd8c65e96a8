/*
 * Gives each key a lock file and holds an exclusive flock on it for as long as a TRunLock lives.
 * The constructor tries the lock without waiting. On success it writes a holder description built
 * from the process id, the text set by SetHolderDescription and a time stamp. On refusal it reads
 * that description back from the file so the exception can name the holder. The destructor empties
 * the file before unlocking.
 */
#include "app/base/RunLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "app/base/AppSettings.h"
#include "app/base/Exception.h"
#include "app/base/Folders.h"
#include "app/base/Log.h"
#include "app/base/TextUtils.h"

namespace vod {
namespace {

std::mutex gHolderMutex;
// Read by every lock taken afterwards and written by SetHolderDescription, always under
// gHolderMutex.
std::string gHolder = "the windowed program";

}  // namespace

std::string KeyFileName(const std::string& key, const std::string& extension) {
  std::uint64_t hash = 1469598103934665603ULL;
  std::string readable;
  for (const char c : key) {
    // Example: key "a/b" yields "a_b-", then sixteen hex digits of this hash, then the extension;
    // only the readable part stops growing at 80 characters, while the hash still takes in every
    // byte.
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    if (readable.size() < 80) readable += plain ? c : '_';
  }
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "-%016llx", static_cast<unsigned long long>(hash));
  return readable + suffix + extension;
}

void TRunLock::SetHolderDescription(const std::string& text) {
  std::lock_guard lock(gHolderMutex);
  gHolder = text;
}

std::string TRunLock::LockFolder() {
  const std::string folder = ApplicationDataFolder(kProductName) + "locks";
  ForceDirectories(folder);
  return folder + "/";
}

TRunLock::TRunLock(const std::string& key, const std::string& refusal)
    : key_(key), fileName_(LockFolder() + KeyFileName(key, ".lock")) {
  fd_ = ::open(fileName_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) throw EInOutError(IoErrorText("Cannot open lock file", fileName_, errno));
  // LOCK_NB makes a taken lock fail at once with EWOULDBLOCK instead of waiting. flock locks
  // belong to the open file, so a second TRunLock with the same key in this same process is
  // refused too.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    std::string holder;
    char buffer[1024];
    // The description is read before the descriptor is closed, up to 1024 bytes; an empty file
    // gives "another process" in the message.
    const ssize_t n = ::pread(fd_, buffer, sizeof buffer, 0);
    if (n > 0) holder.assign(buffer, static_cast<std::size_t>(n));
    ::close(fd_);
    fd_ = -1;
    // Only EWOULDBLOCK means another holder; any other flock failure is raised as an I/O error
    // with the file name.
    if (err != EWOULDBLOCK) throw EInOutError(IoErrorText("Cannot lock file", fileName_, err));
    throw Exception(refusal + " (held by " + (holder.empty() ? "another process" : Trim(holder)) +
                    ")");
  }
  std::string holder;
  {
    std::lock_guard lock(gHolderMutex);
    // Only the first 19 characters of the log time stamp are kept.
    holder = "process " + std::to_string(::getpid()) + ", " + gHolder + ", since " +
             LogTimeStamp().substr(0, 19);
  }
  // The description is for messages only: a failure to write it does not matter.
  if (::ftruncate(fd_, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(fd_, holder.data(), holder.size(), 0);
  }
}

TRunLock::~TRunLock() {
  if (fd_ < 0) return;
  // Emptied first, so that a reader never takes an old description for a holder.
  [[maybe_unused]] const int cut = ::ftruncate(fd_, 0);
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
}

}  // namespace vod

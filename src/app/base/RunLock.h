#pragma once

#include <string>

namespace vod {

// A file name for key: its readable characters (up to 80) and a hash of the whole key, so that
// keys that differ only in other characters get files of their own; then extension.
std::string KeyFileName(const std::string& key, const std::string& extension);

// A lock that one process of this machine holds at a time, for as long as the object lives: a
// file in the folder "locks" of the application data folder, locked with flock, so that the
// operating system lets go of it however the process ends. The file names its holder (process id,
// what it runs, since when) for the message of the one that finds it taken. Processes on other
// machines do not see it.
class TRunLock {
 public:
  // Takes the lock named key. When another process holds it, raises Exception with
  // refusal + " (held by " + the holder's description + ")".
  TRunLock(const std::string& key, const std::string& refusal);
  ~TRunLock();
  TRunLock(const TRunLock&) = delete;
  TRunLock& operator=(const TRunLock&) = delete;

  const std::string& Key() const { return key_; }
  // The lock file.
  const std::string& FileName() const { return fileName_; }

  // What this process runs, for the holder description of its locks ("the session <file>").
  static void SetHolderDescription(const std::string& text);
  // The folder of the lock files (created when missing), with a trailing "/".
  static std::string LockFolder();

 private:
  std::string key_;
  std::string fileName_;
  int fd_ = -1;
};

}  // namespace vod

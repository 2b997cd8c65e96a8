#pragma once

#include <memory>
#include <string>

#include "app/base/Object.h"
#include "app/base/Registry.h"
#include "session/SessionFileSetting.h"

namespace vod {

// The per-user store key under which the recent lists of session files live.
inline constexpr const char* RecentListRootKey = "Software\\Quendrix\\Vodrelle\\";

// Base of a file-backed job: its file, the file settings of its kind and the recent list of files
// of its kind (at most 10 names, most recent first).
class TTaskSession : public TObject {
 public:
  TTaskSession();
  ~TTaskSession() override;
  TTaskSession(const TTaskSession&) = delete;
  TTaskSession& operator=(const TTaskSession&) = delete;

  // Sets FileName; when the file exists, copies it to FileName + ".bak" first; adds FileName to
  // the recent list.
  virtual void SaveToFile(const std::string& fileName);
  // Sets FileName and adds it to the recent list.
  virtual void LoadFromFile(const std::string& fileName);
  virtual bool SameAs(const TTaskSession& other) const = 0;
  // Writes every model into the file (the file's other keys and sections survive).
  virtual void SaveModels(const std::string& fileName) = 0;
  virtual bool IsEmpty() const = 0;
  // A new session of the same kind with no settings loaded.
  virtual std::unique_ptr<TTaskSession> CreateEmptyCopy() const = 0;
  virtual std::string GetDescription() const = 0;

  // True when FileName is empty; otherwise false exactly when a fresh load of FileName into an
  // empty copy gives the same settings.
  bool IsModified() const;
  // FileName when set, otherwise GetDescription().
  std::string GetCaption() const;
  // Takes the recent list's name, FileFilter, DefaultExt and SectionName from setting.
  void ApplyFileSetting(const TSessionFileSetting& setting);

  // The recent list of this kind: key RecentListRootKey + RecentListName. Empty when the session
  // has no file setting.
  std::string RecentListKey() const;
  TStringList RecentFiles() const;

  std::string RecentListName;
  std::string FileFilter;
  std::string DefaultExt;
  std::string SectionName;
  std::string FileName;

 protected:
  void AddToRecentList(const std::string& fileName) const;
};

}  // namespace vod

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/base/Folders.h"  // ExpandFileName
#include "app/base/TextUtils.h"

namespace vod {

// An INI file held in memory line by line.
//
// Reading: section and key names match without regard to ASCII case; a value is the rest of the
// line after the first "=", trimmed, with one pair of enclosing double quotes removed.
// Writing: a key that exists is replaced where it stands; a new key goes after the last entry of
// its section; a missing section is appended at the end of the file. Nothing else in the file
// changes, so other keys, sections, comments and blank lines survive.
// Files are written with CR LF line ends; UpdateFile replaces the file atomically (a temporary
// file in the same folder, then a rename), keeping the file's permission bits.
class TIniFile {
 public:
  // Loads the file when it exists; a missing file is an empty document.
  explicit TIniFile(std::string fileName);
  virtual ~TIniFile() = default;
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::string& FileName() const { return fileName_; }

  virtual std::string ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const;
  // Decimal (or $hex / 0x hex) integer; the default when missing or not a number.
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  // True for any non-zero integer.
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;

  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, long long value);
  // "1" or "0".
  void WriteBool(const std::string& section, const std::string& key, bool value);

  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  TStringList ReadSections() const;
  TStringList ReadSection(const std::string& section) const;  // key names in file order
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& key);

  bool Modified() const { return modified_; }
  // Writes the document to its file when it changed (atomically). Inside a TIniFileBatch for this
  // file the write is deferred to the batch's Commit.
  void UpdateFile();
  // The whole text as it would be written.
  std::string Text() const;
  // From now on the file is written readable and writable by its owner only (for files that hold
  // passwords).
  void RestrictToOwner() { ownerOnly_ = true; }

 protected:
  std::string RawValue(const std::string& section, const std::string& key, bool& found) const;

 private:
  friend class TIniFileBatch;
  // Index range [begin, end) of the lines of a section (header excluded); false when missing.
  bool FindSection(const std::string& section, std::size_t& header, std::size_t& end) const;
  std::size_t FindKey(std::size_t begin, std::size_t end, const std::string& key) const;
  void WriteToDisk();

  std::string fileName_;
  std::vector<std::string> lines_;
  bool modified_ = false;
  bool batched_ = false;
  bool ownerOnly_ = false;
};

// TIniFile whose text reads return a value of at most 307,200 characters whole (longer values are
// cut to that length).
class TMyIniFile : public TIniFile {
 public:
  static constexpr std::size_t MaxValueLength = 307200;
  using TIniFile::TIniFile;
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) const override;
};

// Opens the document of a file for a series of reads and writes: the document of the active
// TIniFileBatch for that file, or a fresh one read from disk.
std::shared_ptr<TMyIniFile> OpenIniFile(const std::string& fileName);

// Collects every write to one file in memory and puts the whole new file in place at once on
// Commit; without Commit the file stays untouched. Batches do not nest for the same file.
class TIniFileBatch {
 public:
  explicit TIniFileBatch(const std::string& fileName);
  ~TIniFileBatch();
  TIniFileBatch(const TIniFileBatch&) = delete;
  TIniFileBatch& operator=(const TIniFileBatch&) = delete;
  void Commit();
  TMyIniFile& File() { return *file_; }

 private:
  std::shared_ptr<TMyIniFile> file_;
};

}  // namespace vod

/*
 * Implements TIniFile as a vector of raw lines. The constructor splits the file into lines. Every
 * lookup rescans them for the first matching section header, then for the first matching key up to
 * the next header. Writes edit single lines and set modified_, and UpdateFile and Commit hand the
 * joined text to WriteFileAtomically. A process-wide map, guarded by a mutex, registers the
 * document of each file with an open TIniFileBatch under its absolute path, so OpenIniFile hands
 * out that same document and its writes wait for Commit.
 */
#include "app/base/IniFile.h"

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <map>
#include <mutex>

#include "app/base/Exception.h"
#include "app/base/Folders.h"
#include "app/base/Utf8.h"

namespace vod {
namespace {

std::string_view TrimView(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

// "[name]" -> name; false when the line is not a section header.
bool SectionName(std::string_view line, std::string_view& name) {
  std::string_view trimmed = TrimView(line);
  if (trimmed.size() < 2 || trimmed.front() != '[') return false;
  // The first ']' ends the name and the rest of the line is ignored, so "[Main] ; note" names
  // Main; "[]" gives an empty name.
  const std::size_t close = trimmed.find(']');
  if (close == std::string_view::npos) return false;
  name = TrimView(trimmed.substr(1, close - 1));
  return true;
}

// "key=value" -> key; false when the line holds no entry (blank, comment, no "=").
bool EntryKey(std::string_view line, std::string_view& key) {
  std::string_view trimmed = TrimView(line);
  // Lines starting with ';' or '[' are never entries, even when they contain '='.
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return false;
  const std::size_t eq = trimmed.find('=');
  if (eq == std::string_view::npos) return false;
  // The key ends at the first '=', so a value may itself contain '='.
  key = TrimView(trimmed.substr(0, eq));
  return true;
}

std::string EntryValue(std::string_view line) {
  const std::size_t eq = line.find('=');
  // The line must contain '='; callers pass only lines that EntryKey accepted.
  std::string_view value = TrimView(line.substr(eq + 1));
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

// Documents of the files that have an active batch, by absolute path.
std::mutex& BatchMutex() {
  static std::mutex mutex;
  return mutex;
}

// Both statics are reached only while BatchMutex is held.
std::map<std::string, std::shared_ptr<TMyIniFile>>& Batches() {
  static std::map<std::string, std::shared_ptr<TMyIniFile>> batches;
  return batches;
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {
  // A missing file leaves lines_ empty and is not an error; an existing file that cannot be read
  // throws from ReadWholeFile.
  if (!FileExists(fileName_)) return;
  std::string content = ReadWholeFile(fileName_);
  // A UTF-8 byte-order mark is not part of the first line.
  if (content.size() >= 3 && content.compare(0, 3, "\xEF\xBB\xBF") == 0) content.erase(0, 3);
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    std::size_t next = end == std::string::npos ? content.size() : end + 1;
    if (end == std::string::npos) end = content.size();
    std::size_t lineEnd = end;
    // Lines split on LF with one trailing CR removed, so CR LF and LF files both load. A final
    // newline adds no empty line because the loop stops at the end of content. Example: "a\r\nb\n"
    // gives "a" and "b".
    if (lineEnd > start && content[lineEnd - 1] == '\r') --lineEnd;
    lines_.push_back(content.substr(start, lineEnd - start));
    start = next;
  }
}

bool TIniFile::FindSection(const std::string& section, std::size_t& header,
                           std::size_t& end) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    std::string_view name;
    // Only the first header with a matching name is used, so a later duplicate section is
    // invisible to reads and writes.
    if (SectionName(lines_[i], name) && SameText(name, section)) {
      header = i;
      end = i + 1;
      while (end < lines_.size() && !SectionName(lines_[end], name)) ++end;
      return true;
    }
  }
  return false;
}

std::size_t TIniFile::FindKey(std::size_t begin, std::size_t end, const std::string& key) const {
  for (std::size_t i = begin; i < end; ++i) {
    std::string_view name;
    // Returns the first matching key; lines that are not entries are skipped.
    if (EntryKey(lines_[i], name) && SameText(name, key)) return i;
  }
  return std::string::npos;
}

std::string TIniFile::RawValue(const std::string& section, const std::string& key,
                               bool& found) const {
  found = false;
  std::size_t header = 0, end = 0;
  if (!FindSection(section, header, end)) return "";
  // Keys are searched only between the header and the next section.
  const std::size_t line = FindKey(header + 1, end, key);
  if (line == std::string::npos) return "";
  found = true;
  return EntryValue(lines_[line]);
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
  bool found = false;
  std::string value = RawValue(section, key, found);
  return found ? value : def;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  bool found = false;
  const std::string value = RawValue(section, key, found);
  return found ? StrToIntDef(value, def) : def;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  // The default passes through as 1 or 0, so a missing key returns def.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  const std::string entry = key + "=" + value;
  std::size_t header = 0, end = 0;
  // A missing section is appended at the end of the file as a new header with the entry under it.
  if (!FindSection(section, header, end)) {
    lines_.push_back("[" + section + "]");
    lines_.push_back(entry);
    modified_ = true;
    return;
  }
  const std::size_t line = FindKey(header + 1, end, key);
  if (line != std::string::npos) {
    // The stored line is rebuilt from the given key and value, so the old key spelling, spacing
    // and quotes are replaced; modified_ changes only when the text actually differs.
    if (lines_[line] != entry) {
      lines_[line] = entry;
      modified_ = true;
    }
    return;
  }
  // After the last non-blank line of the section, so blank lines before the next section stay.
  std::size_t insertAt = end;
  while (insertAt > header + 1 && TrimView(lines_[insertAt - 1]).empty()) --insertAt;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
  modified_ = true;
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, long long value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(const std::string& section) const {
  std::size_t header = 0, end = 0;
  return FindSection(section, header, end);
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  bool found = false;
  RawValue(section, key, found);
  return found;
}

TStringList TIniFile::ReadSections() const {
  TStringList sections;
  for (const std::string& line : lines_) {
    std::string_view name;
    if (!SectionName(line, name)) continue;
    bool known = false;
    // Names are deduplicated without regard to case, and the first spelling seen is kept.
    for (const std::string& existing : sections) known = known || SameText(existing, name);
    if (!known) sections.emplace_back(name);
  }
  return sections;
}

TStringList TIniFile::ReadSection(const std::string& section) const {
  TStringList keys;
  std::size_t header = 0, end = 0;
  if (!FindSection(section, header, end)) return keys;
  for (std::size_t i = header + 1; i < end; ++i) {
    std::string_view key;
    // Only the first section of that name is listed; a key repeated inside it appears each time.
    if (EntryKey(lines_[i], key)) keys.emplace_back(key);
  }
  return keys;
}

void TIniFile::EraseSection(const std::string& section) {
  std::size_t header = 0, end = 0;
  // Repeats until no header of that name remains, so every duplicate section is removed with its
  // body.
  while (FindSection(section, header, end)) {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(end));
    modified_ = true;
  }
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  std::size_t header = 0, end = 0;
  if (!FindSection(section, header, end)) return;
  const std::size_t line = FindKey(header + 1, end, key);
  if (line == std::string::npos) return;
  // Only the first occurrence in the first matching section is removed.
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(line));
  modified_ = true;
}

std::string TIniFile::Text() const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    // Every line, the last one included, ends with CR LF.
    text += "\r\n";
  }
  return text;
}

void TIniFile::WriteToDisk() {
  WriteFileAtomically(fileName_, Text(), ownerOnly_);
  // modified_ is cleared only after the write succeeds; a throw leaves the document marked as
  // changed.
  modified_ = false;
}

void TIniFile::UpdateFile() {
  // A batched document is never written here; TIniFileBatch::Commit writes it directly.
  if (batched_ || !modified_) return;
  WriteToDisk();
}

std::string TMyIniFile::ReadString(const std::string& section, const std::string& key,
                                   const std::string& def) const {
  std::string value = TIniFile::ReadString(section, key, def);
  // The byte size is tested first because UTF-8 text cannot have more characters than bytes, so
  // short values skip the count. A returned default is limited too, since it comes back through
  // the same path.
  if (value.size() > MaxValueLength && utf8::Length(value) > MaxValueLength)
    value = utf8::Substr(value, 0, MaxValueLength);
  return value;
}

std::shared_ptr<TMyIniFile> OpenIniFile(const std::string& fileName) {
  const std::string path = ExpandFileName(fileName);
  {
    // The lock covers only the lookup. Without a batch, the file is read from disk after the lock
    // is released, and each call gets its own separate document.
    std::lock_guard lock(BatchMutex());
    auto it = Batches().find(path);
    if (it != Batches().end()) return it->second;
  }
  return std::make_shared<TMyIniFile>(path);
}

TIniFileBatch::TIniFileBatch(const std::string& fileName) {
  const std::string path = ExpandFileName(fileName);
  // The file is read before the lock is taken; if a batch for the path already exists, the throw
  // discards this document.
  file_ = std::make_shared<TMyIniFile>(path);
  file_->batched_ = true;
  std::lock_guard lock(BatchMutex());
  if (Batches().count(path)) throw Exception("An INI batch for \"" + path + "\" is already open");
  // From here on, OpenIniFile for this path returns this same document, whose batched_ flag stops
  // UpdateFile from writing.
  Batches()[path] = file_;
}

TIniFileBatch::~TIniFileBatch() {
  std::lock_guard lock(BatchMutex());
  // Erasing by FileName finds the entry because the document was built from the expanded path used
  // as the key. Uncommitted edits are not written: holders from OpenIniFile keep the document, but
  // it stays batched. A constructor that threw never reaches here, so the batch already registered
  // stays in place.
  Batches().erase(file_->FileName());
}

void TIniFileBatch::Commit() {
  // Writes regardless of batched_; it may be called several times and writes only the changes made
  // since the last write.
  if (file_->modified_) file_->WriteToDisk();
}

}  // namespace vod

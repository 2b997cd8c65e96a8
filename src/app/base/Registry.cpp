/*
 * Emulates a registry in one per-user text file. Each key is a "[path]" section, and each value is
 * a quoted name followed by either a quoted string or "dword:" and a number. A TRegistry caches
 * nothing between calls: every read reloads the whole file. Every write takes an exclusive lock on
 * a side file, reloads, changes the keys in memory and rewrites the file, so other instances and
 * processes see the change. Key paths and value names compare without case, and OpenKey sets the
 * current key that value reads and writes use. TMruList keeps a most-recently-used list as values
 * Item0, Item1, ... of one key.
 */
#include "app/base/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "app/base/AppSettings.h"
#include "app/base/Exception.h"
#include "app/base/Folders.h"

namespace vod {

struct TRegistry::Key {
  std::string path;
  std::vector<std::pair<std::string, Value>> values;
};

struct TRegistry::Store {
  std::vector<Key> keys;
};

namespace {

constexpr const char* kHeader = "; Per-user settings of Vodrelle. Written by the program.";

// Only backslash, quote, CR and LF are escaped; that is enough for Unescape to find the closing
// quote and for each value to stay on one line.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Reads a quoted text starting at pos (on the opening quote); pos ends after the closing quote.
bool Unescape(const std::string& line, std::size_t& pos, std::string& out) {
  if (pos >= line.size() || line[pos] != '"') return false;
  ++pos;
  out.clear();
  while (pos < line.size()) {
    char c = line[pos++];
    if (c == '"') return true;
    if (c == '\\' && pos < line.size()) {
      char e = line[pos++];
      out += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
    } else {
      out += c;
    }
  }
  // With no closing quote the read fails, and Load skips the line.
  return false;
}

std::string NormalizePath(const std::string& key) {
  // "\Software\X\" and "Software\X" name the same key.
  std::string path = key;
  while (!path.empty() && path.front() == '\\') path.erase(0, 1);
  while (!path.empty() && path.back() == '\\') path.pop_back();
  // A line break would split the "[path]" header when the file is saved.
  if (path.find_first_of("\r\n") != std::string::npos)
    throw Exception("Invalid registry key name: " + key);
  return path;
}

bool IsUnder(const std::string& path, const std::string& prefix) {
  // Only strict descendants match: "A\B" is under "a", but "A" and "AB" are not under "A".
  return path.size() > prefix.size() + 1 && path[prefix.size()] == '\\' &&
         SameText(std::string_view(path).substr(0, prefix.size()), prefix);
}

// Holds an exclusive lock on the store for one read-modify-write.
class StoreLock {
 public:
  explicit StoreLock(const std::string& storeFile) {
    fd_ = ::open((storeFile + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Blocks until any other holder releases the lock; the destructor releases it when the write's
    // scope ends.
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~StoreLock() {
    if (fd_ >= 0) {
      ::flock(fd_, LOCK_UN);
      ::close(fd_);
    }
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

std::string TRegistry::StoreFileName() {
  return ApplicationDataFolder(kProductName) + "user-store.reg";
}

TRegistry::TRegistry() : store_(std::make_unique<Store>()) {}
TRegistry::~TRegistry() = default;

// Replaces the in-memory keys with the file's contents even though the method is const; a missing
// file gives an empty store.
void TRegistry::Load() const {
  store_->keys.clear();
  const std::string file = StoreFileName();
  if (!FileExists(file)) return;
  const std::string content = ReadWholeFile(file);
  Key* key = nullptr;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    start = end + 1;
    // Strips the CR, so files with CR LF endings read the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Skips blank lines and ";" lines, the header among them.
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[' && line.back() == ']') {
      store_->keys.push_back(Key{line.substr(1, line.size() - 2), {}});
      key = &store_->keys.back();
      continue;
    }
    // Value lines before the first section are ignored.
    if (!key) continue;
    std::size_t pos = 0;
    std::string name;
    if (!Unescape(line, pos, name) || pos >= line.size() || line[pos] != '=') continue;
    ++pos;
    if (line.compare(pos, 6, "dword:") == 0) {
      // A number that does not parse reads as 0, so "dword:abc" gives 0.
      key->values.emplace_back(name, StrToIntDef(line.substr(pos + 6), 0));
    } else {
      std::string text;
      // A line whose value is not properly quoted is dropped and vanishes at the next Save.
      if (Unescape(line, pos, text)) key->values.emplace_back(name, text);
    }
  }
}

void TRegistry::Save() {
  // Rewrites the whole file: the header, then keys and values in their in-memory order. Comments
  // read from the file are not kept.
  std::string content = std::string(kHeader) + "\n";
  for (const Key& key : store_->keys) {
    content += "\n[" + key.path + "]\n";
    for (const auto& [name, value] : key.values) {
      content += "\"" + Escape(name) + "\"=";
      if (const int* number = std::get_if<int>(&value))
        content += "dword:" + std::to_string(*number);
      else
        content += "\"" + Escape(std::get<std::string>(value)) + "\"";
      content += "\n";
    }
  }
  WriteFileAtomically(StoreFileName(), content, true);
}

TRegistry::Key* TRegistry::FindKey(const std::string& path) const {
  // With duplicate sections, the first one wins.
  for (Key& key : store_->keys)
    if (SameText(key.path, path)) return &key;
  return nullptr;
}

bool TRegistry::KeyExists(const std::string& key) const {
  const std::string path = NormalizePath(key);
  Load();
  if (FindKey(path)) return true;
  // A key with only descendants also exists: with only "A\B" stored, "A" exists although it has no
  // section.
  return std::any_of(store_->keys.begin(), store_->keys.end(),
                     [&](const Key& k) { return IsUnder(k.path, path); });
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  const std::string path = NormalizePath(key);
  // An existing key is opened without the lock and without writing.
  if (KeyExists(path)) {
    current_ = path;
    return true;
  }
  if (!canCreate) return false;
  // Reloads under the lock, so a key that another process created meanwhile is not added twice.
  StoreLock lock(StoreFileName());
  Load();
  if (!FindKey(path)) {
    store_->keys.push_back(Key{path, {}});
    Save();
  }
  current_ = path;
  return true;
}

void TRegistry::CloseKey() {
  current_.clear();
}

bool TRegistry::DeleteKey(const std::string& key) {
  const std::string path = NormalizePath(key);
  StoreLock lock(StoreFileName());
  Load();
  const std::size_t before = store_->keys.size();
  std::erase_if(store_->keys,
                [&](const Key& k) { return SameText(k.path, path) || IsUnder(k.path, path); });
  if (store_->keys.size() == before) return false;
  Save();
  return true;
}

bool TRegistry::ValueExists(const std::string& name) const {
  Load();
  const Key* key = FindKey(current_);
  if (!key) return false;
  return std::any_of(key->values.begin(), key->values.end(),
                     [&](const auto& entry) { return SameText(entry.first, name); });
}

namespace {

template <class T>
const T* FindValue(
    const std::vector<std::pair<std::string, std::variant<std::string, int>>>& values,
    const std::string& name) {
  for (const auto& [valueName, value] : values)
    if (SameText(valueName, name)) return std::get_if<T>(&value);
  return nullptr;
}

}  // namespace

std::string TRegistry::ReadString(const std::string& name) const {
  Load();
  const Key* key = FindKey(current_);
  const std::string* text = key ? FindValue<std::string>(key->values, name) : nullptr;
  // A missing value and a value of the other type raise the same message.
  if (!text) throw Exception("Invalid data type for '" + name + "'");
  return *text;
}

int TRegistry::ReadInteger(const std::string& name) const {
  Load();
  const Key* key = FindKey(current_);
  const int* number = key ? FindValue<int>(key->values, name) : nullptr;
  if (!number) throw Exception("Invalid data type for '" + name + "'");
  return *number;
}

bool TRegistry::ReadBool(const std::string& name) const {
  // Any non-zero integer is true; a string value raises through ReadInteger.
  return ReadInteger(name) != 0;
}

namespace {

void SetValue(std::vector<std::pair<std::string, std::variant<std::string, int>>>& values,
              const std::string& name, std::variant<std::string, int> value) {
  // Replacing a value keeps its position and its original name spelling; a new name is appended.
  for (auto& entry : values) {
    if (SameText(entry.first, name)) {
      entry.second = std::move(value);
      return;
    }
  }
  values.emplace_back(name, std::move(value));
}

}  // namespace

void TRegistry::ModifyCurrentKey(const std::string& valueName,
                                 const std::function<void(Key&)>& change) {
  // Writing with no key open raises.
  if (current_.empty()) throw Exception("Failed to set data for '" + valueName + "'");
  StoreLock lock(StoreFileName());
  Load();
  Key* key = FindKey(current_);
  if (!key) {
    // Recreates the current key if it was deleted after OpenKey.
    store_->keys.push_back(Key{current_, {}});
    key = &store_->keys.back();
  }
  change(*key);
  Save();
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  ModifyCurrentKey(name, [&](Key& key) { SetValue(key.values, name, value); });
}

void TRegistry::WriteInteger(const std::string& name, int value) {
  ModifyCurrentKey(name, [&](Key& key) { SetValue(key.values, name, value); });
}

void TRegistry::WriteBool(const std::string& name, bool value) {
  WriteInteger(name, value ? 1 : 0);
}

bool TRegistry::DeleteValue(const std::string& name) {
  StoreLock lock(StoreFileName());
  Load();
  Key* key = FindKey(current_);
  // Unlike the writes, deleting with no current key returns false instead of raising.
  if (!key) return false;
  const std::size_t before = key->values.size();
  std::erase_if(key->values, [&](const auto& entry) { return SameText(entry.first, name); });
  if (key->values.size() == before) return false;
  Save();
  return true;
}

void TRegistry::ReplaceAllValues(const std::vector<std::pair<std::string, std::string>>& values) {
  // The empty name only appears in the error text when no key is open.
  ModifyCurrentKey("", [&](Key& key) {
    // Clears and refills in one locked write, so value names that are no longer used do not
    // linger.
    key.values.clear();
    for (const auto& [name, value] : values) key.values.emplace_back(name, value);
  });
}

TStringList TRegistry::GetKeyNames() const {
  Load();
  TStringList names;
  for (const Key& key : store_->keys) {
    // With no key open, current_ is empty, and no normalized path starts with a backslash, so the
    // list is empty.
    if (!IsUnder(key.path, current_)) continue;
    std::string rest = key.path.substr(current_.size() + 1);
    // Only the first level below current_: with current_ "A" and keys "A\B\C" and "A\b", the list
    // holds "B" once, in the first spelling met.
    std::string child = rest.substr(0, rest.find('\\'));
    if (std::none_of(names.begin(), names.end(),
                     [&](const std::string& n) { return SameText(n, child); }))
      names.push_back(child);
  }
  return names;
}

TStringList TRegistry::GetValueNames() const {
  Load();
  TStringList names;
  if (const Key* key = FindKey(current_))
    for (const auto& entry : key->values) names.push_back(entry.first);
  return names;
}

std::string ReadRegistryText(const std::string& key, const std::string& name) {
  TRegistry registry;
  registry.OpenKey(key, true);
  // A missing value is created empty, so this read also writes.
  if (!registry.ValueExists(name)) {
    registry.WriteString(name, "");
    return "";
  }
  try {
    return registry.ReadString(name);
  } catch (const Exception&) {
    // An integer value comes back as decimal text; ReadInteger raises when the value is neither
    // type.
    return std::to_string(registry.ReadInteger(name));
  }
}

void WriteRegistryText(const std::string& key, const std::string& name, const std::string& value) {
  TRegistry registry;
  registry.OpenKey(key, true);
  registry.WriteString(name, value);
}

TMruList::TMruList(std::string key) : key_(std::move(key)) {}

TStringList TMruList::Items() const {
  TRegistry registry;
  TStringList items;
  if (!registry.OpenKey(key_, false)) return items;
  for (std::size_t i = 0; i < Capacity; ++i) {
    const std::string name = "Item" + std::to_string(i);
    // Stops at the first gap: with Item0 and Item2 stored, only Item0 is returned.
    if (!registry.ValueExists(name)) break;
    items.push_back(registry.ReadString(name));
  }
  return items;
}

void TMruList::Store(const TStringList& items) {
  std::vector<std::pair<std::string, std::string>> values;
  // Items past Capacity are not stored.
  for (std::size_t i = 0; i < items.size() && i < Capacity; ++i)
    values.emplace_back("Item" + std::to_string(i), items[i]);
  TRegistry registry;
  registry.OpenKey(key_, true);
  registry.ReplaceAllValues(values);
}

void TMruList::Add(const std::string& item) {
  TStringList items = Items();
  // Exact, case-sensitive match. The item moves to the front: adding "b" to a, b, c gives b, a, c.
  std::erase(items, item);
  items.insert(items.begin(), item);
  // The oldest entries beyond Capacity are dropped.
  if (items.size() > Capacity) items.resize(Capacity);
  Store(items);
}

void TMruList::Remove(const std::string& item) {
  TStringList items = Items();
  // The list is stored again even when the item was absent.
  std::erase(items, item);
  Store(items);
}

}  // namespace vod

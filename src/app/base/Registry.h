#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/base/TextUtils.h"

namespace vod {

// The per-user store that stands for the current user's registry: keys named by backslash paths
// ("Software\Quendrix\Vodrelle"), matched without regard to ASCII case, holding text and integer
// values. It lives in one file under the application data folder, is read on every open and is
// replaced atomically on every write (readable by its owner only: it holds scrambled passwords).
class TRegistry {
 public:
  TRegistry();
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // Opens a key; with canCreate a missing key is created. Returns whether the key is open.
  bool OpenKey(const std::string& key, bool canCreate);
  void CloseKey();
  const std::string& CurrentPath() const { return current_; }
  bool KeyExists(const std::string& key) const;
  bool DeleteKey(const std::string& key);

  bool ValueExists(const std::string& name) const;
  // Raises Exception "Invalid data type for '<name>'" when the value is missing or not a text.
  std::string ReadString(const std::string& name) const;
  // Raises when the value is missing or not an integer.
  int ReadInteger(const std::string& name) const;
  bool ReadBool(const std::string& name) const;  // integer value != 0
  void WriteString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, int value);
  void WriteBool(const std::string& name, bool value);
  bool DeleteValue(const std::string& name);
  // Replaces every value of the open key by these text values, in one write.
  void ReplaceAllValues(const std::vector<std::pair<std::string, std::string>>& values);
  // Names of the direct sub-keys of the open key, in stored order.
  TStringList GetKeyNames() const;
  TStringList GetValueNames() const;

  // The file that holds the store.
  static std::string StoreFileName();

 private:
  using Value = std::variant<std::string, int>;
  struct Key;
  void Load() const;
  void Save();
  Key* FindKey(const std::string& path) const;
  // Locks the store, reloads it, lets change edit the open key (made when missing) and saves.
  void ModifyCurrentKey(const std::string& valueName, const std::function<void(Key&)>& change);

  struct Store;
  std::unique_ptr<Store> store_;
  std::string current_;
};

// Reads a text value the way the settings do: opens the key for writing (creating it); a missing
// value is created with an empty text and the read yields the empty text.
std::string ReadRegistryText(const std::string& key, const std::string& name);
void WriteRegistryText(const std::string& key, const std::string& name, const std::string& value);

// A most-recently-used list of texts kept under a registry key: at most Capacity entries, most
// recent first, each at most once (exact comparison).
class TMruList {
 public:
  static constexpr std::size_t Capacity = 10;
  explicit TMruList(std::string key);
  const std::string& Key() const { return key_; }
  void SetKey(std::string key) { key_ = std::move(key); }
  TStringList Items() const;
  void Add(const std::string& item);
  void Remove(const std::string& item);

 private:
  void Store(const TStringList& items);
  std::string key_;
};

}  // namespace vod

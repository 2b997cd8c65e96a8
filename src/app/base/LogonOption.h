#pragma once

#include <string>

#include "app/base/Object.h"
#include "app/base/TextUtils.h"

namespace vod {

class TIniFile;
class TRegistry;

// Reversible scrambling of stored passwords: DES in ECB mode under a fixed key, written as
// lower-case hexadecimal. A password whose characters all lie in U+0000 to U+00FF is scrambled one
// byte per character (the form every stored file has); any other password is scrambled over its
// UTF-8 bytes and marked with the prefix "utf8:". Raises "Error: the last char is NULL char." when
// the password ends in U+0000.
std::string ScramblePassword(const std::string& password);
// Reads both forms. Raises "Error: not a Hex String" for a character that is not a hexadecimal
// digit.
std::string UnscramblePassword(const std::string& scrambled);

// Settings that a logon option adds beyond its first fields are stored only when they differ
// from their defaults, so that saved logons and session files without them keep their keys and
// order: these write the value, or remove it when it is the default.
void WriteUnlessDefault(TRegistry& registry, const char* name, const std::string& value,
                        const std::string& def);
void WriteUnlessDefault(TRegistry& registry, const char* name, int value, int def);
void WriteUnlessDefault(TIniFile& ini, const std::string& section, const char* name,
                        const std::string& value, const std::string& def);
void WriteUnlessDefault(TIniFile& ini, const std::string& section, const char* name, int value,
                        int def);
// A time-out parameter in whole seconds; raises EConvertError unless it is a number of at least 1.
int TimeoutSeconds(const std::string& text);
// A port number given as text: a whole number from 1 to 65535, else EConvertError
// "Invalid <what> \"<text>\": a port is a whole number from 1 to 65535".
int PortNumberOf(const std::string& text, const std::string& what);
// The same check for a port already read as a number.
int CheckedPortNumber(int port, const std::string& what);

// Connection parameters of one database and how they are stored: in the per-user store (one
// sub-key per saved logon), in a section of a session file, and as command-line parameters.
// This base stores the password part; the source and target options add their own fields.
class TLogonOption : public TObject {
 public:
  std::string Password;
  bool SavePassword = false;
  bool PasswordEncrypted = false;
  std::string ErrorMessage;
  std::string UseUnicode = "True";

  virtual std::string GetRegistryKey() const = 0;
  virtual bool Validate() = 0;
  // Base values: "Save Password", "PasswordEncrypted", "Password".
  virtual void LoadFromRegistry(const std::string& logonName);
  virtual void SaveToRegistry(const std::string& logonName);
  // Base keys: "SavePassword", "PasswordEncrypted", "Password".
  virtual void LoadFromIniFile(const std::string& fileName, const std::string& section);
  virtual void SaveToIniFile(const std::string& fileName, const std::string& section);
  virtual std::string GetDBTypeName() const = 0;
  virtual void LoadFromParams(const TStringList& params) = 0;
  virtual std::string GetCmdLineParams() const = 0;
  virtual std::string GetDescription() const { return ""; }

  // GetRegistryKey + "\" + EncodeKeyName(name).
  std::string GetLogonKey(const std::string& logonName) const;
  static std::string EncodeKeyName(const std::string& name);
  static std::string DecodeKeyName(const std::string& name);
  // Sub-key names of GetRegistryKey (without "LastTime"), decoded.
  TStringList ListSavedLogons() const;
  // The value "Last" + role + "Server" under GetRegistryKey.
  std::string ReadLastLogonName(const std::string& role) const;
  void WriteLastLogonName(const std::string& name, const std::string& role) const;

 protected:
  // Hooks for the derived options: read or write their own values on the already open key or
  // document, after the base values.
  virtual void LoadRegistryValues(TRegistry& registry);
  virtual void SaveRegistryValues(TRegistry& registry);
  virtual void LoadIniValues(const TIniFile& ini, const std::string& section);
  virtual void SaveIniValues(TIniFile& ini, const std::string& section);
};

}  // namespace vod

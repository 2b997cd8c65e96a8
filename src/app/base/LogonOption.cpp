/*
 * Checks port and time-out texts and stores the password part of a logon option. On every save the
 * password goes through ScramblePassword, and on load it goes through UnscramblePassword when the
 * stored PasswordEncrypted flag is set. The registry and session-file paths each handle the base
 * values first and then call a virtual hook, so a derived option adds its own values on the same
 * open key or document. The WriteUnlessDefault overloads and the number checks serve those derived
 * options.
 */
#include "app/base/LogonOption.h"

#include <algorithm>
#include <string_view>

#include "app/base/Crypto.h"
#include "app/base/Exception.h"
#include "app/base/IniFile.h"
#include "app/base/Registry.h"
#include "app/base/Utf8.h"

namespace vod {

// The text is trimmed and parsed as a 64-bit number, with -1 when it is not a number. So "abc",
// "0", "-5" and "70000" all fall outside 1..65535 and raise, quoting the untrimmed text, while "
// 8080 " gives 8080.
int PortNumberOf(const std::string& text, const std::string& what) {
  const std::int64_t value = StrToInt64Def(Trim(text), -1);
  if (value < 1 || value > 65535)
    throw EConvertError("Invalid " + what + " \"" + text +
                        "\": a port is a whole number from 1 to 65535");
  return static_cast<int>(value);
}

int CheckedPortNumber(int port, const std::string& what) {
  // Goes through the text check so both paths raise the same message; port 0 gives "Invalid <what>
  // \"0\": ...".
  return PortNumberOf(std::to_string(port), what);
}
namespace {

// The DES key: the first 8 upper-case hex digits of the MD5 of the UTF-16LE key text "80697",
// of which only the first 5 bytes are hashed.
const std::string& ScrambleKey() {
  // Built once, on first use, by a function-local static; every later call returns the same
  // 8-character text.
  static const std::string key = [] {
    const std::string text = "80697";
    std::string utf16;
    for (char c : text) {
      utf16 += c;
      utf16 += '\0';
    }
    return HexText(crypto::Md5(utf16.substr(0, text.size())), true).substr(0, 8);
  }();
  return key;
}

}  // namespace

// Marks the stored form of a password with characters beyond U+00FF: the same scrambling over
// its UTF-8 bytes. Older readers take it for a broken text and say so instead of guessing.
constexpr std::string_view kUtf8Marker = "utf8:";

std::string ScramblePassword(const std::string& password) {
  // An empty password stays empty, and loading skips unscrambling for an empty stored value.
  if (password.empty()) return "";
  const std::u32string chars = utf8::ToU32(password);
  // Padding adds zero bytes that UnscramblePassword strips again, so a trailing U+0000 could not
  // come back; it is refused before any padding.
  if (chars.back() == U'\0') throw Exception("Error: the last char is NULL char.");
  const bool oneByte =
      std::all_of(chars.begin(), chars.end(), [](char32_t c) { return c <= 0xFF; });
  std::string bytes;
  // One byte per code point: "é" (U+00E9, two UTF-8 bytes) becomes the single byte 0xE9. A
  // password with "€" takes the UTF-8 path with its three bytes instead.
  if (oneByte) {
    bytes.reserve(chars.size());
    for (char32_t c : chars) bytes += static_cast<char>(c);
  } else {
    bytes = password;
  }
  // Pads with zero bytes to whole 8-byte DES blocks: 5 bytes become 8, 8 stay 8, and 9 become 16,
  // which gives 16, 16 and 32 hex digits.
  bytes.resize((bytes.size() + 7) / 8 * 8, '\0');
  const std::string hex = HexText(crypto::DesEcbEncrypt(ScrambleKey(), bytes), false);
  // The marker appears only on the UTF-8 form; it tells UnscramblePassword to return the bytes as
  // they are instead of widening them from Latin-1.
  return oneByte ? hex : std::string(kUtf8Marker) + hex;
}

std::string UnscramblePassword(const std::string& scrambled) {
  // A text shorter than the marker compares unequal, so it is read as the unmarked form.
  const bool marked = scrambled.compare(0, kUtf8Marker.size(), kUtf8Marker) == 0;
  const std::string_view hex = std::string_view(scrambled).substr(marked ? kUtf8Marker.size() : 0);
  // Every character is checked before any decoding, so a bad character anywhere raises instead of
  // giving part of a password.
  for (char c : hex)
    if (HexDigitValue(c) < 0) throw Exception("Error: not a Hex String");
  std::string bytes;
  // The i + 1 bound drops a lone last digit.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(HexDigitValue(hex[i]) * 16 + HexDigitValue(hex[i + 1]));
  // Keeps only whole 8-byte blocks, so 20 bytes become 16 before decryption.
  bytes.resize(bytes.size() - bytes.size() % 8);
  std::string plain = crypto::DesEcbDecrypt(ScrambleKey(), bytes);
  while (!plain.empty() && plain.back() == '\0') plain.pop_back();
  // The unmarked form held one byte per character, so each byte becomes a code point up to U+00FF,
  // re-encoded as UTF-8.
  if (!marked) return utf8::FromLatin1(plain);
  if (!utf8::IsValid(plain)) throw Exception("Error: the stored password is not valid UTF-8");
  return plain;
}

void WriteUnlessDefault(TRegistry& registry, const char* name, const std::string& value,
                        const std::string& def) {
  // Exact comparison; the default is removed rather than stored, so a later read finds nothing and
  // falls back to the same default.
  if (value == def)
    registry.DeleteValue(name);
  else
    registry.WriteString(name, value);
}

void WriteUnlessDefault(TRegistry& registry, const char* name, int value, int def) {
  if (value == def)
    registry.DeleteValue(name);
  else
    registry.WriteInteger(name, value);
}

void WriteUnlessDefault(TIniFile& ini, const std::string& section, const char* name,
                        const std::string& value, const std::string& def) {
  if (value == def)
    ini.DeleteKey(section, name);
  else
    ini.WriteString(section, name, value);
}

void WriteUnlessDefault(TIniFile& ini, const std::string& section, const char* name, int value,
                        int def) {
  if (value == def)
    ini.DeleteKey(section, name);
  else
    ini.WriteInteger(section, name, value);
}

// Zero and negative values are refused: "0" raises, while "30" gives 30.
int TimeoutSeconds(const std::string& text) {
  const int value = StrToInt(text);
  if (value < 1) throw EConvertError("'" + text + "' is not a valid time-out in seconds");
  return value;
}

std::string TLogonOption::GetLogonKey(const std::string& logonName) const {
  return GetRegistryKey() + "\\" + EncodeKeyName(logonName);
}

// Backslash separates key levels in the store, so a name holding one would become a sub-key; "a\b"
// is stored as "a//b".
std::string TLogonOption::EncodeKeyName(const std::string& name) {
  return ReplaceAll(name, "\\", "//");
}

// Maps both "//" and "_$slash$_" back to a backslash.
std::string TLogonOption::DecodeKeyName(const std::string& name) {
  return ReplaceAll(ReplaceAll(name, "//", "\\"), "_$slash$_", "\\");
}

TStringList TLogonOption::ListSavedLogons() const {
  TRegistry registry;
  TStringList logons;
  // Without the key there are no saved logons; the key is not created.
  if (!registry.OpenKey(GetRegistryKey(), false)) return logons;
  for (const std::string& name : registry.GetKeyNames())
    if (name != "LastTime") logons.push_back(DecodeKeyName(name));
  return logons;
}

std::string TLogonOption::ReadLastLogonName(const std::string& role) const {
  TRegistry registry;
  if (!registry.OpenKey(GetRegistryKey(), false)) return "";
  const std::string name = "Last" + role + "Server";
  // With role "Source" this reads "LastSourceServer"; a missing key or value gives "".
  return registry.ValueExists(name) ? registry.ReadString(name) : "";
}

void TLogonOption::WriteLastLogonName(const std::string& name, const std::string& role) const {
  TRegistry registry;
  // Creates the key when it is missing, so the first write succeeds.
  registry.OpenKey(GetRegistryKey(), true);
  registry.WriteString("Last" + role + "Server", name);
}

void TLogonOption::LoadFromRegistry(const std::string& logonName) {
  TRegistry registry;
  // Opening with creation means loading an unknown name creates its empty key. Every value then
  // falls back: both flags false and the password empty.
  registry.OpenKey(GetLogonKey(logonName), true);
  SavePassword = registry.ValueExists("Save Password") && registry.ReadBool("Save Password");
  PasswordEncrypted =
      registry.ValueExists("PasswordEncrypted") && registry.ReadBool("PasswordEncrypted");
  Password = registry.ValueExists("Password") ? registry.ReadString("Password") : "";
  // A password stored without the flag is taken as plain text.
  if (PasswordEncrypted && !Password.empty()) Password = UnscramblePassword(Password);
  LoadRegistryValues(registry);
}

void TLogonOption::SaveToRegistry(const std::string& logonName) {
  TRegistry registry;
  registry.OpenKey(GetLogonKey(logonName), true);
  registry.WriteBool("Save Password", SavePassword);
  // Always true, since the stored password is either scrambled or empty.
  registry.WriteBool("PasswordEncrypted", true);
  registry.WriteString("Password",
                       SavePassword && !Password.empty() ? ScramblePassword(Password) : "");
  SaveRegistryValues(registry);
}

void TLogonOption::LoadFromIniFile(const std::string& fileName, const std::string& section) {
  auto ini = OpenIniFile(ExpandFileName(fileName));
  SavePassword = ini->ReadBool(section, "SavePassword", false);
  PasswordEncrypted = ini->ReadBool(section, "PasswordEncrypted", false);
  Password = ini->ReadString(section, "Password", "");
  if (PasswordEncrypted && !Password.empty()) Password = UnscramblePassword(Password);
  LoadIniValues(*ini, section);
}

void TLogonOption::SaveToIniFile(const std::string& fileName, const std::string& section) {
  auto ini = OpenIniFile(ExpandFileName(fileName));
  ini->WriteBool(section, "SavePassword", SavePassword);
  ini->WriteBool(section, "PasswordEncrypted", true);
  // Unlike the registry path, the session file stores a non-empty password whatever SavePassword
  // says.
  ini->WriteString(section, "Password", Password.empty() ? "" : ScramblePassword(Password));
  SaveIniValues(*ini, section);
  // The section holds a password: the file is readable by its owner only.
  if (!Password.empty()) ini->RestrictToOwner();
  ini->UpdateFile();
}

// Empty hooks, so a derived option with nothing more to store need not override them.
void TLogonOption::LoadRegistryValues(TRegistry& /*registry*/) {}
void TLogonOption::SaveRegistryValues(TRegistry& /*registry*/) {}
void TLogonOption::LoadIniValues(const TIniFile& /*ini*/, const std::string& /*section*/) {}
void TLogonOption::SaveIniValues(TIniFile& /*ini*/, const std::string& /*section*/) {}

}  // namespace vod

/*
 * Checks password scrambling and the storage of logon settings in session files and in the
 * registry store. ScramblePassword and UnscramblePassword are checked against fixed vectors, by
 * output length and by round trip, including the marked form used for text beyond one byte per
 * character. A minimal TLogonOption subclass supplies a registry key and a single Host value, so
 * the base class saves and loads its own password fields around it. The settings tests write
 * through SaveToIniFile or SaveToRegistry and read back through fresh objects.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/base/Exception.h"
#include "app/base/IniFile.h"
#include "app/base/LogonOption.h"
#include "app/base/Registry.h"
#include "support/TestEnv.h"

namespace vod {
namespace {

// Vectors made independently with the openssl command line: DES-ECB under the key "C0725085"
// (the first 8 hex digits of the MD5 of the bytes 38 00 30 00 36), zero padding.
TEST(PasswordScrambleTest, MatchesIndependentVectors) {
  struct Case {
    std::string plain, scrambled;
  };
  // Output is lower-case hex text; the empty password scrambles to the empty text.
  const Case cases[] = {
      {"secret", "336e7c5e4875d1b3"},
      {"password", "2f9cfc2823ff1c91"},
      {"Pässwörd9", "ca0d59cb69261bf85180071482b7f950"},
      {"123456789", "1fb17cbbe8474308b41ec6e28c1a609c"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScramblePassword(c.plain), c.scrambled) << c.plain;
    EXPECT_EQ(UnscramblePassword(c.scrambled), c.plain) << c.scrambled;
  }
  // Decoding accepts upper-case hex and drops a final unpaired digit.
  EXPECT_EQ(UnscramblePassword("337F481C942B488A"), "secret");   // either case
  EXPECT_EQ(UnscramblePassword("339eee265edb8c1bb"), "secret");  // odd trailing digit ignored
}

TEST(PasswordScrambleTest, LengthsAndCharacterRange) {
  // Each started block of 8 bytes gives 16 hex digits: 1 to 8 characters give 16, and 9 to 16 give
  // 32.
  EXPECT_EQ(ScramblePassword("a").size(), 16u);
  EXPECT_EQ(ScramblePassword("abcdefgh").size(), 16u);
  EXPECT_EQ(ScramblePassword("abcdefghi").size(), 32u);
  EXPECT_EQ(ScramblePassword("abcdefghijklmnop").size(), 32u);
  std::string all;
  // Every byte value from 1 upward is covered. Values from 128 are replaced by 'z' so the text
  // stays ASCII, and NUL is left out because a trailing NUL is refused.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c < 128 ? c : 'z');
  EXPECT_EQ(UnscramblePassword(ScramblePassword(all)), all);
}

// A password with characters beyond U+00FF is stored over its UTF-8 bytes behind a marker; one
// whose characters all fit a byte keeps the stored form every existing file has.
TEST(PasswordScrambleTest, PasswordsBeyondLatin1RoundTrip) {
  struct Case {
    std::string plain, scrambled;
  };
  // Made with the openssl command line over the UTF-8 bytes (DES-ECB, key "C0725085").
  const Case cases[] = {
      {"\u043f\u0430\u0440\u043e\u043b\u044c", "utf8:ac085fe30d0556147c708f21bba58963"},
      {"\u0141x", "utf8:aed5fae50688ef55"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScramblePassword(c.plain), c.scrambled) << c.plain;
    EXPECT_EQ(UnscramblePassword(c.scrambled), c.plain) << c.scrambled;
  }
  for (const std::string plain :
       {"\u65e5\u672c\u8a9e", "a\u20acb", "emoji \U0001F600 1234567", "\u00e9t\u00e9 \u0101"}) {
    const std::string stored = ScramblePassword(plain);
    // Each of these has a character above U+00FF, so the stored form starts with the marker.
    EXPECT_EQ(stored.rfind("utf8:", 0), 0u) << plain;
    EXPECT_EQ(UnscramblePassword(stored), plain);
  }
  // Only characters up to U+00FF: the old form, readable by older versions.
  EXPECT_EQ(ScramblePassword("P\u00e4ssw\u00f6rd9"), "ca0d59cb69261bf85180071482b7f950");
  try {
    // The hex after the marker is checked just as in the unmarked form.
    UnscramblePassword("utf8:zz");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Error: not a Hex String");
  }
  // Bytes that are not UTF-8 behind the marker are refused, not guessed at.
  try {
    // The two characters fit a byte each, so they scramble in the old form over the bytes FF and
    // FE. Putting the marker in front claims those bytes are UTF-8, which they are not.
    UnscramblePassword("utf8:" + ScramblePassword("\u00ff\u00fe"));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Error: the stored password is not valid UTF-8");
  }
}

TEST(PasswordScrambleTest, Errors) {
  try {
    UnscramblePassword("12zz");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Error: not a Hex String");
  }
  try {
    // A password whose last byte is NUL is refused with its own message rather than scrambled.
    ScramblePassword(std::string("ab\0", 3));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Error: the last char is NULL char.");
  }
}

// Concrete logon option that adds one Host setting and gives fixed answers for the abstract
// members, so the checks exercise only the base class's own saving and loading.
class TTestLogonOption : public TLogonOption {
 public:
  std::string Host;
  std::string GetRegistryKey() const override { return "Software\\Quendrix\\TestList"; }
  bool Validate() override { return true; }
  std::string GetDBTypeName() const override { return "Test"; }
  void LoadFromParams(const TStringList&) override {}
  std::string GetCmdLineParams() const override { return ""; }

 protected:
  void LoadRegistryValues(TRegistry& registry) override {
    // The registry side leaves Host empty when the value is missing, while the INI side below
    // falls back to "localhost".
    Host = registry.ValueExists("Host") ? registry.ReadString("Host") : "";
  }
  void SaveRegistryValues(TRegistry& registry) override { registry.WriteString("Host", Host); }
  void LoadIniValues(const TIniFile& ini, const std::string& section) override {
    Host = ini.ReadString(section, "Host", "localhost");
  }
  void SaveIniValues(TIniFile& ini, const std::string& section) override {
    ini.WriteString(section, "Host", Host);
  }
};

class LogonOptionTest : public test::TempDirTest {};

TEST_F(LogonOptionTest, SessionSectionScramblesThePasswordAndIsOwnerOnly) {
  const std::string file = Path("s.uld");
  WriteFile(file, "[Convert]\r\nConvertType=TableToMongoCollection\r\n");
  TTestLogonOption option;
  option.Password = "secret";
  // SavePassword is still written, as 0, beside the scrambled password.
  option.SavePassword = false;  // the session section stores it anyway
  option.Host = "db.example";
  option.SaveToIniFile(file, "TargetDB");
  // The new section is appended after the existing one. The base class writes SavePassword,
  // PasswordEncrypted and Password before the subclass adds Host.
  EXPECT_EQ(ReadFile(file),
            "[Convert]\r\nConvertType=TableToMongoCollection\r\n[TargetDB]\r\nSavePassword=0\r\n"
            "PasswordEncrypted=1\r\nPassword=336e7c5e4875d1b3\r\nHost=db.example\r\n");
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // The session file holds a scrambled password and ends up readable and writable by its owner
  // only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  TTestLogonOption loaded;
  loaded.LoadFromIniFile(file, "TargetDB");
  EXPECT_EQ(loaded.Password, "secret");
  // Loading unscrambles the password and marks it as encrypted.
  EXPECT_TRUE(loaded.PasswordEncrypted);
  EXPECT_EQ(loaded.Host, "db.example");
}

TEST_F(LogonOptionTest, PasswordsBeyondLatin1SurviveBothStores) {
  const std::string password = "\u043f\u0430\u0440\u043e\u043b\u044c-42";
  TTestLogonOption option;
  option.Password = password;
  option.SavePassword = true;
  option.Host = "h";
  option.SaveToIniFile(Path("s.uld"), "TargetDB");
  option.SaveToRegistry("cyrillic");
  TIniFile ini(Path("s.uld"));
  // In the file the password is stored in the marked UTF-8 form.
  EXPECT_EQ(ini.ReadString("TargetDB", "Password", "").rfind("utf8:", 0), 0u);
  TTestLogonOption fromFile, fromStore;
  fromFile.LoadFromIniFile(Path("s.uld"), "TargetDB");
  fromStore.LoadFromRegistry("cyrillic");
  EXPECT_EQ(fromFile.Password, password);
  EXPECT_EQ(fromStore.Password, password);
}

TEST_F(LogonOptionTest, RegistryKeepsThePasswordOnlyWhenAskedTo) {
  TTestLogonOption option;
  option.Password = "secret";
  option.Host = "h";
  option.SaveToRegistry("u@h\\inst:1");
  TTestLogonOption loaded;
  loaded.LoadFromRegistry("u@h\\inst:1");
  // SavePassword is left at its default here; the password does not come back from the registry,
  // but Host does.
  EXPECT_EQ(loaded.Password, "");
  EXPECT_EQ(loaded.Host, "h");

  option.SavePassword = true;
  option.SaveToRegistry("u@h\\inst:1");
  loaded.LoadFromRegistry("u@h\\inst:1");
  EXPECT_EQ(loaded.Password, "secret");

  // A backslash in the logon name is stored as "//" and listed back as a backslash.
  TRegistry registry;
  // The key on disk has the backslash replaced by "//", so the logon name does not split into a
  // sub-key.
  EXPECT_TRUE(registry.KeyExists("Software\\Quendrix\\TestList\\u@h//inst:1"));
  option.WriteLastLogonName("u@h\\inst:1", "");
  EXPECT_EQ(option.ListSavedLogons(), TStringList{"u@h\\inst:1"});
  // ListSavedLogons and ReadLastLogonName turn the stored key names back into the original logon
  // name.
  EXPECT_EQ(option.ReadLastLogonName(""), "u@h\\inst:1");
}

TEST(LogonKeyNameTest, EncodeAndDecode) {
  EXPECT_EQ(TLogonOption::EncodeKeyName("a\\b"), "a//b");
  EXPECT_EQ(TLogonOption::DecodeKeyName("a//b"), "a\\b");
  // Decoding also accepts the "_$slash$_" spelling of a backslash.
  EXPECT_EQ(TLogonOption::DecodeKeyName("a_$slash$_b"), "a\\b");
}

}  // namespace
}  // namespace vod

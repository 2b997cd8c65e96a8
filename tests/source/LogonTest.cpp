/*
 * Tests for TPostgresDBLogonOption and TDBLogon. The option tests check that it round-trips
 * through the registry and session ini sections, that command-line parameters are read and written
 * back, that ports are checked before connecting, and that required fields are validated. The
 * DBLogonTest cases log on to a live PostgreSQL server, configured by the VOD_TEST_PG_* variables,
 * from a section, from parameters and from a saved logon. They also cover TLS modes and the client
 * encoding. Several tests compare stored key names in their exact order, so reordering the writers
 * breaks them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "app/base/IniFile.h"
#include "app/base/Log.h"
#include "app/base/Registry.h"
#include "source/DBLogon.h"
#include "source/PostgresDBLogonOption.h"
#include "source/SourceRegistration.h"
#include "source/UniConnection.h"
#include "support/PgTestSupport.h"

namespace vod::test {
namespace {

class LogonOptionTest : public TempDirTest {
 protected:
  // Every field is set away from its default so that a round trip exposes any field that gets
  // lost. The password holds both quote characters to check escaping on save and load.
  TPostgresDBLogonOption Full() {
    TPostgresDBLogonOption option;
    option.Username = "alice";
    option.Password = "pa'ss\"word";
    option.SavePassword = true;
    option.Server = "db.example";
    option.Port = "6543";
    option.Database = "sales";
    option.UseUnicode = "True";
    option.UseSSH = true;
    option.SSHOption.SSHHost = "gate";
    option.SSHOption.SSHPort = 2222;
    option.SSHOption.SSHUserName = "tunnel";
    option.SSHOption.SSHSavePassword = true;
    option.SSHOption.SSHPassword = "ssh secret";
    return option;
  }
  // SavePassword and SSHSavePassword are not compared. The tests check what they do through the
  // stored keys instead.
  static void ExpectSame(const TPostgresDBLogonOption& a, const TPostgresDBLogonOption& b) {
    EXPECT_EQ(a.Username, b.Username);
    EXPECT_EQ(a.Password, b.Password);
    EXPECT_EQ(a.Server, b.Server);
    EXPECT_EQ(a.Port, b.Port);
    EXPECT_EQ(a.Database, b.Database);
    EXPECT_EQ(a.UseUnicode, b.UseUnicode);
    EXPECT_EQ(a.UseSSH, b.UseSSH);
    EXPECT_EQ(a.SSHOption.SSHHost, b.SSHOption.SSHHost);
    EXPECT_EQ(a.SSHOption.SSHPort, b.SSHOption.SSHPort);
    EXPECT_EQ(a.SSHOption.SSHUserName, b.SSHOption.SSHUserName);
    EXPECT_EQ(a.SSHOption.SSHPassword, b.SSHOption.SSHPassword);
    EXPECT_EQ(a.SSLMode, b.SSLMode);
    EXPECT_EQ(a.SSLCAFile, b.SSLCAFile);
    EXPECT_EQ(a.ReadTimeout, b.ReadTimeout);
  }
};

TEST_F(LogonOptionTest, RegistryRoundTripWithEncodedKeyName) {
  TPostgresDBLogonOption saved = Full();
  saved.SaveToRegistry("alice@db\\one");
  // GetRegistryKey names the parent key that holds all saved logons, not the key of this logon.
  EXPECT_EQ(saved.GetRegistryKey(), "Software\\Quendrix\\PostgresList");
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("Software\\Quendrix\\PostgresList\\alice@db//one", false));
  // Value names in write order. The registry spells "Save Password" with a space, while the ini
  // section writes "SavePassword". SSH values sit between UseSSH and Server only when UseSSH is
  // set.
  EXPECT_EQ(
      registry.GetValueNames(),
      (TStringList{"Save Password", "PasswordEncrypted", "Password", "UseUnicode", "UseSSH",
                   "SSHHost", "SSHPort", "SSHUserName", "SSHSavePassword", "SSHPasswordEncrypted",
                   "SSHPassword", "Server", "Port", "Username", "Database"}));
  // Both passwords are stored in another form, marked by the *Encrypted values, so the stored text
  // never equals the entered one.
  EXPECT_NE(registry.ReadString("Password"), saved.Password);
  EXPECT_NE(registry.ReadString("SSHPassword"), saved.SSHOption.SSHPassword);
  // Port is text in the option but is written as an integer value.
  EXPECT_EQ(registry.ReadInteger("Port"), 6543);

  TPostgresDBLogonOption loaded;
  EXPECT_EQ(loaded.ListSavedLogons(), TStringList{"alice@db\\one"});
  // Loading by the decoded name finds the encoded key.
  loaded.LoadFromRegistry("alice@db\\one");
  ExpectSame(loaded, saved);

  // Without SavePassword nothing secret is stored; without UseSSH no SSH values.
  TPostgresDBLogonOption plain = Full();
  // With SavePassword off, the Password value is still written, but empty. With UseSSH off, no SSH
  // value is written at all.
  plain.SavePassword = false;
  plain.UseSSH = false;
  plain.SaveToRegistry("plain");
  ASSERT_TRUE(registry.OpenKey("Software\\Quendrix\\PostgresList\\plain", false));
  EXPECT_EQ(registry.ReadString("Password"), "");
  EXPECT_FALSE(registry.ValueExists("SSHHost"));
}

// The TLS settings and the read time-out are stored only when they differ from their defaults:
// saved logons and session files without them keep their values, and read as "prefer" and 300.
TEST_F(LogonOptionTest, TlsAndReadTimeoutAreStoredWhenSet) {
  TPostgresDBLogonOption saved = Full();
  saved.SSLMode = "verify-full";
  saved.SSLCAFile = "/etc/ssl/db-ca.pem";
  saved.ReadTimeout = 45;
  // The same option is written both to an ini section and to the registry, so both formats are
  // checked against one source.
  saved.SaveToIniFile(Path("tls.uld"), "SourceDB");
  saved.SaveToRegistry("tls");
  TIniFile ini(Path("tls.uld"));
  const TStringList keys = ini.ReadSection("SourceDB");
  // The three new keys come last, after Database, in this order.
  EXPECT_EQ(TStringList(keys.end() - 4, keys.end()),
            (TStringList{"Database", "SSLMode", "SSLCAFile", "ReadTimeout"}));
  TPostgresDBLogonOption fromFile, fromStore;
  fromFile.LoadFromIniFile(Path("tls.uld"), "SourceDB");
  fromStore.LoadFromRegistry("tls");
  ExpectSame(fromFile, saved);
  ExpectSame(fromStore, saved);

  // Back to the defaults: the keys go away again.
  saved.SSLMode = "prefer";
  // An empty CA file, "prefer" and 300 are the defaults. Saving them removes keys written by the
  // earlier save instead of leaving stale values.
  saved.SSLCAFile.clear();
  saved.ReadTimeout = 300;
  saved.SaveToIniFile(Path("tls.uld"), "SourceDB");
  saved.SaveToRegistry("tls");
  TIniFile again(Path("tls.uld"));
  for (const char* key : {"SSLMode", "SSLCAFile", "ReadTimeout"})
    EXPECT_FALSE(again.ValueExists("SourceDB", key)) << key;
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("Software\\Quendrix\\PostgresList\\tls", false));
  EXPECT_FALSE(registry.ValueExists("SSLMode"));

  // A section of an older file: libpq's "prefer" and 300 seconds; a mode in capitals is read.
  WriteFile(Path("old.uld"), "[SourceDB]\r\nServer=h\r\nReadTimeout=0\r\n");
  // The file holds ReadTimeout=0, and reading gives 300, so a zero in a file counts as unset. On
  // the command line, 0 is refused instead (see CommandLineParameters).
  TPostgresDBLogonOption old;
  old.LoadFromIniFile(Path("old.uld"), "SourceDB");
  EXPECT_EQ(old.SSLMode, "prefer");
  EXPECT_EQ(old.SSLCAFile, "");
  EXPECT_EQ(old.ReadTimeout, 300);
  // " Verify-CA " is trimmed and lowercased to "verify-ca".
  WriteFile(Path("caps.uld"), "[SourceDB]\r\nSSLMode= Verify-CA \r\n");
  old.LoadFromIniFile(Path("caps.uld"), "SourceDB");
  EXPECT_EQ(old.SSLMode, "verify-ca");

  // The connection takes them over.
  TUniConnection connection;
  // ApplyToConnection copies the TLS mode, CA file and read time-out into the connection fields
  // checked below.
  fromFile.ApplyToConnection(connection);
  EXPECT_EQ(connection.SSLMode, "verify-full");
  EXPECT_EQ(connection.SSLCAFile, "/etc/ssl/db-ca.pem");
  EXPECT_EQ(connection.ReadTimeout, 45);
}

TEST_F(LogonOptionTest, PortTextThatIsNoPortIsRefusedBeforeConnecting) {
  // An empty port is the default; anything else must be a port, never silently another one.
  const struct {
    const char* text;
    // 0 marks a text that ApplyToConnection must refuse with EConvertError.
    int port;  // 0: refused
  } cases[] = {{"", 5432},   {" 5433 ", 5433}, {"65535", 65535}, {"abc", 0},
               {"99999", 0}, {"0", 0},         {"-1", 0},        {"5432x", 0}};
  // " 5433 " is trimmed and accepted, and 65535 is the top of the range. 99999, 0 and -1 fall
  // outside 1 to 65535. "5432x" is refused rather than read as 5432.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TPostgresDBLogonOption option = Full();
    option.Port = c.text;
    TUniConnection connection;
    if (c.port == 0) {
      try {
        option.ApplyToConnection(connection);
        ADD_FAILURE() << "accepted";
      } catch (const EConvertError& e) {
        // The message quotes the text as given, surrounding spaces included, followed by the
        // allowed range.
        EXPECT_EQ(e.Message(), std::string("Invalid PostgreSQL port \"") + c.text +
                                   "\": a port is a whole number from 1 to 65535");
      }
    } else {
      option.ApplyToConnection(connection);
      EXPECT_EQ(connection.Port, c.port);
    }
  }
  TPostgresDBLogonOption option = Full();
  option.Port = "abc";
  // Saving to the registry refuses a bad port as well, so no unusable logon is stored.
  EXPECT_THROW(option.SaveToRegistry("bad port"), EConvertError);
}

TEST_F(LogonOptionTest, SessionSectionKeysAndOwnerOnlyFile) {
  const std::string file = Path("s.uld");
  TPostgresDBLogonOption saved = Full();
  // Unlike the registry, the ini section writes "SavePassword" without a space and adds DBType
  // after UseSSH.
  saved.SaveToIniFile(file, "SourceDB");
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadSection("SourceDB"),
            (TStringList{"SavePassword", "PasswordEncrypted", "Password", "UseUnicode", "UseSSH",
                         "DBType", "SSHHost", "SSHPort", "SSHUserName", "SSHSavePassword",
                         "SSHPasswordEncrypted", "SSHPassword", "Server", "Port", "Username",
                         "Database"}));
  EXPECT_EQ(ini.ReadString("SourceDB", "DBType", ""), "PostgreSQL");
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // The session file holds the passwords, and SaveToIniFile leaves it readable and writable by its
  // owner only (mode 0600).
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  TPostgresDBLogonOption loaded;
  loaded.LoadFromIniFile(file, "SourceDB");
  ExpectSame(loaded, saved);

  // A section without the tunnel has no SSH keys, and reading it leaves the SSH option as it is.
  TPostgresDBLogonOption direct = Full();
  // With the tunnel off, no SSH key is written. UseUnicode "False" is stored as "0".
  direct.UseSSH = false;
  direct.UseUnicode = "False";
  direct.SaveToIniFile(Path("d.uld"), "SourceDB");
  TIniFile directIni(Path("d.uld"));
  EXPECT_FALSE(directIni.ValueExists("SourceDB", "SSHHost"));
  EXPECT_EQ(directIni.ReadString("SourceDB", "UseUnicode", ""), "0");
  // kept starts from Full() with SSH settings in place. Loading the section turns UseSSH off but
  // keeps the SSH host, since the section has no SSH keys to read.
  TPostgresDBLogonOption kept = Full();
  kept.LoadFromIniFile(Path("d.uld"), "SourceDB");
  EXPECT_FALSE(kept.UseSSH);
  EXPECT_EQ(kept.SSHOption.SSHHost, "gate");
  EXPECT_EQ(kept.UseUnicode, "False");

  // Defaults of an empty section.
  TPostgresDBLogonOption empty;
  // The file does not exist, so every value falls back to its default. The port comes back as the
  // text "5432".
  empty.LoadFromIniFile(Path("none.uld"), "SourceDB");
  EXPECT_EQ(empty.Port, "5432");
  EXPECT_EQ(empty.UseUnicode, "False");
  EXPECT_EQ(empty.Password, "");
}

TEST_F(LogonOptionTest, CommandLineParameters) {
  TPostgresDBLogonOption option;
  option.UseSSH = true;
  // "session=" is not a logon parameter and is skipped. Values are trimmed, so " bob " becomes
  // "bob". The prefixed "postgres_username" wins over "username" even though it comes first.
  // "TRUE" is lowercased.
  option.LoadFromParams({"session=x.uld", "postgres_username= bob ", "username=ignored",
                         "password=pw", "postgres_server=srv", "postgres_database=db", "port=7000",
                         "postgres_unicode=TRUE"});
  EXPECT_EQ(option.Username, "bob");
  EXPECT_EQ(option.Password, "pw");
  EXPECT_EQ(option.Server, "srv");
  EXPECT_EQ(option.Database, "db");
  EXPECT_EQ(option.Port, "7000");
  EXPECT_EQ(option.UseUnicode, "true");
  // Parameters carry no SSH switch, so UseSSH keeps its earlier value.
  EXPECT_TRUE(option.UseSSH);
  // Each basic field is written as a quoted, prefixed parameter with a leading space. The TLS and
  // time-out parameters are left out here because they still hold their defaults.
  EXPECT_EQ(option.GetCmdLineParams(),
            " postgres_username=\"bob\" postgres_password=\"pw\" postgres_server=\"srv\" "
            "postgres_database=\"db\" postgres_port=\"7000\" postgres_unicode=\"true\"");
  // UseSSH true is shown as -1.
  EXPECT_EQ(option.GetDescription(), "DBType: PostgreSQL, UseSSH: -1, UseUnicode: true");

  // A second load resets the fields it is not given. Username, password, database, port and
  // unicode come back empty, and the port stays "" rather than "5432".
  option.LoadFromParams({"postgres_server=srv", "postgres_sslmode= VERIFY-FULL ",
                         "postgres_ssl_ca_file=/tmp/ca.pem", "postgres_read_timeout=20"});
  EXPECT_EQ(option.SSLMode, "verify-full");
  EXPECT_EQ(option.SSLCAFile, "/tmp/ca.pem");
  EXPECT_EQ(option.ReadTimeout, 20);
  // Now that SSL mode, CA file and time-out differ from their defaults, they follow the basic
  // fields.
  EXPECT_EQ(option.GetCmdLineParams(),
            " postgres_username=\"\" postgres_password=\"\" postgres_server=\"srv\" "
            "postgres_database=\"\" postgres_port=\"\" postgres_unicode=\"\" "
            "postgres_sslmode=\"verify-full\" postgres_ssl_ca_file=\"/tmp/ca.pem\" "
            "postgres_read_timeout=\"20\"");
  struct Bad {
    std::string param, message;
  };
  // The SSL mode must be one of the six listed. A time-out of 0 is refused here, unlike in an ini
  // file, and non-numeric text gets the integer conversion message.
  const Bad bad[] = {
      {"postgres_sslmode=verify",
       "'verify' is not a valid SSL mode (disable, allow, prefer, require, verify-ca or "
       "verify-full)"},
      {"postgres_read_timeout=0", "'0' is not a valid time-out in seconds"},
      {"postgres_read_timeout=soon", "'soon' is not a valid integer value"},
  };
  for (const Bad& b : bad) {
    TPostgresDBLogonOption refused;
    try {
      refused.LoadFromParams({"postgres_server=srv", b.param});
      ADD_FAILURE() << b.param;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), b.message);
    }
  }
}

TEST_F(LogonOptionTest, ValidateAndLogonNames) {
  struct Case {
    std::string user, password, server, port, message;
  };
  const std::vector<Case> cases = {
      {"", "", "", "", "Please enter Username."},
      {"u", "", "", "", "Please enter Password."},
      {"u", "p", "", "", "Please enter Server (hostname or ip)."},
      {"u", "p", "s", "", "Please enter Port."},
      {"u", "p", "s", "1", ""},
  };
  for (const Case& c : cases) {
    TPostgresDBLogonOption option;
    option.Username = c.user;
    option.Password = c.password;
    option.Server = c.server;
    option.Port = c.port;
    // Validate checks Username, Password, Server and Port in that order and stops at the first
    // empty one. ErrorMessage stays empty when all four are set, and any non-empty port such as
    // "1" passes.
    EXPECT_EQ(option.Validate(), c.message.empty());
    EXPECT_EQ(option.ErrorMessage, c.message);
  }
  // MakeLogonName writes "user@" only for a non-empty user, ":port" only for a non-zero port and
  // ":database" only for a non-empty database. With neither user nor port, "h" and "db" give
  // "h:db".
  EXPECT_EQ(MakeLogonName("u", "h", 5432, "db"), "u@h:5432:db");
  EXPECT_EQ(MakeLogonName("u", "h", 5432, ""), "u@h:5432");
  EXPECT_EQ(MakeLogonName("", "h", 0, "db"), "h:db");
  EXPECT_EQ(MakeLogonName("", "", 0, ""), "");
}

class DBLogonTest : public PgTest {
 protected:
  void SetUp() override {
    PgTest::SetUp();
    // The source classes are registered after the base setup and before any test builds a TDBLogon
    // by the name "Postgres".
    RegisterSourceClasses();
  }
  // Connection details come from the environment via RequireEnv, and the database from
  // PgTestDatabase.
  TPostgresDBLogonOption ServerOption() {
    TPostgresDBLogonOption option;
    option.Username = RequireEnv("VOD_TEST_PG_USER");
    option.Password = RequireEnv("VOD_TEST_PG_PASSWORD");
    option.Server = RequireEnv("VOD_TEST_PG_HOST");
    option.Port = RequireEnv("VOD_TEST_PG_PORT");
    option.Database = PgTestDatabase();
    option.UseUnicode = "True";
    return option;
  }
};

TEST_F(DBLogonTest, LogonFromSessionSection) {
  ServerOption().SaveToIniFile(Path("s.uld"), "SourceDB");
  TDBLogon logon("Postgres");
  // The logon name built after a section logon has the form user@host:port:database.
  EXPECT_TRUE(logon.LogonBySection(Path("s.uld"), "SourceDB"));
  EXPECT_EQ(logon.GetLogonName(), RequireEnv("VOD_TEST_PG_USER") + "@" +
                                      RequireEnv("VOD_TEST_PG_HOST") + ":" +
                                      RequireEnv("VOD_TEST_PG_PORT") + ":" + PgTestDatabase());
  EXPECT_EQ(logon.Connection().ExecuteScalar("select current_database()").value_or(""),
            PgTestDatabase());

  TPostgresDBLogonOption wrong = ServerOption();
  wrong.Password = "wrong";
  wrong.SaveToIniFile(Path("w.uld"), "SourceDB");
  TDBLogon failing("Postgres");
  try {
    failing.LogonBySection(Path("w.uld"), "SourceDB");
    FAIL() << "logged on with a wrong password";
  } catch (const Exception& error) {
    // A failed section logon throws with the prefix "Can not via ini login database <name>. ",
    // followed by the server's own message.
    const std::string prefix = "Can not via ini login database " + PgTestDatabase() + ". ";
    EXPECT_EQ(error.Message().rfind(prefix, 0), 0u) << error.Message();
    EXPECT_NE(error.Message().find("password authentication failed"), std::string::npos);
  }
}

TEST_F(DBLogonTest, LogonFromParametersAndEnsureConnected) {
  const TPostgresDBLogonOption option = ServerOption();
  TDBLogon logon("Postgres");
  // Unprefixed names such as "username" and prefixed ones such as "postgres_password" can be mixed
  // in one call.
  EXPECT_TRUE(logon.LogonByParams(
      {"username=" + option.Username, "postgres_password=" + option.Password,
       "server=" + option.Server, "port=" + option.Port, "database=" + option.Database}));
  // A connection the server ended is opened again.
  const std::string pid = logon.Connection().ExecuteScalar("select pg_backend_pid()").value();
  // Ending the backend from the test's own connection leaves the logon with a dead connection.
  // EnsureConnected must notice this and open a new one, which has a different backend pid.
  db->Execute("select pg_terminate_backend($1::int)", {pid});
  EXPECT_TRUE(logon.EnsureConnected());
  EXPECT_NE(logon.Connection().ExecuteScalar("select pg_backend_pid()").value(), pid);

  TDBLogon failing("Postgres");
  try {
    failing.LogonByParams({"username=" + option.Username, "password=x", "server=" + option.Server,
                           "port=" + option.Port, "database=nodb"});
    FAIL() << "logged on with a wrong password";
  } catch (const Exception& error) {
    // Parameter logons use the "via cmd" prefix and name the requested database, here nodb.
    EXPECT_EQ(error.Message().rfind("Can not via cmd login database nodb. ", 0), 0u)
        << error.Message();
  }
}

TEST_F(DBLogonTest, LogonFromSavedLogonRemembersIt) {
  TPostgresDBLogonOption option = ServerOption();
  // SavePassword is set so that the password is stored, and the reread below can compare it.
  option.SavePassword = true;
  option.SaveToRegistry("saved one");
  TDBLogon logon("Postgres");
  EXPECT_TRUE(logon.LogonBySaved("saved one"));
  EXPECT_TRUE(logon.Connection().Connected());
  // The connect step stores the logon under its logon name and as the last logon.
  const std::string name = logon.GetLogonName();
  // Connecting writes the logon under its logon name and records it as the last logon, which may
  // differ from "saved one".
  EXPECT_EQ(logon.GetLogonOption().ReadLastLogonName(""), name);
  TPostgresDBLogonOption reread;
  reread.LoadFromRegistry(name);
  EXPECT_EQ(reread.Password, option.Password);
}

// What the session's TLS settings do against the test server, whose certificate a throw-away
// authority signed: verify-full with that authority gets through, a wrong authority does not.
TEST_F(DBLogonTest, TlsModesAgainstTheTestServer) {
  const std::string ca = RequireEnv("VOD_TEST_PG_SSL_CA");
  // Another throw-away authority, which never signed the server's certificate.
  const std::string wrongCa = Path("wrong-ca.pem");
  // Makes a one-day, self-signed EC authority in the temp directory. The test stops if the openssl
  // command fails.
  ASSERT_EQ(std::system(("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
                         "-nodes -days 1 -subj /CN=wrong -keyout " +
                         Path("wrong.key") + " -out " + wrongCa + " >/dev/null 2>&1")
                            .c_str()),
            0)
      << "the openssl command makes the test's certificate";
  struct Case {
    std::string server, mode, caFile;
    std::string ssl;    // "t" or "f" when it connects
    std::string error;  // part of the error otherwise
  };
  const Case cases[] = {
      {"localhost", "verify-full", ca, "t", ""},
      {"127.0.0.1", "verify-full", ca, "t", ""},
      {"127.0.0.1", "verify-ca", ca, "t", ""},
      {"127.0.0.1", "require", "", "t", ""},
      {"127.0.0.1", "prefer", "", "t", ""},
      {"127.0.0.1", "disable", "", "f", ""},
      {"localhost", "verify-full", wrongCa, "", "certificate verify failed"},
      {"127.0.0.1", "verify-ca", wrongCa, "", "certificate verify failed"},
      {"localhost", "verify-full", Path("missing.pem"), "", "missing.pem"},
      {"localhost", "full", ca, "", "'full' is not a valid SSL mode"},
  };
  for (const Case& c : cases) {
    TPostgresDBLogonOption option = ServerOption();
    option.Server = c.server;
    option.SSLMode = c.mode;
    option.SSLCAFile = c.caFile;
    option.SaveToIniFile(Path("tls.uld"), "SourceDB");
    TDBLogon logon("Postgres");
    const std::string what = c.server + " " + c.mode + " " + c.caFile;
    try {
      // A logon that throws skips the remaining checks and lands in the catch below, where the
      // case must expect an error.
      ASSERT_TRUE(logon.LogonBySection(Path("tls.uld"), "SourceDB")) << what;
      EXPECT_TRUE(c.error.empty()) << what;
      // pg_stat_ssl reports "t" or "f" for the backend serving this connection.
      EXPECT_EQ(logon.Connection()
                    .ExecuteScalar("select ssl from pg_stat_ssl where pid = pg_backend_pid()")
                    .value_or(""),
                c.ssl)
          << what;
    } catch (const Exception& error) {
      // Every failure, whether from a certificate, a missing file or a bad mode, carries the
      // section-logon prefix, and its text contains the expected part.
      EXPECT_FALSE(c.error.empty()) << what << ": " << error.Message();
      const std::string prefix = "Can not via ini login database " + PgTestDatabase() + ". ";
      EXPECT_EQ(error.Message().rfind(prefix, 0), 0u) << error.Message();
      EXPECT_NE(error.Message().find(c.error), std::string::npos) << error.Message();
    }
  }

  // The same from command-line parameters.
  const TPostgresDBLogonOption option = ServerOption();
  TDBLogon logon("Postgres");
  // verify-full against "localhost" with the right authority also works when the TLS settings come
  // from parameters.
  EXPECT_TRUE(
      logon.LogonByParams({"username=" + option.Username, "password=" + option.Password,
                           "server=localhost", "port=" + option.Port, "database=" + option.Database,
                           "postgres_sslmode=verify-full", "postgres_ssl_ca_file=" + ca}));
  EXPECT_EQ(logon.Connection()
                .ExecuteScalar("select ssl from pg_stat_ssl where pid = pg_backend_pid()")
                .value_or(""),
            "t");
}

// The program's text is UTF-8: the server is asked for UTF-8 whatever "UseUnicode" says, also
// when the environment names another client encoding and when the database is not UTF-8.
TEST_F(DBLogonTest, TextTravelsAsUtf8WhateverUseUnicodeSays) {
  // The in-memory appender collects the logon's log lines so they can be searched afterwards.
  TMemoryLogAppender memory(0);
  GlobalLogger().AddAppender(&memory);
  const char* saved = std::getenv("PGCLIENTENCODING");
  // A client encoding other than UTF-8 is set in the environment, so any effect of
  // PGCLIENTENCODING on the connection would show.
  setenv("PGCLIENTENCODING", "WIN1252", 1);
  TPostgresDBLogonOption option = ServerOption();
  option.UseUnicode = "False";
  option.SaveToIniFile(Path("s.uld"), "SourceDB");
  TDBLogon logon("Postgres");
  const bool connected = logon.LogonBySection(Path("s.uld"), "SourceDB");
  // The environment and the logger are restored right after the logon and before any ASSERT, so a
  // failed check cannot leave them changed for later tests.
  if (saved)
    setenv("PGCLIENTENCODING", saved, 1);
  else
    unsetenv("PGCLIENTENCODING");
  GlobalLogger().RemoveAppender(&memory);
  ASSERT_TRUE(connected);
  const std::string log = memory.Text();
  EXPECT_NE(log.find("server encoding UTF8."), std::string::npos) << log;
  EXPECT_NE(log.find("client encoding UTF8."), std::string::npos) << log;
  // The log shows UTF8 for both encodings and no "set client_encoding" line, so the encoding is
  // not changed by a statement after connecting.
  EXPECT_EQ(log.find("set client_encoding"), std::string::npos) << log;
  EXPECT_EQ(logon.Connection().ExecuteScalar("show client_encoding").value_or(""), "UTF8");

  // A LATIN1 database: its text arrives converted, with "UseUnicode" off, on, or not in the file.
  db->Execute("drop database if exists vod_latin1");
  // A database with another encoding has to be created from template0.
  db->Execute(
      "create database vod_latin1 template template0 encoding 'LATIN1' lc_collate 'C' "
      "lc_ctype 'C'");
  {
    // This connection is opened directly on the LATIN1 database and closes at the end of the
    // block. The literals are sent as UTF-8 and stored converted.
    TUniConnection latin1;
    ApplyTestServer(latin1);
    latin1.Database = "vod_latin1";
    latin1.Open();
    latin1.Execute("create table t (name text)");
    latin1.Execute("insert into t values ('caf\u00e9'), ('\u00d8rsted \u00bd')");
  }
  // The section is written by hand, so the third variant can leave UseUnicode out entirely.
  const std::string section = "[SourceDB]\r\nUsername=" + option.Username +
                              "\r\nPassword=" + option.Password + "\r\nServer=" + option.Server +
                              "\r\nPort=" + option.Port + "\r\nDatabase=vod_latin1\r\n";
  for (const std::string unicode : {"UseUnicode=0\r\n", "UseUnicode=1\r\n", ""}) {
    WriteFile(Path("latin1.uld"), section + unicode);
    TDBLogon reader("Postgres");
    ASSERT_TRUE(reader.LogonBySection(Path("latin1.uld"), "SourceDB"));
    // With C collation, 'c' (0x63) sorts before 'Ø' (0xD8 in LATIN1), so "café" comes first.
    TPgResult rows = reader.Connection().Execute("select name from t order by name");
    ASSERT_EQ(rows.RowCount(), 2);
    EXPECT_EQ(rows.Value(0, 0), "caf\u00e9") << unicode;
    EXPECT_EQ(rows.Value(1, 0), "\u00d8rsted \u00bd") << unicode;
    // Each reader disconnects, so the database has no open sessions when it is dropped below.
    reader.Disconnect();
  }
  db->Execute("drop database vod_latin1");

  // A database whose name holds a quote is looked up safely.
  db->Execute(
      "create database \"it's\" template template0 encoding 'SQL_ASCII' lc_collate 'C' "
      "lc_ctype 'C'");
  // The name holds a single quote, so any lookup that quotes it wrongly would fail. SQL_ASCII is
  // kept as the server encoding without a "set client_encoding" line, as checked below.
  option.Database = "it's";
  option.UseUnicode = "True";
  option.SaveToIniFile(Path("q.uld"), "SourceDB");
  TMemoryLogAppender second(0);
  GlobalLogger().AddAppender(&second);
  TDBLogon quoted("Postgres");
  const bool quotedConnected = quoted.LogonBySection(Path("q.uld"), "SourceDB");
  GlobalLogger().RemoveAppender(&second);
  // The connection is closed and the database dropped before the asserts, so a failed check does
  // not leave it behind.
  quoted.Disconnect();
  db->Execute("drop database \"it's\"");
  ASSERT_TRUE(quotedConnected);
  EXPECT_NE(second.Text().find("server encoding SQL_ASCII."), std::string::npos) << second.Text();
  EXPECT_EQ(second.Text().find("set client_encoding"), std::string::npos);
}

}  // namespace
}  // namespace vod::test

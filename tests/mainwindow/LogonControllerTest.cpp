/*
 * Drives the PostgreSQL source and MongoDB target logon controllers against live servers named by
 * environment variables. The forms belong to the fixture's main form controller and use inline
 * runners, so Connect finishes before it returns and its state can be checked right away. Every
 * dialog goes to the scripted dialogs, and Texts(kind) returns what each kind showed. The tests
 * cover the logon saved and shown again, a wrong password, TLS settings, a blank server, database
 * lists, Mongo connection strings, and an SSH tunnel whose host key must be confirmed.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "FrontEndTestSupport.h"
#include "mongo/MongoLogon.h"
#include "mongo/MongoLogonOption.h"
#include "mongo/MongoObjectFactory.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "source/PostgresDBLogonOption.h"
#include "source/UniConnection.h"
#include "source/ssh/SSHConnection.h"
#include "support/IndependentClients.h"
#include "support/PgTestSupport.h"

namespace vod::test {
namespace {

class LogonControllerTest : public FrontEndTest {
 protected:
  // These are the main form's own logon forms, so connecting through them changes the application
  // factories' connections.
  TPostgresLogonController& Pg() { return controller->SourceLogon(); }
  TMongoLogonController& Mongo() { return controller->TargetLogon(); }
};

TEST_F(LogonControllerTest, SourceLogonIsSavedAndShownAgainWithOrWithoutItsPassword) {
  // Init on a fresh registry shows no saved logons and the default server.
  Pg().Init();
  EXPECT_TRUE(Pg().SavedLogons().empty());
  EXPECT_EQ(Pg().Fields.Server, "localhost");
  EXPECT_EQ(Pg().Status().Text, "Not Connected.");

  // Both passes save under the same logon name, so the saved list holds a single entry after the
  // second pass.
  for (const bool savePassword : {false, true}) {
    SCOPED_TRACE(savePassword ? "save password" : "no password saved");
    Pg().Fields = PgFields(PgTestDatabase());
    Pg().Fields.SavePassword = savePassword;
    ASSERT_TRUE(Pg().Connect());
    ASSERT_TRUE(Pg().Connected()) << dialogs.Describe();
    EXPECT_EQ(Pg().Status().Text, "Connected.");
    EXPECT_EQ(Pg().Status().Color, TStatusColor::Green);
    // The logon name is user@host:port:database, for example "u@h:5432:db".
    const std::string name = RequireEnv("VOD_TEST_PG_USER") + "@" + RequireEnv("VOD_TEST_PG_HOST") +
                             ":" + RequireEnv("VOD_TEST_PG_PORT") + ":" + PgTestDatabase();
    EXPECT_EQ(Pg().LogonName(), name);
    EXPECT_EQ(Pg().SelectedLogon(), name);
    // The source side reads its last logon under an empty key, while the target side uses "Dest".
    EXPECT_EQ(TPostgresDBLogonOption().ReadLastLogonName(""), name);
    EXPECT_TRUE(app->DBObjectFactory->GetConnection().Connected());

    // A new form shows the saved logon, with the password only when it was saved.
    TInlineJobRunner runner;
    // A second controller over the same TDBLogon reads the saved options back as a newly opened
    // form would.
    TPostgresLogonController again(app->DBObjectFactory->GetLogon(), runner, dialogs);
    again.Init();
    EXPECT_EQ(again.SavedLogons(), TStringList{name});
    EXPECT_EQ(again.SelectedLogon(), name);
    EXPECT_EQ(again.Fields.Server, RequireEnv("VOD_TEST_PG_HOST"));
    EXPECT_EQ(again.Fields.Port, std::atoi(RequireEnv("VOD_TEST_PG_PORT").c_str()));
    EXPECT_EQ(again.Fields.Database, PgTestDatabase());
    EXPECT_EQ(again.Fields.SavePassword, savePassword);
    // The password returns only in the pass where it was saved, and it is empty in the other.
    EXPECT_EQ(again.Fields.Password, savePassword ? RequireEnv("VOD_TEST_PG_PASSWORD") : "");
  }
  EXPECT_TRUE(dialogs.Calls.empty()) << dialogs.Describe();
}

TEST_F(LogonControllerTest, WrongPasswordShowsTheServersMessageAndSavesNothing) {
  Pg().Fields = PgFields(PgTestDatabase());
  Pg().Fields.Password = "not-the-password";
  Mongo().Fields = MongoFields(UniqueName("vod_mw"), true);
  Mongo().Fields.Password = "not-the-password";
  // Both forms are checked through the base class, and the dialogs are cleared per form so that
  // each failure shows exactly one error.
  for (TLogonFormController* form :
       {static_cast<TLogonFormController*>(&Pg()), static_cast<TLogonFormController*>(&Mongo())}) {
    dialogs.Clear();
    ASSERT_TRUE(form->Connect());
    EXPECT_FALSE(form->Connected());
    EXPECT_EQ(form->Status().Text, "Cannot Connect.");
    EXPECT_EQ(form->Status().Color, TStatusColor::Red);
    ASSERT_EQ(dialogs.Texts("error").size(), 1u) << dialogs.Describe();
    EXPECT_TRUE(form->LogonName().empty());
  }
  // A failed logon stores nothing on either side, and the source connection stays closed.
  EXPECT_TRUE(TPostgresDBLogonOption().ListSavedLogons().empty());
  EXPECT_TRUE(TMongoLogonOption().ListSavedLogons().empty());
  EXPECT_FALSE(app->DBObjectFactory->GetConnection().Connected());
}

TEST_F(LogonControllerTest, TheServersPasswordMessageReachesTheUser) {
  Pg().Fields = PgFields(PgTestDatabase());
  Pg().Fields.Password = "not-the-password";
  ASSERT_TRUE(Pg().Connect());
  ASSERT_EQ(dialogs.Texts("error").size(), 1u);
  // The server's own wording appears in the error text shown to the user.
  EXPECT_NE(dialogs.Texts("error")[0].find("password authentication failed"), std::string::npos)
      << dialogs.Texts("error")[0];
}

TEST_F(LogonControllerTest, TlsSettingsDecideTheConnectionAndAreSavedWithTheLogon) {
  const std::string ca = RequireEnv("VOD_TEST_PG_SSL_CA");
  struct Case {
    const char* mode;
    std::string caFile;
    bool connects;
    const char* ssl;  // what the server says of the session's TLS
  };
  // verify-full with the CA connects over TLS, disable connects without TLS, and verify-ca with a
  // CA path that does not exist fails with an error naming that path.
  const Case cases[] = {
      {"verify-full", ca, true, "true"},
      {"disable", "", true, "false"},
      {"verify-ca", ca + ".missing", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    dialogs.Clear();
    Pg().Fields = PgFields(PgTestDatabase());
    Pg().Fields.SSLMode = c.mode;
    Pg().Fields.SSLCAFile = c.caFile;
    ASSERT_TRUE(Pg().Connect());
    ASSERT_EQ(Pg().Connected(), c.connects) << dialogs.Describe();
    if (!c.connects) {
      ASSERT_EQ(dialogs.Texts("error").size(), 1u) << dialogs.Describe();
      EXPECT_NE(dialogs.Texts("error")[0].find(".missing"), std::string::npos)
          << dialogs.Texts("error")[0];
      // The remaining checks need a live connection.
      continue;
    }
    // pg_stat_ssl.ssl is a boolean, so ::text turns it into "true" or "false", matching the case's
    // ssl field.
    EXPECT_EQ(app->DBObjectFactory->GetConnection().ExecuteScalar(
                  "select ssl::text from pg_stat_ssl where pid = pg_backend_pid()"),
              std::optional<std::string>(c.ssl));
    // The saved logon brings the settings back.
    TInlineJobRunner runner;
    TPostgresLogonController again(app->DBObjectFactory->GetLogon(), runner, dialogs);
    again.Init();
    EXPECT_EQ(again.Fields.SSLMode, c.mode);
    EXPECT_EQ(again.Fields.SSLCAFile, c.caFile);
  }
}

TEST_F(LogonControllerTest, AnEmptyServerBoxIsAskedForBeforeAnyConnection) {
  for (TLogonFormController* form :
       {static_cast<TLogonFormController*>(&Pg()), static_cast<TLogonFormController*>(&Mongo())}) {
    dialogs.Clear();
    // Both boxes are blanked on every pass. For the source form a server of spaces only counts as
    // empty.
    Pg().Fields.Server = "  ";
    Mongo().Fields.Server = "";
    EXPECT_FALSE(form->Connect());
    EXPECT_FALSE(form->ListDatabases({}));
    // Connect and ListDatabases each show one message and are refused, so two identical messages
    // appear and the form never leaves NotConnected.
    EXPECT_EQ(dialogs.Texts("message"),
              (std::vector<std::string>{"Please input Server.", "Please input Server."}));
    EXPECT_EQ(form->State(), TLogonState::NotConnected);
  }
}

TEST_F(LogonControllerTest, DatabaseListUsesAConnectionOfItsOwn) {
  // A user without a database of its own name is listed through the maintenance database.
  const std::string role = UniqueName("vod_nodb");
  // The new role has no database of its own name, so listing for it must go through another
  // database.
  Psql("postgres", "CREATE ROLE " + role + " LOGIN PASSWORD 'Vod-role-1'");
  struct Case {
    std::string user, password;
  } cases[] = {{RequireEnv("VOD_TEST_PG_USER"), RequireEnv("VOD_TEST_PG_PASSWORD")},
               {role, "Vod-role-1"}};
  Pg().Fields = PgFields(PgTestDatabase());
  ASSERT_TRUE(Pg().Connect());
  ASSERT_TRUE(Pg().Connected());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    // A separate form over the same logon, on the inline source runner, so the list arrives before
    // ListDatabases returns.
    TPostgresLogonController form(app->DBObjectFactory->GetLogon(), sourceRunner, dialogs);
    // The typed database does not exist, yet listing still succeeds for both users.
    form.Fields = PgFields("what the user typed");
    form.Fields.Username = c.user;
    form.Fields.Password = c.password;
    EXPECT_TRUE(form.DatabaseListStale("what the user typed"));
    TStringList names;
    ASSERT_TRUE(form.ListDatabases([&](const TStringList& list) { names = list; }));
    EXPECT_NE(std::find(names.begin(), names.end(), PgTestDatabase()), names.end())
        << dialogs.Describe();
    EXPECT_NE(std::find(names.begin(), names.end(), "postgres"), names.end());
    // The list includes the test database and "postgres" but not template0.
    EXPECT_EQ(std::find(names.begin(), names.end(), "template0"), names.end());
    // The list is stale until it has been fetched for the typed name, then stale again for any
    // other text.
    EXPECT_FALSE(form.DatabaseListStale("what the user typed"));
    EXPECT_TRUE(form.DatabaseListStale("something else"));
  }
  // The logon's own connection is still open and usable.
  EXPECT_TRUE(app->DBObjectFactory->GetConnection().Connected());
  // Listing did not replace the logon's connection, which is still on the test database.
  EXPECT_EQ(app->DBObjectFactory->GetConnection().ExecuteScalar("select current_database()"),
            PgTestDatabase());
  Psql("postgres", "DROP ROLE " + role);
}

TEST_F(LogonControllerTest, TargetLogonWithAndWithoutAuthenticationIsSavedAsTheLastOne) {
  Mongo().Init();
  EXPECT_EQ(Mongo().Fields.Server, "localhost");
  // Each pass uses a fresh database, and the last successful logon is the one recorded under
  // "Dest".
  for (const bool auth : {true, false}) {
    SCOPED_TRACE(auth ? "authentication" : "no authentication");
    const std::string database = UniqueName("vod_mw");
    Mongo().Fields = MongoFields(database, auth);
    Mongo().Fields.SavePassword = true;
    ASSERT_TRUE(Mongo().Connect());
    ASSERT_TRUE(Mongo().Connected()) << dialogs.Describe();
    const std::string port =
        RequireEnv(auth ? "VOD_TEST_MONGO_PORT" : "VOD_TEST_MONGO_NOAUTH_PORT");
    // Without authentication the name starts with "@", for example "@host:port:db".
    const std::string name = (auth ? RequireEnv("VOD_TEST_MONGO_USER") : "") + "@" +
                             RequireEnv("VOD_TEST_MONGO_HOST") + ":" + port + ":" + database;
    EXPECT_EQ(Mongo().LogonName(), name);
    EXPECT_EQ(TMongoLogonOption().ReadLastLogonName("Dest"), name);

    TInlineJobRunner runner;
    TMongoLogonController again(app->MongoObjectFactory->GetLogon(), runner, dialogs);
    again.Init();
    EXPECT_EQ(again.SelectedLogon(), name);
    EXPECT_EQ(again.Fields.Database, database);
    // Only the authenticated logon brings back the "admin" auth database and a password. The other
    // has none to restore, although SavePassword was set.
    EXPECT_EQ(again.Fields.AuthDatabase, auth ? "admin" : "");
    EXPECT_EQ(again.Fields.Password, auth ? RequireEnv("VOD_TEST_MONGO_PASSWORD") : "");
  }
  EXPECT_TRUE(dialogs.Calls.empty()) << dialogs.Describe();
}

TEST_F(LogonControllerTest, ConnectionStringFillsTheTargetFields) {
  struct Case {
    std::string uri;
    std::string server;
    int port;
    std::string database, user, password, authDatabase;
    bool tls;
    std::string caFile;
  } cases[] = {
      {"mongodb://db.example", "db.example", 27017, "test", "", "", "admin", false, ""},
      {"mongodb://ann:p%40ss@h1:27018,h2/shop?authSource=users&tls=true&tlsCAFile=/etc/ca.pem",
       "h1:27018,h2", 27018, "shop", "ann", "p@ss", "users", true, "/etc/ca.pem"},
      {"mongodb://bob:x@localhost/sales", "localhost", 27017, "sales", "bob", "x", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    // The fields are reset for each case so that no value carries over from the previous string.
    Mongo().Fields = {};
    Mongo().Fields.SavePassword = true;
    ASSERT_TRUE(Mongo().ApplyConnectionString(c.uri)) << dialogs.Describe();
    EXPECT_EQ(Mongo().Fields.Server, c.server);
    EXPECT_EQ(Mongo().Fields.Port, c.port);
    EXPECT_EQ(Mongo().Fields.Database, c.database);
    EXPECT_EQ(Mongo().Fields.Username, c.user);
    EXPECT_EQ(Mongo().Fields.Password, c.password);
    EXPECT_EQ(Mongo().Fields.AuthDatabase, c.authDatabase);
    EXPECT_EQ(Mongo().Fields.UseTLS, c.tls);
    EXPECT_EQ(Mongo().Fields.TLSCAFile, c.caFile);
    // Applying a string leaves SavePassword as it was.
    EXPECT_TRUE(Mongo().Fields.SavePassword);
  }
  const TMongoLogonFields before = Mongo().Fields;
  EXPECT_FALSE(Mongo().ApplyConnectionString("http://db.example"));
  ASSERT_EQ(dialogs.Texts("error").size(), 1u);
  // rfind with start position 0 is a prefix test: the error text must begin with this phrase.
  EXPECT_EQ(dialogs.Texts("error")[0].rfind("Invalid MongoDB connection string", 0), 0u)
      << dialogs.Texts("error")[0];
  // A rejected string leaves the fields as they were.
  EXPECT_EQ(Mongo().Fields.Server, before.Server);
}

TEST_F(LogonControllerTest, TargetDatabaseListComesFromTheServer) {
  const std::string database = UniqueName("vod_mw");
  // The database is created outside the application, so it can appear only if the list comes from
  // the server.
  PyMongo(database, "db.things.insert_one({'a': 1})");
  Mongo().Fields = MongoFields("typed", true);
  TStringList names;
  ASSERT_TRUE(Mongo().ListDatabases([&](const TStringList& list) { names = list; }));
  EXPECT_NE(std::find(names.begin(), names.end(), database), names.end()) << dialogs.Describe();
  // Listing databases does not connect the form itself.
  EXPECT_FALSE(Mongo().Connected());
  DropMongoDatabase(database);
}

// The tunnel: an unknown host key is asked about on the owner's side; Cancel refuses the
// connection, OK stores the key so that it is not asked again.
class TunnelControllerTest : public LogonControllerTest {
 protected:
  void SetUp() override {
    LogonControllerTest::SetUp();
    // SSH_AUTH_SOCK is removed so no SSH agent is reachable during the test, leaving the password
    // in TunnelFields as the only credential. TearDown puts it back only if it had been set.
    if (const char* sock = std::getenv("SSH_AUTH_SOCK")) savedAgent_ = sock;
    unsetenv("SSH_AUTH_SOCK");
  }
  void TearDown() override {
    if (!savedAgent_.empty()) setenv("SSH_AUTH_SOCK", savedAgent_.c_str(), 1);
    LogonControllerTest::TearDown();
  }
  TPostgresLogonFields TunnelFields() {
    TPostgresLogonFields fields = PgFields(PgTestDatabase());
    // The database is reached at the SSH server's own address.
    fields.Server = "database.behind.the.gateway";
    fields.UseSSH = true;
    fields.SSHHost = RequireEnv("VOD_TEST_SSH_HOST");
    fields.SSHPort = std::atoi(RequireEnv("VOD_TEST_SSH_PORT").c_str());
    fields.SSHUserName = RequireEnv("VOD_TEST_SSH_USER");
    fields.SSHPassword = RequireEnv("VOD_TEST_SSH_PASSWORD");
    return fields;
  }
  std::string savedAgent_;
};

TEST_F(TunnelControllerTest, HostKeyQuestionDecidesAndTheKeyIsRemembered) {
  Pg().Fields = TunnelFields();
  // The first scripted answer refuses the host key.
  dialogs.Answers = {false};
  ASSERT_TRUE(Pg().Connect());
  EXPECT_FALSE(Pg().Connected());
  ASSERT_EQ(dialogs.Texts("confirm").size(), 1u) << dialogs.Describe();
  EXPECT_EQ(dialogs.Texts("confirm")[0].rfind(
                "The authenticity of server can not be verified.\r\nFingerprint for the key "
                "received from server: SHA256:",
                0),
            0u)
      << dialogs.Texts("confirm")[0];
  ASSERT_EQ(dialogs.Texts("error").size(), 1u);
  EXPECT_NE(dialogs.Texts("error")[0].find("host key was not accepted"), std::string::npos)
      << dialogs.Texts("error")[0];

  // The refused key was not stored, so the next Connect asks once more, and this time the answer
  // accepts it.
  dialogs.Clear();
  dialogs.Answers = {true};
  ASSERT_TRUE(Pg().Connect());
  ASSERT_TRUE(Pg().Connected()) << dialogs.Describe();
  EXPECT_EQ(dialogs.Texts("confirm").size(), 1u);
  TDBLogon& logon = app->DBObjectFactory->GetLogon();
  EXPECT_TRUE(logon.SSHConnection().Connected());
  // Through the tunnel the database connection goes to the local loopback address, not to the
  // server name in the fields.
  EXPECT_EQ(logon.Connection().Server, "127.0.0.1");
  EXPECT_EQ(logon.Connection().ExecuteScalar("select current_database()"), PgTestDatabase());

  // Known now: neither a second logon nor the database list asks again.
  dialogs.Clear();
  ASSERT_TRUE(Pg().Connect());
  EXPECT_TRUE(Pg().Connected());
  TStringList names;
  ASSERT_TRUE(Pg().ListDatabases([&](const TStringList& list) { names = list; }));
  EXPECT_NE(std::find(names.begin(), names.end(), PgTestDatabase()), names.end())
      << dialogs.Describe();
  EXPECT_TRUE(dialogs.Calls.empty()) << dialogs.Describe();
  EXPECT_TRUE(logon.SSHConnection().Connected());

  // A logon without the tunnel closes the tunnel of the earlier one.
  Pg().Fields = PgFields(PgTestDatabase());
  ASSERT_TRUE(Pg().Connect());
  EXPECT_TRUE(Pg().Connected());
  EXPECT_FALSE(logon.SSHConnection().Connected());
}

}  // namespace
}  // namespace vod::test

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "app/base/IniFile.h"
#include "app/base/Registry.h"
#include "app/base/RttiUtil.h"
#include "mongo/MongoConnection.h"
#include "mongo/MongoConvertObjectFactory.h"
#include "mongo/MongoLogonOption.h"
#include "mongo/MongoRegistration.h"
#include "mongo/MongoUri.h"
#include "support/TestEnv.h"

namespace vod {
namespace {

class MongoLogonOptionTest : public test::TempDirTest {};

TEST_F(MongoLogonOptionTest, SessionSectionKeysAndDefaults) {
  const std::string file = Path("a.uld");
  WriteFile(file, "[TargetDB]\r\nUsername=u\r\n");
  TMongoLogonOption option;
  option.LoadFromIniFile(file, "TargetDB");
  EXPECT_EQ(option.Host, "localhost");
  EXPECT_EQ(option.Port, 27017);
  EXPECT_EQ(option.Database, "test");
  EXPECT_EQ(option.Username, "u");
  EXPECT_EQ(option.ConnectTimeout, 10);
  EXPECT_EQ(option.ReadTimeout, 300);

  option.Password = "secret";
  option.Host = "h";
  option.SaveToIniFile(file, "TargetDB");
  // The specified keys in their order; nothing else while the extras keep their defaults.
  EXPECT_EQ(TIniFile(file).ReadSection("TargetDB"),
            (TStringList{"Username", "SavePassword", "PasswordEncrypted", "Password", "DBType",
                         "Host", "Port", "Database"}));
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);  // the file holds a password

  option.AuthDatabase = "admin";
  option.UseTLS = true;
  option.TLSCAFile = "/ca.pem";
  option.ReadTimeout = 30;
  option.SaveToIniFile(file, "TargetDB");
  TIniFile ini(file);
  EXPECT_EQ(
      ini.ReadSection("TargetDB"),
      (TStringList{"Username", "SavePassword", "PasswordEncrypted", "Password", "DBType", "Host",
                   "Port", "Database", "AuthDatabase", "UseTLS", "TLSCAFile", "ReadTimeout"}));
  TMongoLogonOption loaded;
  loaded.LoadFromIniFile(file, "TargetDB");
  EXPECT_EQ(loaded.Password, "secret");
  EXPECT_EQ(loaded.AuthDatabase, "admin");
  EXPECT_TRUE(loaded.UseTLS);
  EXPECT_EQ(loaded.TLSCAFile, "/ca.pem");
  EXPECT_EQ(loaded.ReadTimeout, 30);

  // Back to the defaults: the extra keys go away again.
  loaded.AuthDatabase.clear();
  loaded.UseTLS = false;
  loaded.TLSCAFile.clear();
  loaded.ReadTimeout = 300;
  loaded.SaveToIniFile(file, "TargetDB");
  EXPECT_FALSE(TIniFile(file).ValueExists("TargetDB", "AuthDatabase"));
  EXPECT_FALSE(TIniFile(file).ValueExists("TargetDB", "UseTLS"));
}

TEST_F(MongoLogonOptionTest, RegistryListAndLogonName) {
  TMongoLogonOption option;
  option.Host = "h\\x";
  option.Port = 27017;
  option.Database = "d";
  option.Username = "u";
  option.Password = "pw";
  option.SavePassword = true;
  option.AuthDatabase = "admin";
  TMongoConnection connection;
  option.ApplyToConnection(connection);
  const std::string name = TMongoLogonOption::GetLogonName(connection);
  EXPECT_EQ(name, "u@h\\x:27017:d");
  option.SaveToRegistry(name);
  option.WriteLastLogonName(name, "Dest");
  EXPECT_EQ(option.ListSavedLogons(), (TStringList{name}));
  EXPECT_EQ(option.ReadLastLogonName("Dest"), name);
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("Software\\Quendrix\\MongoList\\u@h//x:27017:d", false));
  EXPECT_EQ(registry.GetValueNames(),
            (TStringList{"Save Password", "PasswordEncrypted", "Password", "Host", "Port",
                         "Database", "Username", "AuthDatabase"}));
  TMongoLogonOption loaded;
  loaded.LoadFromRegistry(name);
  EXPECT_EQ(loaded.Host, "h\\x");
  EXPECT_EQ(loaded.Port, 27017);
  EXPECT_EQ(loaded.Password, "pw");
  EXPECT_EQ(loaded.AuthDatabase, "admin");
  // An empty user name still gives all five parts.
  connection.Username.clear();
  EXPECT_EQ(TMongoLogonOption::GetLogonName(connection), "@h\\x:27017:d");
}

TEST_F(MongoLogonOptionTest, CommandLineParameters) {
  TMongoLogonOption option;
  option.LoadFromParams({"Host=fallback", "mongo_host= h ", "mongo_port=27018", "Database=db",
                         "MONGO_USERNAME=u", "mongo_password=p"});
  EXPECT_EQ(option.Host, "h");
  EXPECT_EQ(option.Port, 27018);
  EXPECT_EQ(option.Database, "db");
  EXPECT_EQ(option.Username, "u");
  EXPECT_EQ(option.Password, "p");
  EXPECT_EQ(option.GetCmdLineParams(),
            " mongo_username=\"u\" mongo_password=\"p\" mongo_host=\"h\" mongo_database=\"db\" "
            "mongo_port=\"27018\"");
  option.LoadFromParams({"mongo_host=h", "mongo_port=1", "mongo_authdb=admin", "mongo_tls=1",
                         "mongo_connect_timeout=3", "mongo_read_timeout=20"});
  EXPECT_EQ(option.AuthDatabase, "admin");
  EXPECT_TRUE(option.UseTLS);
  EXPECT_EQ(option.ConnectTimeout, 3);
  EXPECT_EQ(option.ReadTimeout, 20);
  EXPECT_EQ(option.GetCmdLineParams().substr(option.GetCmdLineParams().find(" mongo_authdb")),
            " mongo_authdb=\"admin\" mongo_tls=\"1\" mongo_connect_timeout=\"3\" "
            "mongo_read_timeout=\"20\"");
  for (const TStringList& bad : {TStringList{"mongo_host=h"}, TStringList{"mongo_port=abc"},
                                 TStringList{"mongo_port=1", "mongo_read_timeout=0"},
                                 TStringList{"mongo_port=1", "mongo_tls=maybe"}}) {
    TMongoLogonOption o;
    EXPECT_THROW(o.LoadFromParams(bad), EConvertError) << bad.back();
  }
  TMongoLogonOption empty;
  EXPECT_FALSE(empty.Validate());
  EXPECT_EQ(empty.ErrorMessage, "Please enter Host (hostname or ip).");
}

TEST_F(MongoLogonOptionTest, ConnectionString) {
  TMongoLogonOption option;
  option.LoadFromParams(
      {"mongo_uri=mongodb://us%40er:p%3Aw@db1.example:27018,db2/sales?"
       "authSource=admin&tls=true&connectTimeoutMS=2500&socketTimeoutMS=60000"});
  EXPECT_EQ(option.Host, "db1.example:27018,db2");
  EXPECT_EQ(option.Port, 27018);
  EXPECT_EQ(option.Database, "sales");
  EXPECT_EQ(option.Username, "us@er");
  EXPECT_EQ(option.Password, "p:w");
  EXPECT_EQ(option.AuthDatabase, "admin");
  EXPECT_TRUE(option.UseTLS);
  EXPECT_EQ(option.ConnectTimeout, 3);
  EXPECT_EQ(option.ReadTimeout, 60);
  // Separate parameters override parts of the string; without a database the user
  // authenticates against "admin" and the logon database is "test".
  option.LoadFromParams({"mongo_uri=mongodb://u:p@[::1]", "mongo_port=27019"});
  EXPECT_EQ(option.Host, "::1");
  EXPECT_EQ(option.Port, 27019);
  EXPECT_EQ(option.Database, "test");
  EXPECT_EQ(option.AuthDatabase, "admin");
  EXPECT_EQ(ParseHostList("a,b:2,[::1]:3,::1", 9),
            (std::vector<std::pair<std::string, int>>{{"a", 9}, {"b", 2}, {"::1", 3}, {"::1", 9}}));
  for (const char* bad : {"http://x", "mongodb+srv://x/", "mongodb://u:secretpw@h:99999/",
                          "mongodb://h/?tls=maybe"}) {
    try {
      ParseMongoUri(bad);
      ADD_FAILURE() << bad;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()).find("secretpw"), std::string::npos);
    }
  }
}

TEST_F(MongoLogonOptionTest, RegistrationIsIdempotentAndWriterNeedsItsClass) {
  RegisterMongoClasses();
  RegisterMongoClasses();
  EXPECT_TRUE(TRttiUtil::IsRegistered("UMongoLogonOption.TMongoLogonOption"));
  auto option = TRttiUtil::CreateAs<TMongoLogonOption>("UMongoLogonOption.TMongoLogonOption");
  EXPECT_EQ(option->GetDBTypeName(), "Mongo");
  TMongoConvertObjectFactory factory;
  if (!TRttiUtil::IsRegistered(TMongoConvertObjectFactory::WriterClassName)) {
    EXPECT_THROW(factory.CreateWriter(), Exception);
  }
}

}  // namespace
}  // namespace vod

// Against the real MongoDB-compatible server (FerretDB) that scripts/servers.sh starts: one
// instance with SCRAM authentication, one without.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/base/Log.h"
#include "mongo/JsonBSON.h"
#include "mongo/MongoDictionary.h"
#include "mongo/MongoInsertBuffer.h"
#include "mongo/MongoLogon.h"
#include "mongo/MongoObjectFactory.h"
#include "mongo/MongoWireQuery.h"
#include "support/TestEnv.h"

namespace vod {
namespace {

std::string UniqueName(const std::string& stem) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = stem + "_" + info->name() + "_" + std::to_string(getpid());
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

bool Contains(const TStringList& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  return out;
}

class MongoServer : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    host_ = test::RequireEnv("VOD_TEST_MONGO_HOST");
    port_ = test::RequireEnv("VOD_TEST_MONGO_PORT");
    user_ = test::RequireEnv("VOD_TEST_MONGO_USER");
    password_ = test::RequireEnv("VOD_TEST_MONGO_PASSWORD");
    noAuthPort_ = test::RequireEnv("VOD_TEST_MONGO_NOAUTH_PORT");
    ASSERT_FALSE(host_.empty() || port_.empty() || noAuthPort_.empty());
    database_ = UniqueName("db");
  }

  void TearDown() override {
    // Drop what the test created, as the administrator of each server.
    for (const auto& [port, admin] : {std::pair{noAuthPort_, false}, std::pair{port_, true}}) {
      try {
        TMongoLogon logon;
        TStringList params{"mongo_host=" + host_, "mongo_port=" + port,
                           "mongo_database=" + database_};
        if (admin) {
          params.push_back("mongo_username=" + user_);
          params.push_back("mongo_password=" + password_);
          params.push_back("mongo_authdb=admin");
        }
        logon.LogonByParams(params);
        for (const std::string& u : createdUsers_)
          if (admin) logon.GetConnection().RunCommand("{dropUser: \"" + u + "\"}");
        logon.GetConnection().RunCommand("{dropDatabase: 1}");
        logon.Logoff();
      } catch (const std::exception&) {
      }
    }
    TempDirTest::TearDown();
  }

  TStringList NoAuthParams() const {
    return {"mongo_host=" + host_, "mongo_port=" + noAuthPort_, "mongo_database=" + database_};
  }

  TStringList AdminParams() const {
    return {"mongo_host=" + host_,     "mongo_port=" + port_,         "mongo_database=" + database_,
            "mongo_username=" + user_, "mongo_password=" + password_, "mongo_authdb=admin"};
  }

  void CreateUser(TMongoConnection& admin, const std::string& user, const std::string& password,
                  const std::string& mechanisms) {
    // The server knows no roles: every authenticated user may read and write.
    admin.RunCommand("{createUser: \"" + user + "\", pwd: \"" + password +
                     "\", roles: [], mechanisms: " + mechanisms + "}");
    createdUsers_.push_back(user);
  }

  std::string host_, port_, user_, password_, noAuthPort_, database_;
  TStringList createdUsers_;
};

TEST_F(MongoServer, LogonInsertFindAcrossBatchesCatalogueAndDrop) {
  TMongoObjectFactory factory;
  TMongoLogon& logon = factory.GetLogon();
  ASSERT_TRUE(logon.LogonByParams(NoAuthParams()));
  TMongoConnection& connection = logon.GetConnection();
  TMongoWire& wire = connection.GetWire();
  EXPECT_TRUE(wire.UsesOpMsg());
  EXPECT_TRUE(connection.Ping());
  EXPECT_EQ(logon.GetLogonName(), "@" + host_ + ":" + noAuthPort_ + ":" + database_);

  // 250 documents: two batches of 100 through the appending encoder, then single inserts.
  TMongoInsertBuffer batch(wire);
  batch.Start("people");
  for (int i = 0; i < 250; ++i) {
    if (i < 200) {
      TBSONWriter& w = batch.BeginDocument();
      w.AppendInt32("_id", i);
      w.AppendInt64("big", 9007199254740993LL + i);
      w.AppendDateTime("when", 1577934245678LL);
      w.AppendString("name", "n" + std::to_string(i));
      batch.EndDocument();
      if (batch.Count() == 100) batch.Send();
    } else {
      TDocumentRef doc =
          BuildBSONDocument({"_id", i, "big", TVariant(9007199254740993LL + i), "when",
                             TDateValue{1577934245678LL}, "name", "n" + std::to_string(i)});
      wire.Insert("people", doc.get());
    }
  }
  batch.Send();  // nothing left: no command

  int count = 0;
  bool exact = true;
  {
    // A cursor lives shorter than its wire.
    TMongoWireQuery query(wire);
    query.NumberToReturn = 30;  // several getMore rounds
    TDocumentRef sort = BuildBSONDocument({"$query", "[", "]", "$orderby", "[", "_id", 1, "]"});
    query.Query("people", sort.get());
    TDocumentRef row = NewBSONDocument();
    while (query.Next(row.get())) {
      exact = exact && row->Item("_id") == TVariant(count) &&
              row->Item("big") == TVariant(9007199254740993LL + count) &&
              row->Item("when") == TVariant(TDateValue{1577934245678LL});
      ++count;
    }
  }
  EXPECT_EQ(count, 250);
  EXPECT_TRUE(exact);

  TMongoDictionary& dictionary = factory.GetDictionary();
  EXPECT_TRUE(Contains(dictionary.GetDatabaseNames(), database_));
  EXPECT_TRUE(Contains(dictionary.GetCollectionNames(), "people"));
  EXPECT_EQ(dictionary.GetFieldNames("people"), (TStringList{"_id", "big", "when", "name"}));
  EXPECT_TRUE(dictionary.GetFieldNames("nothing_here").empty());

  // A command from JSON text, and what landed, seen by an independent client.
  const std::string counted =
      connection.RunCommand("{ count: \"people\", query: { _id: { $gte: 200 } } }");
  std::int64_t n = 0;
  EXPECT_TRUE(JsonToNewDocument(counted)->Item("n").TryInt64(n));
  EXPECT_EQ(n, 50);
  const std::string check =
      Shell("/usr/bin/python3 -c 'import pymongo,sys; c=pymongo.MongoClient(\"mongodb://" + host_ +
            ":" + noAuthPort_ + "\"); d=c[\"" + database_ +
            "\"].people.find_one({\"_id\": 7}); print(d[\"big\"], d[\"when\"].isoformat(), "
            "type(d[\"big\"]).__name__)'");
  EXPECT_EQ(check, "9007199254741000 2020-01-02T03:04:05.678000 Int64\n");

  connection.RunCommand("{ drop: \"people\" }");
  EXPECT_FALSE(Contains(dictionary.GetCollectionNames(), "people"));
  try {
    connection.RunCommand("{ noSuchCommand: 1 }");
    FAIL();
  } catch (const EMongoCommandError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Command \"noSuchCommand\" failed: ", 0), 0u) << e.what();
  }
  EXPECT_THROW(connection.RunCommand("{ ping: 1 "), EJsonDecodeException);
  logon.Logoff();
  EXPECT_FALSE(logon.Connected());
}

TEST_F(MongoServer, CollectionNamesThatLookLikeBuilderBracketsAreNamesLikeAnyOther) {
  // "[" and "]" are ordinary collection names; commands that carry them must keep them text.
  // FerretDB refuses such names; the in-memory server takes them as MongoDB does.
  const std::string port = test::RequireEnv("VOD_TEST_JONGO_PORT");
  TMongoObjectFactory factory;
  ASSERT_TRUE(factory.GetLogon().LogonByParams(
      {"mongo_host=" + host_, "mongo_port=" + port, "mongo_database=" + database_}));
  TMongoWire& wire = factory.GetLogon().GetConnection().GetWire();
  for (const std::string name : {"[", "]", "a[b"}) {
    SCOPED_TRACE(name);
    TMongoInsertBuffer batch(wire);
    batch.Start(name);
    for (int i = 0; i < 5; ++i) batch.AddDocument(*BuildBSONDocument({"_id", i}));
    batch.Send();
    TMongoWireQuery query(wire);
    query.NumberToReturn = 2;  // find, then getMore rounds
    query.Query(name, nullptr);
    TDocumentRef row = NewBSONDocument();
    int count = 0;
    while (query.Next(row.get())) ++count;
    EXPECT_EQ(count, 5);
    const std::string seen =
        Shell("/usr/bin/python3 -c 'import pymongo,sys; c=pymongo.MongoClient(\"mongodb://" +
              host_ + ":" + port + "\"); print(c[\"" + database_ +
              "\"][sys.argv[1]].count_documents({}))' '" + name + "'");
    EXPECT_EQ(seen, "5\n");
  }
}

TEST_F(MongoServer, WriteErrorsOfAnAcceptedCommandRaise) {
  TMongoLogon logon;
  ASSERT_TRUE(logon.LogonByParams(NoAuthParams()));
  TMongoWire& wire = logon.GetConnection().GetWire();
  TDocumentRef doc = BuildBSONDocument({"_id", 1});
  wire.Insert("dups", doc.get());
  TMongoInsertBuffer batch(wire);
  batch.Start("dups", false);
  for (int id : {2, 1, 3, 1}) batch.AddDocument(*BuildBSONDocument({"_id", id}));
  try {
    batch.Send();
    FAIL() << "duplicates passed as written";
  } catch (const EMongoWriteError& e) {
    EXPECT_EQ(e.Code, 11000);
    ASSERT_EQ(e.WriteErrors.size(), 2u);
    EXPECT_EQ(e.WriteErrors[0].Index, 1);
    EXPECT_EQ(e.WriteErrors[1].Index, 3);
    EXPECT_NE(std::string(e.what()).find("(code 11000) and 1 more write error"), std::string::npos)
        << e.what();
  }
  EXPECT_THROW(wire.Insert("dups", doc.get()), EMongoWriteError);
  std::int64_t n = 0;
  EXPECT_TRUE(JsonToNewDocument(logon.GetConnection().RunCommand("{count: \"dups\"}"))
                  ->Item("n")
                  .TryInt64(n));
  EXPECT_EQ(n, 3);
}

TEST_F(MongoServer, ScramMechanismsAgainstUsersOfTheTest) {
  TMongoLogon admin;
  ASSERT_TRUE(admin.LogonByParams(AdminParams()));
  const std::string sha256 = UniqueName("u256");
  const std::string sha1 = UniqueName("u1");
  const std::string prepared = UniqueName("uprep");
  TMemoryLogAppender log(0);
  GlobalLogger().AddAppender(&log);
  CreateUser(admin.GetConnection(), sha256, "pw-256", "[\"SCRAM-SHA-256\"]");
  GlobalLogger().RemoveAppender(&log);
  // The command is logged, its password is not.
  EXPECT_NE(log.Text().find("RunCommand: {\"createUser\":\"" + sha256 + "\",\"pwd\":\"***\""),
            std::string::npos)
      << log.Text();
  EXPECT_EQ(log.Text().find("pw-256"), std::string::npos);
  CreateUser(admin.GetConnection(), sha1, "pw-1", "[\"SCRAM-SHA-1\"]");
  // A password that SASLprep maps: the soft hyphen vanishes, the ideographic space becomes " ".
  CreateUser(admin.GetConnection(), prepared, "p\xC3\xA4ss w", "[\"SCRAM-SHA-256\"]");

  const auto logonAs = [&](const std::string& user, const std::string& password) {
    TMongoLogon logon;
    const bool ok = logon.LogonByParams({"mongo_host=" + host_, "mongo_port=" + port_,
                                         "mongo_database=" + database_, "mongo_username=" + user,
                                         "mongo_password=" + password});
    TStringList mechs;
    if (ok) mechs = logon.GetConnection().GetWire().SaslSupportedMechs();
    // Prove the session is authenticated: write something.
    if (ok) logon.GetConnection().RunCommand("{insert: \"t\", documents: [{u: \"" + user + "\"}]}");
    logon.Logoff();
    return mechs;
  };
  EXPECT_EQ(logonAs(sha256, "pw-256"), (TStringList{"SCRAM-SHA-256"}));
  EXPECT_EQ(logonAs(sha1, "pw-1"), (TStringList{"SCRAM-SHA-1"}));
  EXPECT_FALSE(logonAs(prepared, "p\xC3\xA4\xC2\xADss\xE3\x80\x80w").empty());

  try {
    logonAs(sha256, "wrong");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Can not via cmd login database " + database_ +
                               ". MongoWire: failed to authenticate as \"" + sha256 + "\"");
  }
  // The administrator is defined in "admin" only: without the authentication database the logon
  // fails, with it it succeeds.
  TStringList params = AdminParams();
  params.pop_back();
  TMongoLogon noAuthDb;
  EXPECT_THROW(noAuthDb.LogonByParams(params), Exception);
  EXPECT_FALSE(noAuthDb.Connected());
}

TEST_F(MongoServer, SessionSectionAndConnectionString) {
  const std::string file = Path("s.uld");
  WriteFile(file,
            "[TargetDB]\r\nSavePassword=0\r\nPasswordEncrypted=1\r\nPassword=\r\nDBType=Mongo\r\n"
            "Host=" +
                host_ + "\r\nPort=" + noAuthPort_ + "\r\nDatabase=" + database_ +
                "\r\nUsername=someone\r\n");
  TMongoLogon logon;
  // A user name without password connects without authentication.
  EXPECT_TRUE(logon.LogonBySection(file, "TargetDB"));
  logon.Logoff();

  TMongoLogon byUri;
  EXPECT_TRUE(byUri.LogonByParams({"mongo_uri=mongodb://" + user_ + ":" + password_ + "@" + host_ +
                                   ":" + port_ + "/" + database_ + "?authSource=admin"}));
  EXPECT_EQ(byUri.GetLogonOption().AuthDatabase, "admin");
  EXPECT_NE(byUri.GetConnection().BuildInfo().find("\"version\""), std::string::npos);
  byUri.Logoff();
}

TEST_F(MongoServer, UnreachableHostGivesTheSocketMessageQuickly) {
  const int port = 1;  // privileged: nobody listens there in the test environment
  TMongoLogon logon;
  try {
    logon.LogonByParams(
        {"mongo_host=127.0.0.1", "mongo_port=" + std::to_string(port), "mongo_database=d"});
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Can not via cmd login database d. Connection refused");
  }
  EXPECT_FALSE(logon.Connected());
}

}  // namespace
}  // namespace vod

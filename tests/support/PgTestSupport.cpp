/*
 * Connects tests to one scratch PostgreSQL database per test process through the program's own
 * connection classes. A function-local static creates the database on first use, and its
 * destructor drops it at exit. ConnectTestDb, RunSql, PgTest and LoggedOnFactory all reach the
 * database through PgTestDatabase, with the server settings taken from the VOD_TEST_PG_*
 * variables.
 */
#include "support/PgTestSupport.h"

#include <unistd.h>

#include <cstdlib>

#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "source/SourceRegistration.h"
#include "source/UniScript.h"

namespace vod::test {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable gives an empty string, which the callers treat as no database given.
  return value ? value : "";
}

void ApplyServer(TUniConnection& connection, const std::string& database) {
  connection.Server = RequireEnv("VOD_TEST_PG_HOST");
  connection.Port = std::atoi(RequireEnv("VOD_TEST_PG_PORT").c_str());
  connection.Username = RequireEnv("VOD_TEST_PG_USER");
  connection.Password = RequireEnv("VOD_TEST_PG_PASSWORD");
  connection.Database = database;
}

struct ScratchDatabase {
  std::string name;
  ScratchDatabase() {
    // The name depends only on the pid, so a test process has one database, and any leftover of
    // that name is dropped first.
    name = "vod_test_" + std::to_string(getpid());
    TUniConnection admin;
    ApplyServer(admin,
                Env("VOD_TEST_PG_DATABASE").empty() ? "postgres" : Env("VOD_TEST_PG_DATABASE"));
    admin.Open();
    // These statements run on the maintenance database, because PostgreSQL cannot create or drop
    // the scratch database from a session inside it.
    admin.Execute("DROP DATABASE IF EXISTS " + name);
    admin.Execute("CREATE DATABASE " + name + " ENCODING 'UTF8' TEMPLATE template0");
  }
  ~ScratchDatabase() {
    try {
      TUniConnection admin;
      ApplyServer(admin,
                  Env("VOD_TEST_PG_DATABASE").empty() ? "postgres" : Env("VOD_TEST_PG_DATABASE"));
      admin.Open();
      admin.Execute("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    } catch (...) {
    }
  }
};

}  // namespace

const std::string& PgTestDatabase() {
  // The database is created on the first call only; a static local is initialized once, even when
  // several threads call this, and destroyed at program exit.
  static ScratchDatabase database;
  return database.name;
}

void ApplyTestServer(TUniConnection& connection) {
  ApplyServer(connection, PgTestDatabase());
}

std::unique_ptr<TUniConnection> ConnectTestDb() {
  auto connection = std::make_unique<TUniConnection>();
  ApplyTestServer(*connection);
  connection->Open();
  return connection;
}

void RunSql(const std::string& script) {
  auto connection = ConnectTestDb();
  TUniScript runner(connection.get());
  runner.SQL = script;
  runner.Execute();
}

void PgTest::SetUp() {
  TempDirTest::SetUp();
  RequireEnv("VOD_TEST_PG_HOST");
  db = ConnectTestDb();
}

void PgTest::TearDown() {
  // The connection is released before the base tear-down, the reverse of the order in SetUp.
  db.reset();
  TempDirTest::TearDown();
}

std::unique_ptr<TDBObjectFactory> LoggedOnFactory() {
  RegisterSourceClasses();
  auto factory = std::make_unique<TDBObjectFactory>("Postgres");
  factory->GetLogon().LogonByParams(
      {"username=" + RequireEnv("VOD_TEST_PG_USER"),
       "password=" + RequireEnv("VOD_TEST_PG_PASSWORD"), "server=" + RequireEnv("VOD_TEST_PG_HOST"),
       "port=" + RequireEnv("VOD_TEST_PG_PORT"), "database=" + PgTestDatabase()});
  return factory;
}

}  // namespace vod::test

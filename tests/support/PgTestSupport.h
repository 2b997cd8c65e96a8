#pragma once

#include <memory>
#include <string>

#include "source/UniConnection.h"
#include "support/TestEnv.h"

namespace vod {
class TDBObjectFactory;
}

namespace vod::test {

// The scratch database of this test binary: created (fresh) on first use, dropped at exit.
const std::string& PgTestDatabase();

// A connection opened on the scratch database with the server of VOD_TEST_PG_*.
std::unique_ptr<TUniConnection> ConnectTestDb();

// Applies the VOD_TEST_PG_* server, user and password and the scratch database to connection.
void ApplyTestServer(TUniConnection& connection);

// Runs statements (separated by ";") on a fresh connection to the scratch database.
void RunSql(const std::string& script);

// Tests that need the scratch database.
class PgTest : public TempDirTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::unique_ptr<TUniConnection> db;
};

// A source factory of kind "Postgres" logged on to the scratch database by parameters.
std::unique_ptr<TDBObjectFactory> LoggedOnFactory();

}  // namespace vod::test

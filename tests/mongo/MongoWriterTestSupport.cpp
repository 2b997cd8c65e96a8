/*
 * Test support for writers that target a live document server. TLogLines captures log messages
 * while it exists. MongoTargetTest logs on to a fresh database for each test, publishes its two
 * factories globally, and drops the database afterwards. Dump reads a collection through a
 * separate Python script, so results are checked by a client other than the one under test.
 */
#include "MongoWriterTestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "mongo/MongoConnection.h"
#include "mongo/MongoDictionary.h"
#include "mongo/MongoGlobals.h"
#include "mongo/MongoLogon.h"
#include "mongo/MongoRegistration.h"

namespace vod::test {

TLogLines::TLogLines(TLogLevel threshold, const std::string& logger)
    : logger_(TLog::GetLogger(logger)) {
  Threshold = threshold;
  logger_.AddAppender(this);
}

TLogLines::~TLogLines() {
  logger_.RemoveAppender(this);
}

bool TLogLines::Has(const std::string& part) const {
  for (const std::string& line : Lines)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

void MongoTargetTest::SetUp() {
  TempDirTest::SetUp();
  RegisterMongoClasses();
  host_ = RequireEnv("VOD_TEST_MONGO_HOST");
  port_ = RequireEnv("VOD_TEST_MONGO_NOAUTH_PORT");
  ASSERT_FALSE(host_.empty() || port_.empty());
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // For example, test "Writes" in process 1234 gives "w_Writes_1234".
  database_ = std::string("w_") + info->name() + "_" + std::to_string(getpid());
  // Parameterized test names such as "Name/0" contain '/', which is replaced here.
  std::replace(database_.begin(), database_.end(), '/', '_');
  // Keeping the last 60 characters preserves the process id suffix.
  if (database_.size() > 60) database_ = database_.substr(database_.size() - 60);
  ASSERT_TRUE(factory_.GetLogon().LogonByParams(
      {"mongo_host=" + host_, "mongo_port=" + port_, "mongo_database=" + database_}));
  // The convert factory reuses the logged-on connection, so this must follow the logon.
  convertFactory_.SetConnection(&factory_.GetConnection());
  SetMongoObjectFactory(&factory_);
  SetMongoConvertObjectFactory(&convertFactory_);
}

void MongoTargetTest::TearDown() {
  try {
    // Failures are swallowed so the globals are still cleared and the session is logged off.
    Command("{dropDatabase: 1}");
  } catch (const std::exception&) {
  }
  SetMongoObjectFactory(nullptr);
  SetMongoConvertObjectFactory(nullptr);
  factory_.GetLogon().Logoff();
  TempDirTest::TearDown();
}

TStringList MongoTargetTest::Dump(const std::string& collection) const {
  const std::string command = "/usr/bin/python3 '" + std::string(VOD_SOURCE_DIR) +
                              "/tests/mongo/dump_collection.py' " + host_ + " " + port_ + " '" +
                              database_ + "' '" + collection + "'";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (!pipe) return {};
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  EXPECT_EQ(pclose(pipe), 0) << command;
  TStringList lines;
  std::size_t start = 0;
  // A trailing newline yields no empty last line: "a\nb\n" gives "a" and "b", and "a\nb" gives the
  // same.
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    lines.push_back(out.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string MongoTargetTest::Command(const std::string& json) {
  return factory_.GetConnection().RunCommand(json);
}

TStringList MongoTargetTest::CollectionNames() {
  return factory_.GetDictionary().GetCollectionNames();
}

}  // namespace vod::test

#pragma once

// What the document writer tests share: a FerretDB connection published as the application's
// target factories, a unique database per test, and a reader of what landed there that uses a
// client of its own (pymongo).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/Log.h"
#include "app/base/TextUtils.h"
#include "mongo/MongoConvertObjectFactory.h"
#include "mongo/MongoObjectFactory.h"
#include "support/TestEnv.h"

namespace vod::test {

using TRows = std::vector<TStringList>;

// Collects the messages logged on a logger at or above a level while it lives.
class TLogLines : public TLogAppender {
 public:
  explicit TLogLines(TLogLevel threshold, const std::string& logger = "Global");
  ~TLogLines() override;
  void Append(const std::string& text) override { Lines.push_back(text); }
  bool Has(const std::string& part) const;
  TStringList Lines;

 private:
  TLogger& logger_;
};

class MongoTargetTest : public TempDirTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The documents of a collection, one line each, as tests/mongo/dump_collection.py prints them.
  TStringList Dump(const std::string& collection) const;
  // Runs a JSON command on the test database.
  std::string Command(const std::string& json);
  TStringList CollectionNames();

  std::string host_, port_, database_;
  TMongoObjectFactory factory_;
  TMongoConvertObjectFactory convertFactory_;
};

}  // namespace vod::test

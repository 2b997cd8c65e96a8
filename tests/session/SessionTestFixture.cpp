#include "SessionTestFixture.h"

#include "session/SessionObjectFactory.h"

namespace vod::test {

void SessionTest::SetUp() {
  TempDirTest::SetUp();
  ResetMemStore();
  RegisterTestSessionClasses();
  MemTables()["customers"] = {{"id", "name", "email"},
                              {{"1", "Ada", "ada@example.org"},
                               {"2", "Brian", "brian@example.org"},
                               {"3", "Chen", "chen@example.org"}}};
  MemTables()["orders_2021"] = {{"id", "customer", "total"}, {{"10", "1", "5.50"}}};
  MemTables()["orders_2022"] = {{"id", "customer", "total"},
                                {{"20", "2", "7.25"}, {"21", "3", "1.00"}}};
  MemTables()["orders_2023"] = {{"id", "customer", "total"}, {{"30", "1", "9.99"}}};
  MemTables()["order lines"] = {{"order_id", "product", "qty"}, {{"10", "tea", "2"}}};
  MemTables()["sales/2023"] = {{"region", "amount"}, {{"north", "100"}, {"south", "80"}}};
  factory_ = std::make_unique<TBrannocSessionObjectFactory>();
}

void SessionTest::TearDown() {
  factory_.reset();
  TempDirTest::TearDown();
}

// The copy lives in the temporary folder, so a test can change or save it without touching the
// source tree.
std::string SessionTest::CopyFixture(const std::string& name) const {
  const std::string path = Path(name);
  WriteFile(path, FixtureText(name));
  return path;
}

std::string SessionTest::FixtureText(const std::string& name) const {
  // Fixtures are read from the source tree through VOD_SOURCE_DIR, whatever the working directory
  // is.
  return ReadFile(std::string(VOD_SOURCE_DIR) + "/tests/session/data/" + name);
}

}  // namespace vod::test

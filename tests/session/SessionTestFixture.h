#pragma once

#include <memory>
#include <string>

#include "session/ConvertSession.h"
#include "session/product/BrannocSessionObjectFactory.h"
#include "support/SessionStandIns.h"
#include "support/TestEnv.h"

namespace vod::test {

// A fresh temporary folder, the in-memory tables and collections, the stand-in option classes
// and a product factory.
class SessionTest : public TempDirTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Copies a fixture of tests/session/data into the temporary folder; returns its path.
  std::string CopyFixture(const std::string& name) const;
  std::string FixtureText(const std::string& name) const;

  std::unique_ptr<TBrannocSessionObjectFactory> factory_;
};

}  // namespace vod::test

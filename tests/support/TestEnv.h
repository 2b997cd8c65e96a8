#pragma once

#include <gtest/gtest.h>

#include <string>

namespace vod::test {

// Gives each test a fresh temporary folder and points HOME, XDG_CONFIG_HOME and
// XDG_DOCUMENTS_DIR into it, so that no test touches the user's real configuration.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Path inside the temporary folder.
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  const std::string& Dir() const { return dir_; }
  void WriteFile(const std::string& path, const std::string& content) const;
  std::string ReadFile(const std::string& path) const;

 private:
  std::string dir_;
  std::string savedHome_, savedConfig_, savedDocs_;
};

// The value of an environment variable that the test scripts set; fails the current test (not
// skips it) when it is missing.
std::string RequireEnv(const char* name);

// The folder of the shared test material (conformance vectors), or empty when it is absent.
std::string SharedDir();
// The project's own test data folder (tests/data).
std::string TestDataDir();

}  // namespace vod::test

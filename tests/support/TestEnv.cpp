/*
 * Gives each test a fresh temporary folder and points HOME, XDG_CONFIG_HOME and XDG_DOCUMENTS_DIR
 * into it, putting the saved values back in TearDown. Helpers read and write whole files byte for
 * byte, demand variables that the test scripts set, and locate the shared and project test data.
 */
#include "support/TestEnv.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vod::test {
namespace {

// An unset variable becomes an empty string, which Restore takes as a request to unset.
std::string GetEnvOr(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void Restore(const char* name, const std::string& value) {
  if (value.empty())
    unsetenv(name);
  else
    setenv(name, value.c_str(), 1);
}

}  // namespace

void TempDirTest::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vodtest-XXXXXX").string();
  // mkdtemp fills in the XXXXXX inside the buffer itself. On failure FAIL() returns from SetUp and
  // dir_ stays empty.
  if (!mkdtemp(pattern.data())) FAIL() << "cannot create a temporary folder";
  dir_ = pattern;
  savedHome_ = GetEnvOr("HOME");
  savedConfig_ = GetEnvOr("XDG_CONFIG_HOME");
  savedDocs_ = GetEnvOr("XDG_DOCUMENTS_DIR");
  setenv("HOME", dir_.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", (dir_ + "/Documents").c_str(), 1);
}

void TempDirTest::TearDown() {
  Restore("HOME", savedHome_);
  Restore("XDG_CONFIG_HOME", savedConfig_);
  Restore("XDG_DOCUMENTS_DIR", savedDocs_);
  std::error_code ec;
  // Setting VOD_KEEP_TEST_DIRS keeps the folder for inspection. The error_code overload keeps
  // removal failures from throwing.
  if (!dir_.empty() && !std::getenv("VOD_KEEP_TEST_DIRS")) std::filesystem::remove_all(dir_, ec);
}

void TempDirTest::WriteFile(const std::string& path, const std::string& content) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string TempDirTest::ReadFile(const std::string& path) const {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string RequireEnv(const char* name) {
  const char* value = std::getenv(name);
  // An empty value counts as missing. The failure is non-fatal, so the caller goes on with an
  // empty string.
  if (!value || !*value) {
    ADD_FAILURE() << "environment variable " << name
                  << " is not set: run the tests through scripts/test.sh, which starts the servers";
    return "";
  }
  return value;
}

std::string SharedDir() {
  // The shared material sits beside the project's checkout; a clone elsewhere can point at it.
  for (const std::string& candidate :
       {GetEnvOr("VOD_SHARED_DIR"), std::string(VOD_SHARED_DIR), std::string("/work/shared")}) {
    // The first existing directory wins: the environment variable, then the compiled-in path, then
    // the fixed one.
    if (!candidate.empty() && std::filesystem::is_directory(candidate)) return candidate;
  }
  return "";
}
std::string TestDataDir() {
  return std::string(VOD_SOURCE_DIR) + "/tests/data";
}

}  // namespace vod::test

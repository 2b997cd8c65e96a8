#pragma once

#include <string>

#include "support/TestEnv.h"

namespace vod::test {

// The crontab of the throw-away test account, read and written through the crontab stand-in
// (which every task test uses instead of the real program).
std::string CrontabText();
void SetCrontabText(const std::string& text);
void ClearCrontab();

// A fresh home folder and an empty throw-away crontab for each test; cron lines name the built
// program.
class CrontabTest : public TempDirTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace vod::test

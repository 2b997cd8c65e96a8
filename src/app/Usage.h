#pragma once

#include <string>

namespace vod {

// The text of --help: every parameter of the command-line mode.
std::string UsageText();
std::string VersionText();

}  // namespace vod

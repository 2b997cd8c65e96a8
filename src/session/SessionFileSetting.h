#pragma once

#include <string>

namespace vod {

// The per-kind settings of session files, registered per ConvertType by the session object
// factory.
struct TSessionFileSetting {
  std::string RecentListName;  // name of the recent-files list of this kind
  std::string FileFilter;      // "Description(*.ext)|*.ext"
  std::string DefaultExt;      // without dot
  std::string SectionName;     // the INI section that holds the session's keys

  bool operator==(const TSessionFileSetting&) const = default;
};

}  // namespace vod

/*
 * Joins an action, a quoted path and the system text for an errno value into one message.
 */
#include "app/base/Exception.h"

#include <cstring>

namespace vod {

std::string IoErrorText(const std::string& what, const std::string& path, int err) {
  return what + " \"" + path + "\": " + std::strerror(err);
}

}  // namespace vod

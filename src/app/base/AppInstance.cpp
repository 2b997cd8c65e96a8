/*
 * Two atomic flags shared by all threads; IsGuiMode needs both of them, so a set GUI flag without
 * an existing instance reads false.
 */
#include "app/base/AppInstance.h"

#include <atomic>

namespace vod {
namespace {
std::atomic<bool> gExists{false};
std::atomic<bool> gGuiMode{false};
}  // namespace

bool IsGuiMode() {
  return gExists && gGuiMode;
}

void SetAppInstanceState(bool exists, bool guiMode) {
  gExists = exists;
  gGuiMode = guiMode;
}

}  // namespace vod

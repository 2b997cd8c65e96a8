/*
 * Backs the start dialog: recent session files per kind come from a per-user MRU list, and the
 * show-on-start flag lives in AppGlobals and is written through at once.
 */
#include "mainwindow/control/StartTaskController.h"

#include "app/base/AppSettings.h"
#include "app/base/Registry.h"
#include "session/SessionObjectFactory.h"
#include "session/TaskSession.h"

namespace vod {

TStringList TStartTaskController::RecentFiles(const TSessionKind& kind) const {
  const TSessionFileSetting setting = sessions_.GetFileSetting(kind.ConvertType);
  // A kind whose file setting names no recent list has no recent files.
  if (setting.RecentListName.empty()) return {};
  return TMruList(RecentListRootKey + setting.RecentListName).Items();
}

bool TStartTaskController::NotShowOnStart() const {
  return !AppGlobals().ShowLaunch;
}

void TStartTaskController::SetNotShowOnStart(bool notShow) {
  AppGlobals().ShowLaunch = !notShow;
  TAppSettings::WriteShowLaunch(!notShow);
}

bool TStartTaskController::TakeStartTurn() {
  if (shown_ || !AppGlobals().ShowLaunch) return false;
  shown_ = true;
  return true;
}

}  // namespace vod

#pragma once

#include <functional>
#include <string>

#include "app/base/TextUtils.h"
#include "mainwindow/control/SessionKinds.h"

namespace vod {

class TConvertSessionObjectFactory;

// The start dialog ("Start a task - Vodrelle"): the four wizards, the four kinds of saved
// session with their recent files, and "Do not show on start". Every choice closes the dialog.
class TStartTaskController {
 public:
  explicit TStartTaskController(TConvertSessionObjectFactory& sessions) : sessions_(sessions) {}

  // The recent files of a kind, most recent first (the per-user list of the kind's file
  // setting).
  TStringList RecentFiles(const TSessionKind& kind) const;
  // The inverse of ShowLaunch; setting it stores "NotShowLaunch" at once.
  bool NotShowOnStart() const;
  void SetNotShowOnStart(bool notShow);

  // The main window asks once both logons are open: true at most once per run, and only while
  // ShowLaunch is set.
  bool TakeStartTurn();

 private:
  TConvertSessionObjectFactory& sessions_;
  bool shown_ = false;
};

}  // namespace vod

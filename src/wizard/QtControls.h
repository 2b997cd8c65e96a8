#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "wizard/control/Controls.h"

namespace vod {

// Runs work on the thread of context: at once when the caller is on it, else queued (a run's
// thread showing its progress).
void OnOwnerThread(QObject* context, std::function<void()> work);
// Runs work on the thread of context and waits for it (from another thread).
void WaitOnOwnerThread(QObject* context, const std::function<void()>& work);

// The controls of a form as the wizards' logic sees them: each named widget wrapped by the
// adapter of its kind (edits, labels, memos, combo boxes, check boxes, buttons, spin edits,
// radio groups, progress bars, grids, file-name edits, the step indicator). Labels, memos,
// progress bars and grids also take what a run shows from the run's thread. A failure of a
// handler the user's action starts is shown by the page's dialogs.
class TQtControls {
 public:
  TQtControls(QWidget& form, TPage& page);
  ~TQtControls();
  TQtControls(const TQtControls&) = delete;
  TQtControls& operator=(const TQtControls&) = delete;

  TControl* Find(const std::string& name);

 private:
  QWidget& form_;
  TPage& page_;
  std::map<std::string, std::unique_ptr<TControl>> controls_;
};

// Runs a handler of the user's action; its failure is shown by the page's dialogs.
void GuardedRaise(TPage& page, TControl& control, const std::string& eventName);

// Texts between the core (UTF-8, CR LF) and Qt.
QString QtText(const std::string& text);
std::string CoreText(const QString& text);

}  // namespace vod

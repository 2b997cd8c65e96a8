#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/base/Object.h"
#include "wizard/control/Controls.h"

namespace vod {

class TDialogFactory;
class TUIPackage;

// Base of every page view: wraps the controls of its package, raises one change event for its
// controller (OnChange) and mutes the controls' own events while values are written into them,
// so that writing values raises no change event.
class TDataConvertView : public TObject {
 public:
  explicit TDataConvertView(TUIPackage& package) : package_(package) {}
  // Takes its handlers off the controls.
  ~TDataConvertView() override;

  // Attaches handler (by default: report a change) to the control's event; the entry is named
  // control name + "." + event name.
  void RegisterEvent(TControl& control, const std::string& eventName, TNotifyEvent handler = {});
  // For every registered entry: remember the control's handler and detach it. Nested calls
  // count: only the outermost EnableEvents attaches them again.
  void DisableEvents();
  void EnableEvents();
  bool EventsEnabled() const { return disabled_ == 0; }
  // Raises OnChange when assigned.
  void Changed(TControl* sender);
  // A page view shows its message and refuses; true here.
  virtual bool Validate() { return true; }

  std::function<void(TControl* sender)> OnChange;

  TUIPackage& Package() const { return package_; }
  TPageServices& Services() const;
  TDialogFactory& Dialogs() const;
  // Shows a validation message in a box.
  void ShowMessage(const std::string& text) const;

 private:
  struct TEntry {
    std::string Name;
    TControl* Control;
    std::string EventName;
  };
  TUIPackage& package_;
  std::vector<TEntry> events_;
  std::map<std::string, TNotifyEvent> saved_;  // the handlers detached by DisableEvents
  int disabled_ = 0;
};

// Mutes a view's events for a scope.
class TMutedEvents {
 public:
  explicit TMutedEvents(TDataConvertView* view) : view_(view) {
    if (view_) view_->DisableEvents();
  }
  ~TMutedEvents() {
    if (view_) view_->EnableEvents();
  }
  TMutedEvents(const TMutedEvents&) = delete;
  TMutedEvents& operator=(const TMutedEvents&) = delete;

 private:
  TDataConvertView* view_;
};

}  // namespace vod

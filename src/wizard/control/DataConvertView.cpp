/*
 * Records each registered control event by name, so that DisableEvents can detach and stash the
 * handlers and EnableEvents can restore them.
 */
#include "wizard/control/DataConvertView.h"

#include "gui/control/DialogFactory.h"
#include "wizard/control/UIPackage.h"

namespace vod {

TDataConvertView::~TDataConvertView() {
  for (const TEntry& entry : events_) entry.Control->Event(entry.EventName) = nullptr;
}

void TDataConvertView::RegisterEvent(TControl& control, const std::string& eventName,
                                     TNotifyEvent handler) {
  if (!handler) handler = [this, &control] { Changed(&control); };
  const std::string name = control.Name() + "." + eventName;
  events_.push_back({name, &control, eventName});
  // A handler registered while events are muted waits in saved_ until EnableEvents attaches it.
  if (disabled_ > 0)
    saved_[name] = std::move(handler);
  else
    control.Event(eventName) = std::move(handler);
}

void TDataConvertView::DisableEvents() {
  // Only the first call detaches. For example, two calls raise the count to 2; the first
  // EnableEvents lowers it to 1 and restores nothing, and the second restores all.
  if (disabled_++ > 0) return;
  for (const TEntry& entry : events_) {
    TNotifyEvent& slot = entry.Control->Event(entry.EventName);
    saved_[entry.Name] = std::move(slot);
    slot = nullptr;
  }
}

void TDataConvertView::EnableEvents() {
  // An EnableEvents without a matching DisableEvents does nothing.
  if (disabled_ == 0 || --disabled_ > 0) return;
  for (const TEntry& entry : events_) {
    const auto found = saved_.find(entry.Name);
    if (found != saved_.end()) entry.Control->Event(entry.EventName) = found->second;
  }
  saved_.clear();
}

void TDataConvertView::Changed(TControl* sender) {
  if (OnChange) OnChange(sender);
}

TPageServices& TDataConvertView::Services() const {
  return package_.Page().Services();
}

TDialogFactory& TDataConvertView::Dialogs() const {
  return PageDialogs(package_.Page());
}

void TDataConvertView::ShowMessage(const std::string& text) const {
  Dialogs().ShowMessage(text);
}

}  // namespace vod

/*
 * Plumbing shared by the page controllers. SetUIPackage creates the view and routes its change
 * events into ViewChanged, which saves the view into the model and notifies. Load, save, validate
 * and commit recurse through SubControllers: loading goes parent first, saving goes children
 * first, and failures are logged and rethrown as generic messages.
 */
#include "wizard/control/DataConvertController.h"

#include "app/base/Exception.h"
#include "app/base/Log.h"
#include "session/DataConvertModel.h"
#include "session/SourceOptions.h"
#include "wizard/control/UIPackage.h"

namespace vod {

TDataConvertController::~TDataConvertController() = default;

void TDataConvertController::InitUIForSubControllers() {
  // A controller with sub-controllers must override this; the base refuses.
  if (!SubControllers.empty())
    throw Exception("Should inherited InitUIForSubControllers for " + ClassName());
}

bool TDataConvertController::HasPendingChanges() const {
  for (const TDataConvertController* sub : SubControllers)
    if (sub->HasPendingChanges()) return true;
  return false;
}

void TDataConvertController::SetUIPackage(TUIPackage* package) {
  UIPackage = package;
  CreateView();
  // View stays null unless CreateView sets it, and then no change wiring is made.
  if (View) View->OnChange = [this](TControl* sender) { ViewChanged(sender); };
  InitUIForSubControllers();
}

void TDataConvertController::ViewChanged(TControl* sender) {
  SaveToModel();
  NotifyChanged(sender);
}

void TDataConvertController::NotifyChanged(TControl* sender) {
  // Without OnChange, even the model's AfterLoad is skipped.
  if (!OnChange) return;
  if (Model && CanRefreshModel()) Model->AfterLoad();
  OnChange(sender);
}

void TDataConvertController::ForwardChanges(TDataConvertController& sub) {
  // The sub's own NotifyChanged has already refreshed its model, so this only passes the sender
  // up.
  sub.OnChange = [this](TControl* sender) {
    if (OnChange) OnChange(sender);
  };
}

void TDataConvertController::LoadSessionOptions() {
  try {
    LoadFromModel();
    for (TDataConvertController* sub : SubControllers) sub->LoadSessionOptions();
  } catch (const std::exception& e) {
    GlobalLogger().Error("Class: " + ClassName() + ".LoadSessionOptions, " + e.what());
    throw Exception("Can not load session");
  }
}

void TDataConvertController::SaveSessionOptions() {
  try {
    for (TDataConvertController* sub : SubControllers) sub->SaveSessionOptions();
    SaveToModel();
  } catch (const std::exception& e) {
    GlobalLogger().Error("Class: " + ClassName() + ".SaveSessionOptions, " + e.what());
    throw Exception("Can not save session");
  }
}

bool TDataConvertController::IsValid() {
  // The checks short-circuit in order: view, then model, then each sub-controller.
  if (View && !View->Validate()) return false;
  if (!Validate()) return false;
  for (TDataConvertController* sub : SubControllers)
    if (!sub->IsValid()) return false;
  return true;
}

void TDataConvertController::Commit() {
  SaveSessionOptions();
  NotifyChanged(nullptr);
}

TSourceOptions* TSourceController::SourceOptions() const {
  return dynamic_cast<TSourceOptions*>(Model);
}

}  // namespace vod

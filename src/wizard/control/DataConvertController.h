#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/base/Object.h"
#include "wizard/control/DataConvertView.h"

namespace vod {

class TControl;
class TDataConvertModel;
class TSourceOptions;
class TUIPackage;

// Base of every page controller: owns its view, copies values from its model into the view and
// back, validates, and tells the others when its model changed.
class TDataConvertController : public TObject {
 public:
  ~TDataConvertController() override;

  // Copies view values into the model (nothing here).
  virtual void SaveToModel() {}
  // Copies model values into the view (nothing here).
  virtual void LoadFromModel() {}
  // Creates View from the package (nothing here).
  virtual void CreateView() {}
  // Binds the sub-controllers to the package. A controller with sub-controllers overrides it;
  // the base fails with "Should inherited InitUIForSubControllers for " + the class name.
  virtual void InitUIForSubControllers();
  // The model-level check (true here).
  virtual bool Validate() { return true; }
  virtual void SetModel(TDataConvertModel* model) { Model = model; }

  // What the view configuration tells the controllers. Nothing here.
  virtual void SourceChanged() {}
  virtual void DestChanged() {}
  virtual void MappingChanged() {}
  // The request of the output page's "View": show the destination's data. Nothing here.
  virtual void ShowDestData() {}
  // Whether the model can refresh what it reads from the databases (a source without a table
  // or query cannot): NotifyChanged skips AfterLoad otherwise.
  virtual bool CanRefreshModel() const { return true; }
  // The view holds edits that were not reported yet (a query typed but not read).
  virtual bool HasPendingChanges() const;

  // Stores the package, creates the view, points its OnChange here and binds the sub-controllers.
  void SetUIPackage(TUIPackage* package);
  // SaveToModel, then NotifyChanged.
  void ViewChanged(TControl* sender);
  // With OnChange assigned: the model's AfterLoad, then OnChange.
  void NotifyChanged(TControl* sender);
  // LoadFromModel, then the sub-controllers in order. A failure is logged as
  // "Class: <class>.LoadSessionOptions, <message>" and raised as "Can not load session".
  void LoadSessionOptions();
  // The sub-controllers first, then SaveToModel. Failures: "Can not save session".
  void SaveSessionOptions();
  // False when the view refuses, the model check refuses, or a sub-controller is not valid.
  bool IsValid();
  // SaveSessionOptions, then NotifyChanged with no sender.
  void Commit();

  TUIPackage* UIPackage = nullptr;
  TDataConvertModel* Model = nullptr;
  std::unique_ptr<TDataConvertView> View;
  std::vector<TDataConvertController*> SubControllers;  // not owned
  std::function<void(TControl* sender)> OnChange;

 protected:
  // Forwards a sub-controller's changes as changes of this controller: its own model refresh
  // ran already, so OnChange is raised directly.
  void ForwardChanges(TDataConvertController& sub);
};

// The controller of a kind without such a page part: does nothing.
class TNullController : public TDataConvertController {};

// Base of the per-item source controllers: carries the set type of its source.
class TSourceController : public TDataConvertController {
 public:
  std::string SetType = "SetType1To1";
  TSourceOptions* SourceOptions() const;
};

}  // namespace vod

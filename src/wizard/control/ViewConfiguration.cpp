/*
 * Builds the eight controllers of a conversion session's window through the session's object
 * factory, ties each one to its model and its package part, and wires the change notices between
 * them. The form mapper keeps the controllers in the order they were added. The save-and-load
 * agent runs load, save and validation through that mapper. The configuration owns the
 * controllers, the mapper and the agent, so the agent and the change handlers can be used only
 * while it lives.
 */
#include "wizard/control/ViewConfiguration.h"

#include "app/ConvertApp.h"
#include "gui/control/DialogFactory.h"
#include "session/ConvertSession.h"
#include "session/SessionManager.h"
#include "session/SessionObjectFactory.h"
#include "wizard/control/DestControllers.h"
#include "wizard/control/ExecuteController.h"
#include "wizard/control/FieldMap.h"
#include "wizard/control/Packages.h"
#include "wizard/control/SourceControllers.h"
#include "wizard/control/SummaryControllers.h"

namespace vod {

// Form mapper.

void TConvertSessionFormMapper::LoadToViews() {
  for (TDataConvertController* controller : controllers_) controller->LoadSessionOptions();
}

void TConvertSessionFormMapper::SaveFromViews() {
  for (TDataConvertController* controller : controllers_) controller->SaveSessionOptions();
}

// With no controllers added, this returns true.
bool TConvertSessionFormMapper::ValidateAll() {
  for (TDataConvertController* controller : controllers_)
    if (!controller->IsValid()) return false;
  return true;
}

// Save-and-load agent.

TConvertSessionSaveLoadAgent::TConvertSessionSaveLoadAgent(TConvertSession& session,
                                                           TConvertSessionFormMapper& mapper,
                                                           TDialogFactory& dialogs)
    : session_(session), mapper_(mapper), dialogs_(dialogs) {}

TSessionManager& TConvertSessionSaveLoadAgent::Manager() const {
  TConvertApp& app = TConvertApp::Instance();
  // Raises instead of dereferencing null when the application has no session manager yet.
  if (!app.SessionManager) throw Exception("The session manager is not created");
  return *app.SessionManager;
}

bool TConvertSessionSaveLoadAgent::CloseQuery() {
  bool result = true;
  try {
    // The views are copied into the models first, so the changed-session check works on what was
    // edited.
    mapper_.SaveFromViews();
    // When nothing needs saving, the window may close without any page being validated.
    if (!Manager().QuerySaveChanged(session_)) return true;
    result = mapper_.ValidateAll();
    if (result) Manager().SaveSession(session_);
  } catch (const std::exception& error) {
    // The user asked for the session to be kept: a failed save must not close the window.
    dialogs_.ShowError(error.what());
    result = false;
  }
  return result;
}

bool TConvertSessionSaveLoadAgent::Save() {
  // Validation runs before anything is copied, so a page that refuses leaves the models as this
  // call found them.
  if (!mapper_.ValidateAll()) return false;
  mapper_.SaveFromViews();
  return Manager().SaveSession(session_);
}

void TConvertSessionSaveLoadAgent::Load(const std::string& fileName) {
  // The models are filled from the file before the views read them.
  session_.LoadFromFile(fileName);
  mapper_.LoadToViews();
}

// View configuration.

namespace {

// Converts the factory's object to T by way of TakeAs and passes along the class name that was
// expected.
template <class T>
std::unique_ptr<T> Made(std::unique_ptr<TObject> object, const char* expected) {
  return TakeAs<T>(std::move(object), expected);
}

}  // namespace

TConvertSessionViewConfiguration::TConvertSessionViewConfiguration(TConvertSession& session,
                                                                   TConvertUIPackage& package,
                                                                   TDialogFactory& dialogs) {
  TConvertSessionObjectFactory& factory = session.Factory();
  const TConvertTypeOptions& type = session.TypeOptions();
  sourceSet_ =
      Made<TDataConvertController>(factory.NewSourceSetController(type), "TDataConvertController");
  destSet_ = Made<TDestController>(factory.NewDestSetController(type), "TDestController");
  // The item map is checked for null here, so the error names the session's kind; the other
  // factory results go straight to TakeAs.
  std::unique_ptr<TObject> itemMap = factory.NewItemMapController(type);
  if (!itemMap) throw Exception("TConvertSessionViewConfiguration: no item map for " + type.Text());
  itemMap_ = Made<TDataConvertController>(std::move(itemMap), "TDataConvertController");
  fieldMap_ = Made<TFieldMapController>(factory.NewFieldMapController(type), "TFieldMapController");
  preview_ =
      Made<TDataConvertController>(factory.NewPreviewController(type), "TDataConvertController");
  rowsSelect_ = std::make_unique<TConvertRowsSelectController>();
  execute_ = Made<TConvertSessionExecuteController>(factory.NewExcuteController(type),
                                                    "TConvertSessionExecuteController");
  misc_ = std::make_unique<TConvertMiscController>();

  // The static casts give the initializer list a single element type. This order is the order in
  // which the mapper loads, saves and validates.
  for (TDataConvertController* controller :
       {sourceSet_.get(), static_cast<TDataConvertController*>(destSet_.get()), itemMap_.get(),
        static_cast<TDataConvertController*>(fieldMap_.get()), preview_.get(), rowsSelect_.get(),
        static_cast<TDataConvertController*>(execute_.get()), misc_.get()})
    mapper_.Add(*controller);

  sourceSet_->SetModel(&session.SourceSetOptions());
  destSet_->SetModel(&session.DestSetOptions());
  // The destination receives the source set's options as well as its own.
  destSet_->SetSourceSet(&session.SourceSetOptions());
  itemMap_->SetModel(&session.ItemMapOptions());
  // The field map takes the current source and destination options, not a single model; the
  // preview gets no model here.
  fieldMap_->SetOptions(&session.CurrentSourceOptions(), &session.CurrentDestOptions());
  rowsSelect_->SetModel(&session.RowsSelectOptions());
  // The execute controller takes the whole session, not one options object.
  execute_->SetSession(&session);
  misc_->SetModel(&session.MiscOptions());

  sourceSet_->SetUIPackage(package.SourceArea.get());
  destSet_->SetUIPackage(package.DestArea.get());
  itemMap_->SetUIPackage(package.ItemMap.get());
  fieldMap_->SetUIPackage(package.FieldMap.get());
  preview_->SetUIPackage(package.Preview.get());
  rowsSelect_->SetUIPackage(package.RowsSelect.get());
  execute_->SetUIPackage(package.Execute.get());
  misc_->SetUIPackage(package.Misc.get());

  // The handlers capture this and call controllers that this object owns, so they must not outlive
  // it.
  sourceSet_->OnChange = [this](TControl*) {
    destSet_->SourceChanged();
    itemMap_->SourceChanged();
    fieldMap_->SourceChanged();
    preview_->SourceChanged();
  };
  destSet_->OnChange = [this](TControl*) {
    itemMap_->DestChanged();
    fieldMap_->DestChanged();
  };
  fieldMap_->OnChange = [this](TControl*) { preview_->MappingChanged(); };

  // The agent is created last, once the mapper holds every controller; it keeps references to the
  // session and to mapper_.
  agent_ = std::make_unique<TConvertSessionSaveLoadAgent>(session, mapper_, dialogs);
}

// The destructor is defaulted here, where the controller types are complete, because the header
// only declares them and unique_ptr needs complete types to delete them.
TConvertSessionViewConfiguration::~TConvertSessionViewConfiguration() = default;

}  // namespace vod

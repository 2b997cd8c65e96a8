/*
 * Builds and drives a conversion wizard over one session. Create makes the frame, then asks the
 * factories for the source, destination, optional middle, summary and convert pages in that
 * showing order, and wires each page's buttons. It then binds the UI package to those pages,
 * creates the session, and builds the view configuration over session, package and dialogs;
 * subclasses fill in the source pages, middle pages, step names and session hooks. Next dispatches
 * on the page that was clicked: each step validates its controllers before it shows the following
 * page, and the summary page starts the run. BeginRun and EndRun switch the convert page's buttons
 * around a run, and closeAfterRun_ holds a Close pressed during a run until the run has ended.
 */
#include "wizard/control/ConvertWizard.h"

#include "app/base/Log.h"
#include "engine/ProgressDisplay.h"
#include "gui/control/DialogFactory.h"
#include "session/ConvertSession.h"
#include "session/DestSetOptions.h"
#include "session/SessionObjectFactory.h"
#include "session/SourceSetOptions.h"
#include "wizard/control/DestControllers.h"
#include "wizard/control/ExecuteController.h"
#include "wizard/control/FieldMap.h"
#include "wizard/control/ItemMap.h"
#include "wizard/control/Packages.h"
#include "wizard/control/SourceControllers.h"
#include "wizard/control/ViewConfiguration.h"

namespace vod {

TConvertWizard::TConvertWizard(const TConvertTypeOptions& typeOptions, TPageServices services)
    : typeOptions_(typeOptions.Copy()), services_(std::move(services)) {}

TConvertWizard::~TConvertWizard() {
  // The controllers' views hold the pages' controls: they go first.
  configuration_.reset();
}

const TConvertTypeOptions& TConvertWizard::TypeOptions() const {
  return *typeOptions_;
}

TPage& TConvertWizard::AddPage(const std::string& itemType, const std::string& dialogType) {
  // "ItemMap" pages come from the UI object factory as "ItemMapDlg" and ignore the item type,
  // which TNToNWizard passes empty. Every other page kind comes from the session factory for the
  // item type and page kind.
  std::unique_ptr<TObject> object =
      dialogType == "ItemMap"
          ? TConvertSessionObjectFactory::CreateUIObject("ItemMapDlg", TUIClassArgs{})
          : GlobalSessionObjectFactory().CreateDialog(itemType, dialogType);
  auto* page = dynamic_cast<TPage*>(object.get());
  // A null object, or one that is not a TPage, is refused. The message names the requested
  // type/kind pair and the real class, or "nil".
  if (!page)
    throw Exception("Cast Error: TPage to " + itemType + "/" + dialogType +
                    ", Real type: " + (object ? object->ClassName() : std::string("nil")));
  page->SetServices(&services_);
  // pageObjects_ owns the object, while pages_ keeps raw pointers in the same order. That order is
  // the showing order used by GoBack, by ShowPage's caption lookup and by the step indicator's
  // index.
  pageObjects_.push_back(std::move(object));
  pages_.push_back(page);
  frame_->AddPage(*page);
  return *page;
}

TButtonControl* TConvertWizard::Button(TPage& page, const std::string& name) const {
  // Lets callers skip a page that lacks the named control: nullptr is returned and BindControl is
  // not called.
  return page.FindPageControl(name) ? &BindControl<TButtonControl>(page, name) : nullptr;
}

// The order is required: pages exist before buttons and packages are bound, BeforeSessionCreated
// runs between package and session, and the configuration needs the session, the package and the
// dialogs.
void TConvertWizard::Create() {
  const TConvertTypeOptions& type = *typeOptions_;
  TConvertSessionObjectFactory& factory = GlobalSessionObjectFactory();
  frame_ = TakeAs<TWizardFrame>(
      TConvertSessionObjectFactory::CreateUIObject("WizardFrame", TUIClassArgs{}), "TWizardFrame");
  frame_->OnCloseRequest = [this] { return CloseRequested(); };

  CreateSourcePages();
  // Many-to-many type options ask for the "DestSet" page kind.
  DestPage = &AddPage(type.DestType, type.IsManyToMany() ? "DestSet" : "Dest");
  // Only TNToNWizard adds a middle page (the item map). This gives five pages against its five
  // step names, and four pages against four steps for the other wizards.
  CreateMiddlePages();
  SummaryPage = &AddPage(type.DestType, "Summary");
  ConvertPage = &AddPage(type.SourceType, "Convert");

  for (TPage* page : pages_) WireButtons(*page);
  // The first page has no predecessor for GoBack, so its Back button is hidden.
  if (TButtonControl* back = Button(*pages_.front(), "btnBack")) back->SetVisible(false);

  package_ = TakeAs<TConvertUIPackage>(factory.NewConvertUIPackage(type), "TConvertUIPackage");
  BeforeSessionCreated();
  BindPackages();

  session_ = factory.NewSession(type);
  AfterSessionCreated();

  if (!services_.Dialogs) throw Exception("TConvertWizard: no dialogs");
  configuration_ =
      std::make_unique<TConvertSessionViewConfiguration>(*session_, *package_, *services_.Dialogs);

  FillStepNames();
  // The step index passed is the page's index. For example, in TNToNWizard page 2 is the item map
  // page, whose step is "Map".
  for (std::size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i]->FindPageControl("wimg1"))
      BindControl<TStepControl>(*pages_[i], "wimg1").SetSteps(steps_, static_cast<int>(i));

  // Without a query window there is nothing to show the collection in.
  if (!services_.ShowMongoQuery) {
    TButtonControl& view = BindControl<TButtonControl>(*ConvertPage, "btnView");
    view.SetEnabled(false);
    view.SetHint(NotAvailableYetText);
  }
  // Stop stays disabled until BeginRun enables it.
  if (TButtonControl* stop = Button(*ConvertPage, "btnStop")) stop->SetEnabled(false);
}

void TConvertWizard::WireButtons(TPage& page) {
  // A button is wired only if the page has it. Every click runs through Guard, so a failing action
  // shows an error box instead of escaping the event.
  const auto wire = [this, &page](const char* name, std::function<void()> action) {
    if (TButtonControl* button = Button(page, name))
      button->Event("OnClick") = [this, action = std::move(action)] { Guard(action); };
  };
  wire("btnBack", [this, &page] { GoBack(page); });
  // The convert page gets the run buttons instead of Next and Cancel; the return skips those two.
  if (&page == ConvertPage) {
    wire("btnStop", [this] { Stop(); });
    wire("btnClose", [this] { CloseOutput(); });
    wire("btnSaveSession", [this] { SaveSession(); });
    wire("btnView", [this] { View(); });
    return;
  }
  wire("btnNext", [this, &page] { Next(page); });
  wire("btnCancel", [this] { CloseAll(); });
}

// EAbort is swallowed silently. Other std::exception failures are shown only when dialogs exist,
// and exceptions of any other type propagate.
void TConvertWizard::Guard(const std::function<void()>& work) {
  try {
    work();
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    if (services_.Dialogs) services_.Dialogs->ShowError(error.what());
  }
}

void TConvertWizard::BindPackages() {
  TConvertUIPackage& p = *package_;
  p.SourceArea->Bind(*SourcePage);
  p.DestArea->Bind(*DestPage);
  p.FieldMap->Bind(*DestPage);
  p.RowsSelect->Bind(*SummaryPage);
  p.Misc->Bind(*SummaryPage);
  p.Preview->Bind(*SummaryPage);
  // Without an item map page (the 1-to-1 and N-to-1 wizards), the item map part binds to the
  // destination page.
  p.ItemMap->Bind(ItemMapPage ? *ItemMapPage : *DestPage);
  p.ItemMapBound();
  p.Execute->Bind(*ConvertPage);
}

void TConvertWizard::ShowPage(TPage& page) {
  std::string caption;
  // The caption is the step name at the page's index; a page past the end of steps_ gets an empty
  // caption.
  for (std::size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i] == &page && i < steps_.size()) caption = steps_[i].Name;
  frame_->ShowPage(page, caption);
}

void TConvertWizard::ShowSummary() {
  // The summary text is rebuilt from the session on each visit, so it reflects the latest commits.
  BindControl<TTextControl>(*SummaryPage, "memSummary").SetText(session_->GetDescription());
  ShowPage(*SummaryPage);
}

void TConvertWizard::Start() {
  ShowPage(*pages_.front());
}

void TConvertWizard::LoadSession(const std::string& fileName) {
  GlobalLogger().Info("Load session file: " + fileName);
  configuration_->Agent().Load(fileName);
  ShowLoadedSession();
}

void TConvertWizard::ShowLoadedSession() {
  ShowSummary();
}

void TConvertWizard::ShowModal() {
  frame_->ShowModal();
}

void TConvertWizard::GoBack(TPage& page) {
  // Shows the page before the clicked one. A click on the first page (index 0) matches nothing and
  // does nothing; from SummaryPage in TNToNWizard (index 3) it goes to ItemMapPage.
  for (std::size_t i = 1; i < pages_.size(); ++i)
    if (pages_[i] == &page) ShowPage(*pages_[i - 1]);
}

// A page that matches no branch, such as the convert page, ignores Next. ItemMapPage is null
// outside TNToNWizard, so it never equals a real page.
void TConvertWizard::Next(TPage& page) {
  if (&page == SourcePage) {
    SourceNext();
  } else if (&page == DestPage) {
    DestNext();
  } else if (&page == ItemMapPage) {
    // An invalid item map keeps the wizard on its page.
    if (configuration_->ItemMap().IsValid()) ShowSummary();
  } else if (&page == SummaryPage) {
    StartRun();
  }
}

void TConvertWizard::SourceNext() {
  TDataConvertController& source = configuration_->SourceSet();
  if (!source.IsValid()) return;
  // A query typed but not read yet is read now, so that the next page maps its columns.
  if (source.HasPendingChanges()) source.Commit();
  ShowPage(*DestPage);
}

void TConvertWizard::DestNext() {
  // Both checks must pass before the field map is committed into the model; otherwise the page
  // stays.
  if (!configuration_->DestSet().IsValid() || !configuration_->FieldMap().IsValid()) return;
  configuration_->FieldMap().Commit();
  ShowSummary();
}

void TConvertWizard::CloseAll() {
  // Re-entry guard: frame_->Close may call back into CloseAll. The local struct's destructor
  // clears the flag when Close returns or throws.
  if (closing_) return;
  closing_ = true;
  struct TReset {
    bool& flag;
    ~TReset() { flag = false; }
  } reset{closing_};
  frame_->Close();
}

bool TConvertWizard::Running() const {
  // False until Create has built the configuration.
  return configuration_ && configuration_->Execute().Running();
}

bool TConvertWizard::CloseRequested() {
  // Closing is refused while a run is on. Off the convert page it is allowed at once; on the
  // convert page the agent's CloseQuery decides.
  if (Running()) return false;
  if (frame_->CurrentPage() != ConvertPage) return true;
  return configuration_->Agent().CloseQuery();
}

void TConvertWizard::BeginRun() {
  // All other convert-page buttons are disabled during a run, leaving Stop as the only action.
  for (const char* name : {"btnBack", "btnClose", "btnSaveSession", "btnView"})
    if (TButtonControl* button = Button(*ConvertPage, name)) button->SetEnabled(false);
  if (TButtonControl* stop = Button(*ConvertPage, "btnStop")) stop->SetEnabled(true);
  // Only the N-to-N item map controller has a results display to switch to.
  if (auto* itemMap = dynamic_cast<TNToNItemMapController*>(&configuration_->ItemMap()))
    static_cast<TItemMapView&>(*itemMap->View).ShowResults();
}

void TConvertWizard::EndRun() {
  for (const char* name : {"btnBack", "btnClose", "btnSaveSession"})
    if (TButtonControl* button = Button(*ConvertPage, name)) button->SetEnabled(true);
  if (TButtonControl* view = Button(*ConvertPage, "btnView"))
    view->SetEnabled(static_cast<bool>(services_.ShowMongoQuery));
  if (TButtonControl* stop = Button(*ConvertPage, "btnStop")) stop->SetEnabled(false);
  if (auto* itemMap = dynamic_cast<TNToNItemMapController*>(&configuration_->ItemMap()))
    Guard([itemMap] { itemMap->AfterRun(); });
  if (closeAfterRun_) {
    // The flag is cleared before CloseOutput so that the deferred close happens only once.
    closeAfterRun_ = false;
    Guard([this] { CloseOutput(); });
  }
}

void TConvertWizard::StartRun() {
  ShowPage(*ConvertPage);
  // The views' values are saved into the session before the run reads them.
  configuration_->Mapper().SaveFromViews();
  BeginRun();
  try {
    // EndRun is handed over as the completion callback. If Run throws, EndRun restores the buttons
    // and the failure is rethrown to Guard.
    configuration_->Execute().Run([this] { EndRun(); });
  } catch (...) {
    EndRun();
    throw;
  }
}

void TConvertWizard::Stop() {
  if (!Running()) return;
  configuration_->Execute().Stop();
  if (TLogListView* output = configuration_->Execute().Parts().Output.memOutput)
    output->AddLine("Stopped");
  // Close is enabled right away; pressed while the run is still ending, CloseOutput defers through
  // closeAfterRun_.
  if (TButtonControl* close = Button(*ConvertPage, "btnClose")) close->SetEnabled(true);
  if (TButtonControl* stop = Button(*ConvertPage, "btnStop")) stop->SetEnabled(false);
}

bool TConvertWizard::SaveSession() {
  return configuration_->Agent().Save();
}

void TConvertWizard::CloseOutput() {
  if (Running()) {
    // Stopped, but the current row is still being written: close once the run has ended.
    closeAfterRun_ = true;
    return;
  }
  // The window closes only when the agent's CloseQuery agrees.
  if (configuration_->Agent().CloseQuery()) CloseAll();
}

void TConvertWizard::View() {
  configuration_->DestSet().ShowDestData();
}

// The three wizards.

void T1To1Wizard::CreateSourcePages() {
  SourcePage = &AddPage(TypeOptions().SourceType, "Source");
}

void T1To1Wizard::FillStepNames() {
  steps_ = {{"Source", "Config Source"},
            {"Target", "Set Target"},
            {"Summary", "Summary"},
            {"Convert", "Convert Data"}};
}

void TNTo1Wizard::CreateSourcePages() {
  SourcePage = &AddPage(TypeOptions().SourceType, "SourceSet");
}

void TNTo1Wizard::FillStepNames() {
  steps_ = {{"Open Source", "Open Source Set"},
            {"Target", "Set Target"},
            {"Summary", "Summary"},
            {"Convert", "Convert Data"}};
}

void TNTo1Wizard::AfterSessionCreated() {
  // Marks the destination options multi-item once the session exists. TNToNWizard overrides this
  // with an empty body.
  Session().CurrentDestOptions().MultiItem = true;
}

void TNTo1Wizard::SourceNext() {
  // A different controller type makes the reference dynamic_cast throw std::bad_cast.
  auto& set = dynamic_cast<TNItemSourceSetController&>(Configuration().SourceSet());
  // The choice is committed first so that the validity check sees the current choice.
  set.ChoiceController().Commit();
  if (!set.IsValid()) return;
  // The set's first item is made current before the set is committed.
  Session().SourceSetOptions().SelectItem(0);
  set.Commit();
  ShowPage(*DestPage);
}

void TNToNWizard::CreateMiddlePages() {
  ItemMapPage = &AddPage("", "ItemMap");
}

void TNToNWizard::FillStepNames() {
  steps_ = {{"Open Source", "Open Source Set"},
            {"Target", "Set Target Set"},
            {"Map", "Map Items"},
            {"Summary", "Summary"},
            {"Convert", "Convert Data"}};
}

void TNToNWizard::BeforeSessionCreated() {
  // Runs before the session is created, when ConvertPage already exists.
  BindControl<TButtonControl>(*ConvertPage, "btnView").SetCaption("View Last");
}

void TNToNWizard::DestNext() {
  if (!Configuration().DestSet().IsValid() || !Configuration().FieldMap().IsValid()) return;
  Configuration().FieldMap().Commit();
  // Unlike the base version, it goes to the item map page; the summary follows once the item map
  // is valid.
  ShowPage(*ItemMapPage);
}

std::unique_ptr<TConvertWizard> NewConvertWizard(const std::string& convertType,
                                                 TPageServices services) {
  const TConvertTypeOptions type(convertType);
  std::unique_ptr<TConvertWizard> wizard;
  switch (type.Kind()) {
    case TConvertKind::OneToOne:
      wizard = std::make_unique<T1To1Wizard>(type, std::move(services));
      break;
    case TConvertKind::ManyToOne:
      wizard = std::make_unique<TNTo1Wizard>(type, std::move(services));
      break;
    case TConvertKind::ManyToMany:
      wizard = std::make_unique<TNToNWizard>(type, std::move(services));
      break;
    case TConvertKind::Invalid:
      // An invalid kind throws with the type's text; the other kinds get a wizard that has already
      // run Create.
      throw Exception("No wizard for the session kind " + type.Text());
  }
  wizard->Create();
  return wizard;
}

}  // namespace vod

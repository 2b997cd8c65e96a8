#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/base/Object.h"
#include "wizard/control/Controls.h"

namespace vod {

class TConvertSession;
class TConvertTypeOptions;
class TConvertUIPackage;
class TConvertSessionViewConfiguration;

// The window that shows one page of a wizard at a time. The windowed front end shows it as a
// modal dialog that does not block its caller; tests use a plain object.
class TWizardFrame : public TObject {
 public:
  virtual void AddPage(TPage& page) = 0;
  // Shows the page (the others are hidden) with its step name as the window's caption.
  virtual void ShowPage(TPage& page, const std::string& caption) = 0;
  virtual TPage* CurrentPage() const = 0;
  // Shows the window, modal to the rest of the program; returns at once. OnClosed tells when it
  // closed.
  virtual void ShowModal() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // The window's close box: true lets it close.
  std::function<bool()> OnCloseRequest;
  std::function<void()> OnClosed;
};

// A wizard over one session of one kind: its pages in showing order, the step names, the page
// packages and the view configuration. Made for a type record (T1To1Wizard for tables and
// queries into a collection, TNTo1Wizard for similar tables into one collection, TNToNWizard for
// tables into collections).
class TConvertWizard : public TObject {
 public:
  // Builds everything: pages, handlers, packages, the empty session, the view configuration,
  // the step indicator of every page. Call Create right after construction.
  TConvertWizard(const TConvertTypeOptions& typeOptions, TPageServices services);
  ~TConvertWizard() override;
  void Create();

  // Shows the first page.
  void Start();
  // Logs "Load session file: " + file, loads the session into models and views, and shows the
  // summary page with the session.
  void LoadSession(const std::string& fileName);
  // Shows the wizard's window modally (it returns at once; the frame's OnClosed tells when the
  // wizard is done).
  void ShowModal();

  // Navigation (the pages' buttons).
  void GoBack(TPage& page);
  void Next(TPage& page);
  // Closes the wizard's window.
  void CloseAll();
  // Running (Next on the summary page) and the output page's buttons.
  void StartRun();
  void Stop();
  bool SaveSession();
  // "Close": may close unless a run is on (then it closes when the run has ended).
  void CloseOutput();
  void View();
  bool Running() const;

  TConvertSession& Session() const { return *session_; }
  TConvertSessionViewConfiguration& Configuration() const { return *configuration_; }
  TConvertUIPackage& Package() const { return *package_; }
  TWizardFrame& Frame() const { return *frame_; }
  const std::vector<TPage*>& Pages() const { return pages_; }
  const std::vector<TStepControl::TStep>& StepNames() const { return steps_; }
  TPage* SourcePage = nullptr;
  TPage* DestPage = nullptr;
  TPage* ItemMapPage = nullptr;
  TPage* SummaryPage = nullptr;
  TPage* ConvertPage = nullptr;
  TPageServices& Services() { return services_; }

 protected:
  virtual void CreateSourcePages() = 0;
  virtual void CreateMiddlePages() {}
  virtual void FillStepNames() = 0;
  virtual void BindPackages();
  virtual void AfterSessionCreated() {}
  virtual void BeforeSessionCreated() {}
  // Next on the source page.
  virtual void SourceNext();
  // Next on the destination page.
  virtual void DestNext();
  virtual void ShowLoadedSession();

  // The page the factory makes for the item type and page kind, appended to the page list.
  TPage& AddPage(const std::string& itemType, const std::string& dialogType);
  void ShowPage(TPage& page);
  void ShowSummary();
  const TConvertTypeOptions& TypeOptions() const;
  std::vector<TStepControl::TStep> steps_;

 private:
  void WireButtons(TPage& page);
  void BeginRun();
  void EndRun();
  bool CloseRequested();
  // Runs a button's work; its failure is shown and the wizard goes on.
  void Guard(const std::function<void()>& work);
  TButtonControl* Button(TPage& page, const std::string& name) const;

  std::unique_ptr<TConvertTypeOptions> typeOptions_;
  TPageServices services_;
  // The frame and the pages go last: the views hold their controls.
  std::unique_ptr<TWizardFrame> frame_;
  std::vector<std::unique_ptr<TObject>> pageObjects_;
  std::vector<TPage*> pages_;
  std::unique_ptr<TConvertUIPackage> package_;
  std::unique_ptr<TConvertSession> session_;
  std::unique_ptr<TConvertSessionViewConfiguration> configuration_;
  bool closing_ = false;
  bool closeAfterRun_ = false;
};

// Tables and queries into one collection.
class T1To1Wizard : public TConvertWizard {
 public:
  using TConvertWizard::TConvertWizard;

 protected:
  void CreateSourcePages() override;
  void FillStepNames() override;
};

// Similar tables into one collection.
class TNTo1Wizard : public TConvertWizard {
 public:
  using TConvertWizard::TConvertWizard;

 protected:
  void CreateSourcePages() override;
  void FillStepNames() override;
  void AfterSessionCreated() override;
  void SourceNext() override;
};

// Tables into collections.
class TNToNWizard : public TNTo1Wizard {
 public:
  using TNTo1Wizard::TNTo1Wizard;

 protected:
  void CreateMiddlePages() override;
  void FillStepNames() override;
  void AfterSessionCreated() override {}
  void BeforeSessionCreated() override;
  void DestNext() override;
};

// The wizard of a session kind ("TableToMongoCollection", ...), created.
std::unique_ptr<TConvertWizard> NewConvertWizard(const std::string& convertType,
                                                 TPageServices services);

}  // namespace vod

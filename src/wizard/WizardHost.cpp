/*
 * Ties the conversion wizards to the Qt front end. Two mutex-guarded, process-wide hooks hold the
 * query viewer and the task-schedule starter that other libraries set. TWizardHost binds the
 * session manager's and batch-file maker's callbacks to Qt dialogs in its constructor and clears
 * them in its destructor. Open leases both runners, builds the wizard with its page services once
 * the lease calls back, and shows it. Finish runs when the wizard's frame closes or opening fails:
 * it drops the wizard and the lease and clears busy_.
 */
#include "wizard/WizardHost.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <mutex>

#include "app/ConvertApp.h"
#include "app/base/Exception.h"
#include "app/base/Folders.h"
#include "gui/ConnectionLease.h"
#include "gui/ThreadJobRunner.h"
#include "gui/control/DialogFactory.h"
#include "session/SessionManager.h"
#include "session/SessionObjectFactory.h"
#include "source/DBObjectFactory.h"
#include "tasks/LogonBatchFileCreator.h"
#include "wizard/BatchFileCreateDlg.h"
#include "wizard/Pages.h"
#include "wizard/SessionSaveDlg.h"
#include "wizard/ViewDataForm.h"
#include "wizard/WizardForm.h"
#include "wizard/control/ConvertWizard.h"
#include "wizard/control/WizardRegistration.h"

namespace vod {
namespace {

// A hook another front-end library sets once; read on the window's thread, set from anywhere.
template <class Function>
class THook {
 public:
  void Set(Function function) {
    std::lock_guard lock(mutex_);
    function_ = std::move(function);
  }
  // Returns a copy taken under the lock, so the caller can run it even if another thread replaces
  // the hook meanwhile.
  Function Get() {
    std::lock_guard lock(mutex_);
    return function_;
  }

 private:
  std::mutex mutex_;
  Function function_;
};

THook<std::function<void(const std::string&)>>& ViewerHook() {
  static THook<std::function<void(const std::string&)>> hook;
  return hook;
}

THook<TTaskScheduleStarter>& ScheduleHook() {
  static THook<TTaskScheduleStarter> hook;
  return hook;
}

std::function<void(const std::string&)> CurrentViewer() {
  return ViewerHook().Get();
}

}  // namespace

void SetMongoQueryViewer(std::function<void(const std::string& shellText)> viewer) {
  ViewerHook().Set(std::move(viewer));
}

bool HasMongoQueryViewer() {
  return static_cast<bool>(CurrentViewer());
}

void SetTaskScheduleStarter(TTaskScheduleStarter starter) {
  ScheduleHook().Set(std::move(starter));
}

bool HasTaskScheduleStarter() {
  return static_cast<bool>(ScheduleHook().Get());
}

TWizardHost::TWizardHost(TJobRunner& sourceRunner, TJobRunner& targetRunner,
                         TDialogFactory& dialogs, QWidget* owner)
    : sourceRunner_(sourceRunner),
      targetRunner_(targetRunner),
      dialogs_(dialogs),
      owner_(owner),
      runRunner_(std::make_unique<TThreadJobRunner>("vod-run")) {
  RegisterWizardControlClasses();
  RegisterWizardPages();
  // Process-wide: the destructor resets it only if it still names this host's window.
  TWizardForm::DefaultOwner() = owner;

  TConvertApp& app = TConvertApp::Instance();
  if (app.SessionManager) {
    app.SessionManager->Confirm = [this](const std::string& question) {
      return dialogs_.AskYesNo(question);
    };
    app.SessionManager->SaveDialog = [this](TSessionSaveRequest& request) {
      return TSessionSaveDlg::Run(request, dialogs_, QApplication::activeWindow());
    };
  }
  if (app.LogonBatchFileCreator) {
    app.LogonBatchFileCreator->PrepareDialog = [this](TLogonBatchFileCreateDlg& dialog) {
      dialog.ShowModal = [this](TLogonBatchFileCreateDlg& d) {
        return TBatchFileCreateForm::Run(d, dialogs_, QApplication::activeWindow());
      };
      dialog.ShowMessage = [this](const std::string& text) { dialogs_.ShowMessage(text); };
      dialog.OpenInEditor = [this](const std::string& file) {
        if (!dialogs_.OpenDocument(file))
          dialogs_.ShowError("Cannot open \"" + file + "\": no program to show it was found.");
      };
      // The starter is read each time a dialog is prepared, so one set later reaches the next
      // dialog; while none is set, OpenTaskList is not assigned here.
      if (TTaskScheduleStarter starter = ScheduleHook().Get()) {
        // Over the batch-file dialog, which is the active window when its button is pressed.
        dialog.OpenTaskList = [starter](const std::string& script) {
          starter(QApplication::activeWindow(), script);
        };
      }
    };
  }
}

TWizardHost::~TWizardHost() {
  // The wizard goes before the lease it was opened under, the reverse of the order in Open.
  wizard_.reset();
  lease_.reset();
  // owner_ is a QPointer, so it reads null once the window is gone; a default owner that another
  // host set is left alone.
  if (TWizardForm::DefaultOwner() == owner_.data()) TWizardForm::DefaultOwner() = nullptr;
  // When no application object exists any more, its callbacks are not touched.
  if (TApp::Exists()) {
    TConvertApp& app = TConvertApp::Instance();
    if (app.SessionManager) {
      app.SessionManager->Confirm = nullptr;
      app.SessionManager->SaveDialog = nullptr;
    }
    if (app.LogonBatchFileCreator) app.LogonBatchFileCreator->PrepareDialog = nullptr;
  }
  runRunner_->Stop();
}

void TWizardHost::StartWizard(const std::string& convertType) {
  Open(convertType, [](TConvertWizard& wizard) { wizard.Start(); });
}

void TWizardHost::OpenSession(const std::string& convertType, const std::string& fileName) {
  std::string kind = convertType;
  // The file's own kind wins only when the file exists and is recognized with a non-empty kind;
  // otherwise the requested kind is used.
  if (FileExists(fileName)) {
    const std::string recognized =
        GlobalSessionObjectFactory().RecognizeTypeOptions(fileName)->ConvertType;
    if (!recognized.empty()) kind = recognized;
  }
  Open(kind, [fileName](TConvertWizard& wizard) { wizard.LoadSession(fileName); });
}

void TWizardHost::CreateBatchFile() {
  TConvertApp& app = TConvertApp::Instance();
  if (!app.LogonBatchFileCreator) throw Exception("The batch-file maker is not created");
  app.LogonBatchFileCreator->Show();
}

void TWizardHost::Open(const std::string& convertType,
                       std::function<void(TConvertWizard&)> prepare) {
  // busy_ stays true from here until Finish, so a request made while the lease is pending or a
  // wizard is open is dropped without notice.
  if (busy_) return;
  busy_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  lease_ =
      std::make_unique<TConnectionLease>(std::vector<TJobRunner*>{&sourceRunner_, &targetRunner_});
  // The body runs when the lease reports both runners held; the wait cursor stays until then, or
  // until an error is reported.
  lease_->Acquire([this, convertType, prepare = std::move(prepare)] {
    try {
      TPageServices services;
      services.Dialogs = &dialogs_;
      services.RunRunner = runRunner_.get();
      services.ShowSourceData = [this](const std::string& statement) {
        TViewDataForm form(QApplication::activeWindow());
        form.ShowData(RequireSourceObjectFactory(), statement);
      };
      if (auto viewer = CurrentViewer()) {
        services.ShowMongoQuery = [this, viewer](const std::string& text) {
          // The query window works on the MongoDB runner: it may, while it is shown.
          auto pause = lease_ ? lease_->Pause(targetRunner_) : nullptr;
          viewer(text);
        };
      }
      wizard_ = NewConvertWizard(convertType, std::move(services));
      wizard_->Frame().OnClosed = [this] {
        // Not inside the frame's own signal: it goes with the wizard.
        QTimer::singleShot(0, this, [this] { Finish(); });
      };
      prepare(*wizard_);
      QApplication::restoreOverrideCursor();
      wizard_->ShowModal();
      emit WizardOpened();
    } catch (const std::exception& error) {
      QApplication::restoreOverrideCursor();
      dialogs_.ShowError(error.what());
      Finish();
    }
  });
}

// Emits WizardClosed before calling OnWizardClosed, and does both only after the wizard and lease
// are gone.
void TWizardHost::Finish() {
  wizard_.reset();
  lease_.reset();
  busy_ = false;
  emit WizardClosed();
  if (OnWizardClosed) OnWizardClosed();
}

}  // namespace vod

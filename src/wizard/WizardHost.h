#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace vod {

class TConnectionLease;
class TConvertWizard;
class TDialogFactory;
class TJobRunner;
class TThreadJobRunner;

// The query window the wizards' "View" shows (modal) on "db.<collection>.find()". Set by the
// library that draws that window; while none is set, "View" is disabled ("Not available yet").
void SetMongoQueryViewer(std::function<void(const std::string& shellText)> viewer);
bool HasMongoQueryViewer();

// What "Create && Schedule Task" of the batch-file dialog opens once the script is written: the
// new-task wizard preset to run that script, over the given window. Set by the library that
// draws the task windows; while none is set, the button is disabled ("Not available yet").
using TTaskScheduleStarter = std::function<void(QWidget* parent, const std::string& scriptFile)>;
void SetTaskScheduleStarter(TTaskScheduleStarter starter);
bool HasTaskScheduleStarter();

// Starts the conversion wizards of a main window and opens saved sessions in them, one wizard at
// a time. While a wizard is open it holds both connections (TConnectionLease): its pages read
// the catalogues on the window's thread, and a run goes on a thread of its own; nothing else
// touches the connections meanwhile. Also binds the application's session manager (the save
// question and the "Save Session" dialog) and batch-file maker ("Create Batch File") to Qt
// dialogs for its lifetime. Destroy it before the runners stop.
class TWizardHost : public QObject {
  Q_OBJECT

 public:
  TWizardHost(TJobRunner& sourceRunner, TJobRunner& targetRunner, TDialogFactory& dialogs,
              QWidget* owner);
  ~TWizardHost() override;

  // The wizard of a session kind ("TableToMongoCollection", ...), on its first page.
  void StartWizard(const std::string& convertType);
  // A saved session in the wizard of its kind (the kind of the file wins over the one asked
  // for), on its summary page.
  void OpenSession(const std::string& convertType, const std::string& fileName);
  // "Create Batch File" for any saved session.
  void CreateBatchFile();

  // The open wizard (null while none is).
  TConvertWizard* Wizard() const { return wizard_.get(); }
  bool Busy() const { return busy_; }
  // A wizard closed: the main window comes to the front.
  std::function<void()> OnWizardClosed;

 signals:
  void WizardOpened();
  void WizardClosed();

 private:
  void Open(const std::string& convertType, std::function<void(TConvertWizard&)> prepare);
  void Finish();

  TJobRunner& sourceRunner_;
  TJobRunner& targetRunner_;
  TDialogFactory& dialogs_;
  QPointer<QWidget> owner_;
  std::unique_ptr<TThreadJobRunner> runRunner_;
  std::unique_ptr<TConnectionLease> lease_;
  std::unique_ptr<TConvertWizard> wizard_;
  bool busy_ = false;
};

}  // namespace vod

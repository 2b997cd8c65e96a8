#pragma once

#include <QDialog>

#include <string>
#include <utility>

#include "tasks/ui/NewTaskWizardController.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace vod {

class TDialogFactory;
class TTriggerPanelView;

// "Scheduled task wizard": the pages "Custom Data", "Task Name", "Trigger Details",
// "Account Info" and "Finish" one at a time with "< &Back", "&Next >" ("&Finish" on the last
// page) and "Cancel". The logic is TNewTaskWizardController's; the window shows its page and
// values and forwards the buttons. Closing the window cancels.
class TNewTaskWizard : public QDialog {
  Q_OBJECT

 public:
  // application: the program the new task starts (empty: this program).
  TNewTaskWizard(TTaskScheduler& scheduler, const std::string& application, TDialogFactory& dialogs,
                 QWidget* parent);

  TNewTaskWizardController& Controller() { return controller_; }

  void reject() override;

 private:
  QWidget* BuildCustomData();
  QWidget* BuildTaskName();
  QWidget* BuildTriggerDetails();
  QWidget* BuildAccountInfo();
  QWidget* BuildFinish();
  void Browse();
  void Next();
  void Back();
  // The controls into the controller, and the controller's page and values into the controls.
  void TakeValues();
  void ShowPage();
  void UpdateStates();

  TDialogFactory& dialogs_;
  TNewTaskWizardController controller_;
  QLabel* lblPageTitle_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QPushButton *btnBack_ = nullptr, *btnNext_ = nullptr, *btnCancel_ = nullptr;
  // Custom Data.
  QLineEdit *edtApplicationName_ = nullptr, *edtParameters_ = nullptr, *edtWorkDir_ = nullptr,
            *edtCreator_ = nullptr;
  QPlainTextEdit* memComments_ = nullptr;
  QCheckBox* chkHighestPrivileges_ = nullptr;
  // Task Name.
  QLineEdit* edtTaskName_ = nullptr;
  QComboBox* cbTriggerType_ = nullptr;
  QGroupBox* grpUser_ = nullptr;
  QRadioButton *rbAnyUser_ = nullptr, *rbSpecificUser_ = nullptr;
  QLineEdit* edUser_ = nullptr;
  QGroupBox* grpConnection_ = nullptr;
  QRadioButton *rbRemote_ = nullptr, *rbLocal_ = nullptr;
  // Trigger Details.
  TTriggerPanelView* trigger_ = nullptr;
  // Account Info.
  QLineEdit *edtAccount_ = nullptr, *edtPassword1_ = nullptr;
  // Finish.
  QLabel *lblFinishName_ = nullptr, *lblFinishSchedule_ = nullptr;
  bool loading_ = false;
};

// Runs the wizard modally over parent: whether it ended with "&Finish", and the task it made.
std::pair<bool, TTaskItem*> ShowNewTaskWizard(TTaskScheduler& scheduler,
                                              const std::string& application,
                                              TDialogFactory& dialogs, QWidget* parent);

}  // namespace vod

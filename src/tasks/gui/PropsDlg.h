#pragma once

#include <QDialog>

#include <array>

#include "tasks/ui/TaskPropertiesController.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QStackedWidget;
class QTableWidget;

namespace vod {

class TDialogFactory;
class TTriggerPanelView;

// The task's properties ("%s Properties") on the pages "Task", "Schedule", "Settings" and
// "Custom", with "OK" and "Cancel". The logic is TTaskPropertiesController's; OK writes the
// controls into it and saves the task, and the dialog stays open when that fails.
class TPropsDlg : public QDialog {
  Q_OBJECT

 public:
  TPropsDlg(TTaskPropertiesController& controller, TDialogFactory& dialogs, QWidget* parent);

 private:
  QWidget* BuildTask();
  QWidget* BuildSchedule();
  QWidget* BuildSettings();
  QWidget* BuildCustom();
  void ShowActions();
  void SelectAction(int row);
  void TakeAction();
  void SelectScheduleLine(int line);
  void ShowScheduleLines();
  void ShowDurations();
  void TakeValues();
  void Ok();

  TTaskPropertiesController& controller_;
  TDialogFactory& dialogs_;
  bool loading_ = false;
  // Task.
  QTableWidget* grdActions_ = nullptr;
  QStackedWidget* actionPanels_ = nullptr;
  QLineEdit *edtExecName_ = nullptr, *edtExecParameters_ = nullptr, *edtExecStartIn_ = nullptr;
  QLineEdit *edtEmailFrom_ = nullptr, *edtEmailTo_ = nullptr, *edtEmailSubject_ = nullptr,
            *edtEmailServer_ = nullptr;
  QPlainTextEdit* memEmailMessage_ = nullptr;
  QLineEdit* edtMessageTitle_ = nullptr;
  QPlainTextEdit* memMessageText_ = nullptr;
  QCheckBox* chkHighestPrivileges_ = nullptr;
  // Schedule.
  QComboBox* cbSchedule_ = nullptr;
  TTriggerPanelView* trigger_ = nullptr;
  // Settings.
  QListWidget* lstFlags_ = nullptr;
  QCheckBox *chkIdleFor_ = nullptr, *chkRestart_ = nullptr, *chkStopAfter_ = nullptr;
  QComboBox *cbIdleFor_ = nullptr, *cbIdleWait_ = nullptr, *cbRestart_ = nullptr,
            *cbStopAfter_ = nullptr, *cbDeleteAfter_ = nullptr;
  QSpinBox* seRestartCount_ = nullptr;
  // Custom.
  QPlainTextEdit* memComments_ = nullptr;
};

// The properties dialog over parent for the controller (ShowTaskProperties runs it); returns when
// it is closed.
void RunPropsDlg(TTaskPropertiesController& controller, TDialogFactory& dialogs, QWidget* parent);

}  // namespace vod

#pragma once

#include <QDialog>

namespace vod {

class TDialogFactory;
class TFileNameEdit;
class TLogonBatchFileCreateDlg;

// "Create Batch File": the two logons (passwords hidden), the session, log and script files,
// "OK" (writes the logon sections into the session file and the script, then opens the script
// in the desktop's text editor), "Create && Schedule Task" (writes the same, then opens the
// new-task wizard on the script through SetTaskScheduleStarter; disabled while none is set)
// and "Cancel".
class TBatchFileCreateForm : public QDialog {
  Q_OBJECT

 public:
  TBatchFileCreateForm(TLogonBatchFileCreateDlg& dialog, TDialogFactory& dialogs,
                       QWidget* owner = nullptr);
  // Shows it; true when the script was written.
  static bool Run(TLogonBatchFileCreateDlg& dialog, TDialogFactory& dialogs, QWidget* owner);

 private:
  void Ok();
  void TakeEdits();
  TLogonBatchFileCreateDlg& dialog_;
  TDialogFactory& dialogs_;
  TFileNameEdit* session_;
  TFileNameEdit* log_;
  TFileNameEdit* batch_;
};

}  // namespace vod

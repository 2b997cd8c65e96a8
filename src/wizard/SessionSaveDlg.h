#pragma once

#include <QDialog>

#include "session/SessionManager.h"

class QLabel;

namespace vod {

class TDialogFactory;
class TFileNameEdit;

// "Save Session": the session's description, its file ("Session File", typed or chosen with the
// file dialog), "OK", "Save && Make Batch File" and "Cancel". Both saving buttons check and
// complete the name first (ValidateSessionFileName) and keep the dialog open when it is not
// valid.
class TSessionSaveDlg : public QDialog {
  Q_OBJECT

 public:
  TSessionSaveDlg(TSessionSaveRequest& request, TDialogFactory& dialogs, QWidget* owner = nullptr);
  // True when the user confirmed a valid name (request.FileName, request.MakeBatchFile).
  static bool Run(TSessionSaveRequest& request, TDialogFactory& dialogs, QWidget* owner);

 private:
  void Confirm(bool makeBatchFile);
  TSessionSaveRequest& request_;
  TDialogFactory& dialogs_;
  TFileNameEdit* edit_;
};

}  // namespace vod

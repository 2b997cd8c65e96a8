#pragma once

#include <QDialog>

#include "tasks/ui/TaskAccountController.h"

class QCheckBox;
class QLineEdit;

namespace vod {

// "Task Account Details": the SYSTEM account (root's crontab) or a user name and password, with
// "OK" and "Cancel". OK writes the controls into the controller.
class TfrmTaskAccount : public QDialog {
  Q_OBJECT

 public:
  TfrmTaskAccount(TTaskAccountController& controller, QWidget* parent);

  void accept() override;

 private:
  void UpdateStates();

  TTaskAccountController& controller_;
  QCheckBox* chkSystem_ = nullptr;
  QLineEdit* edtUserName_ = nullptr;
  QLineEdit* edtPassword_ = nullptr;
  QCheckBox* chkShowPassword_ = nullptr;
};

// Runs the account dialog modally over parent; true on OK (the controller holds the choice).
bool RunTaskAccountDlg(TTaskAccountController& controller, QWidget* parent);

}  // namespace vod

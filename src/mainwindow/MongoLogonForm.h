#pragma once

#include "mainwindow/LogonForm.h"
#include "mainwindow/control/MongoLogonController.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace vod {

// The MongoDB logon form: "Server", "Port", "Username", "Password" with "Save Password",
// "Auth Database", "Database", "Use TLS" with its "CA File", and a "Connection String" that
// fills the fields from a mongodb:// address.
class TMongoLogonForm : public TLogonForm {
  Q_OBJECT

 public:
  TMongoLogonForm(TMongoLogonController& controller, TDialogFactory& dialogs,
                  QWidget* parent = nullptr);
  QWidget& FirstField() const override;

 protected:
  void ReadFields() override;
  void ShowFields() override;

 private:
  void ApplyConnectionString();

  TMongoLogonController& controller_;
  TDialogFactory& dialogs_;
  QLineEdit* edAuthDatabase_ = nullptr;
  QCheckBox* chkUseTLS_ = nullptr;
  QLineEdit* edTLSCAFile_ = nullptr;
  QToolButton* btnTLSCAFile_ = nullptr;
  QLineEdit* edConnectionString_ = nullptr;
  QPushButton* btnApplyConnectionString_ = nullptr;
};

}  // namespace vod

#pragma once

#include "mainwindow/LogonForm.h"
#include "mainwindow/control/PostgresLogonController.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace vod {

// The PostgreSQL logon form: "Server", "Port", "Username", "Password" with "Save Password",
// "Database" and "Use Unicode" on the tab "Database"; the SSH tunnel on the tab "SSH Tunnel"; the
// TLS mode and the CA file on the tab "TLS".
class TPostgresLogonForm : public TLogonForm {
  Q_OBJECT

 public:
  TPostgresLogonForm(TPostgresLogonController& controller, QWidget* parent = nullptr);
  QWidget& FirstField() const override;

 protected:
  void ReadFields() override;
  void ShowFields() override;

 private:
  QWidget* BuildDatabaseTab();
  QWidget* BuildSSHTab();
  QWidget* BuildTLSTab();
  void ShowSSHState();
  void ShowTLSState();

  TPostgresLogonController& controller_;
  QTabWidget* pgcLogon_ = nullptr;
  QCheckBox* chkUseUnicode_ = nullptr;
  QCheckBox* chkUseSSH_ = nullptr;
  QLineEdit* edSSHHost_ = nullptr;
  QSpinBox* edtSSHPort_ = nullptr;
  QLineEdit* edSSHUserName_ = nullptr;
  QLineEdit* edSSHPassword_ = nullptr;
  QCheckBox* chkSSHSavePassword_ = nullptr;
  QWidget* sshFields_ = nullptr;
  QComboBox* cbbSSLMode_ = nullptr;
  QLineEdit* edSSLCAFile_ = nullptr;
  QToolButton* btnSSLCAFile_ = nullptr;
};

}  // namespace vod

/*
 * A modal dialog that edits a TTaskAccountController's account choice. The constructor loads every
 * control from the controller's fields. The two check boxes write their state back as soon as they
 * toggle and then refresh which controls are enabled. accept copies all four controls into the
 * controller before closing. RunTaskAccountDlg builds the dialog on the stack and reports whether
 * OK closed it.
 */
#include "tasks/gui/TaskAccountDlg.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "tasks/gui/TaskWidgets.h"

namespace vod {

TfrmTaskAccount::TfrmTaskAccount(TTaskAccountController& controller, QWidget* parent)
    : QDialog(parent), controller_(controller) {
  setObjectName(QStringLiteral("frmTaskAccount"));
  setWindowTitle(QString::fromLatin1(TTaskAccountController::Caption));
  setModal(true);
  chkSystem_ = Named(
      new QCheckBox(QString::fromLatin1(TTaskAccountController::SystemCaption), this), "chkSystem");
  edtUserName_ = Named(new QLineEdit(this), "edtUserName");
  edtPassword_ = Named(new QLineEdit(this), "edtPassword");
  chkShowPassword_ =
      Named(new QCheckBox(QStringLiteral("&Show password"), this), "chkShowPassword");
  // The enabled state comes from the controller and the checked state from its field; the
  // user-name fields get their enabled state later, from UpdateStates.
  chkSystem_->setEnabled(controller_.SystemEnabled());
  chkSystem_->setChecked(controller_.SystemChecked);
  edtUserName_->setText(QText(controller_.UserName));
  edtPassword_->setText(QText(controller_.Password));
  chkShowPassword_->setChecked(controller_.ShowPassword);

  auto* form = new QFormLayout;
  form->addRow(NewBuddyLabel("&User name:", edtUserName_, this), edtUserName_);
  form->addRow(NewBuddyLabel("&Password:", edtPassword_, this), edtPassword_);
  form->addRow(QString(), chkShowPassword_);
  // OK calls the overriding accept, so the controls are stored before the dialog closes. Cancel
  // only rejects, so any toggles already written by the handlers below stay in the controller.
  QHBoxLayout* buttons = NewOkCancelRow(this, [this] { accept(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(chkSystem_);
  layout->addLayout(form);
  layout->addWidget(NewHint(QStringLiteral("The task runs as the owner of the crontab that holds "
                                           "it: the SYSTEM account is root's crontab. The "
                                           "password is not stored."),
                            "lblAccountHint", this));
  layout->addStretch(1);
  layout->addLayout(buttons);
  setMinimumWidth(460);

  // The field is written before UpdateStates because UpdateStates reads the controller, not the
  // check box.
  connect(chkSystem_, &QCheckBox::toggled, this, [this](bool on) {
    controller_.SystemChecked = on;
    UpdateStates();
  });
  connect(chkShowPassword_, &QCheckBox::toggled, this, [this](bool on) {
    controller_.ShowPassword = on;
    UpdateStates();
  });
  // Brings the enabled states and the echo mode in line with the loaded values before the dialog
  // first shows.
  UpdateStates();
}

void TfrmTaskAccount::UpdateStates() {
  const bool user = controller_.UserFieldsEnabled();
  edtUserName_->setEnabled(user);
  edtPassword_->setEnabled(user);
  chkShowPassword_->setEnabled(user);
  // A non-zero PasswordChar masks the password; zero shows it as typed.
  edtPassword_->setEchoMode(controller_.PasswordChar() ? QLineEdit::Password : QLineEdit::Normal);
}

void TfrmTaskAccount::accept() {
  // Typed user name and password reach the controller only here.
  controller_.SystemChecked = chkSystem_->isChecked();
  controller_.UserName = StdText(edtUserName_->text());
  controller_.Password = StdText(edtPassword_->text());
  controller_.ShowPassword = chkShowPassword_->isChecked();
  QDialog::accept();
}

bool RunTaskAccountDlg(TTaskAccountController& controller, QWidget* parent) {
  TfrmTaskAccount dialog(controller, parent);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace vod

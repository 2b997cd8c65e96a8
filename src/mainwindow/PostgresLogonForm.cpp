/*
 * Builds the PostgreSQL logon form as three tabs (connection fields, SSH tunnel, TLS) inside the
 * base logon form, and moves values between those widgets and the controller's Fields. The
 * constructor builds the tabs, hands the tab widget to BuildForm, sets the keyboard order and
 * fills the widgets with ShowFields. ReadFields copies them back after the base class has read its
 * common rows. ShowSSHState and ShowTLSState enable the tunnel fields and the CA file row from the
 * current check box and mode; they run on each toggle and again at the end of ShowFields.
 */
#include "mainwindow/PostgresLogonForm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "mainwindow/FormControls.h"
#include "source/UniConnection.h"

namespace vod {

TPostgresLogonForm::TPostgresLogonForm(TPostgresLogonController& controller, QWidget* parent)
    : TLogonForm(controller, parent), controller_(controller) {
  setObjectName(QStringLiteral("PostgresLogonForm"));
  pgcLogon_ = new QTabWidget(this);
  pgcLogon_->setObjectName(QStringLiteral("pgcLogon"));
  pgcLogon_->addTab(BuildDatabaseTab(), QStringLiteral("Database"));
  pgcLogon_->addTab(BuildSSHTab(), QStringLiteral("SSH Tunnel"));
  pgcLogon_->addTab(BuildTLSTab(), QStringLiteral("TLS"));
  BuildForm(pgcLogon_);
  // The tab chain covers only the Database tab: server, port, username, password, save password,
  // database, Use Unicode.
  setTabOrder(edServer_, edtPort_);
  setTabOrder(edtPort_, edUsername_);
  setTabOrder(edUsername_, edPassword_);
  setTabOrder(edPassword_, chkSavePassword_);
  setTabOrder(chkSavePassword_, cbbDatabase_);
  setTabOrder(cbbDatabase_, chkUseUnicode_);
  // Runs last, once every widget exists and the toggle connections are made, so the enable states
  // follow the loaded values.
  ShowFields();
}

QWidget* TPostgresLogonForm::BuildDatabaseTab() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("tsDatabase"));
  auto* form = new QFormLayout(page);
  // AddCommonRows runs first because the Database row below takes cbbDatabase_, which this method
  // does not create.
  AddCommonRows(page, form);
  chkUseUnicode_ = NewCheck(page, "chkUseUnicode", "Use Unicode");
  form->addRow(NewLabel(page, "Database", cbbDatabase_), cbbDatabase_);
  // An empty label puts the check box in the field column, under the Database box.
  form->addRow(QString(), chkUseUnicode_);
  return page;
}

QWidget* TPostgresLogonForm::BuildSSHTab() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("tsSSH"));
  chkUseSSH_ = NewCheck(page, "chkUseSSH", "Use SSH Tunnel");
  // The tunnel fields share one container so ShowSSHState can enable or disable all of them with
  // one call, while chkUseSSH_ stays outside it and usable.
  sshFields_ = new QWidget(page);
  edSSHHost_ = NewEdit(sshFields_, "edSSHHost");
  edtSSHPort_ = NewPortEdit(sshFields_, "edtSSHPort", 22);
  edSSHUserName_ = NewEdit(sshFields_, "edSSHUserName");
  edSSHPassword_ = NewEdit(sshFields_, "edSSHPassword", true);
  chkSSHSavePassword_ = NewCheck(sshFields_, "chkSSHSavePassword", "Save SSH Password");
  auto* note = new QLabel(
      QStringLiteral("The tunnel forwards a local port to the database port on the SSH server "
                     "itself; the Server box is not used while the tunnel is on."),
      sshFields_);
  note->setObjectName(QStringLiteral("lblSSHNote"));
  note->setWordWrap(true);
  // Disabled, so the note is drawn as inactive text rather than looking like an input.
  note->setEnabled(false);

  auto* form = new QFormLayout(sshFields_);
  // Zero margins keep the nested form aligned with chkUseSSH_ instead of indenting it a second
  // time.
  form->setContentsMargins(0, 0, 0, 0);
  form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
  form->addRow(NewLabel(sshFields_, "SSH Host", edSSHHost_), edSSHHost_);
  form->addRow(NewLabel(sshFields_, "SSH Port", edtSSHPort_), edtSSHPort_);
  form->addRow(NewLabel(sshFields_, "SSH Username", edSSHUserName_), edSSHUserName_);
  form->addRow(NewLabel(sshFields_, "SSH Password", edSSHPassword_), edSSHPassword_);
  form->addRow(QString(), chkSSHSavePassword_);
  form->addRow(note);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(chkUseSSH_);
  layout->addWidget(sshFields_);
  layout->addStretch(1);
  // The lambda ignores the toggled value and rereads the check box.
  connect(chkUseSSH_, &QCheckBox::toggled, this, [this] { ShowSSHState(); });
  return page;
}

QWidget* TPostgresLogonForm::BuildTLSTab() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("tsTLS"));
  cbbSSLMode_ = new QComboBox(page);
  cbbSSLMode_->setObjectName(QStringLiteral("cbbSSLMode"));
  // The mode texts matter: ShowTLSState tests for "disable" and ShowFields falls back to "prefer".
  for (const std::string& mode : TUniConnection::SSLModes())
    cbbSSLMode_->addItem(QString::fromStdString(mode));
  edSSLCAFile_ = NewEdit(page, "edSSLCAFile");
  // The placeholder is only a hint; an untouched edit keeps empty text, and ReadFields stores that
  // empty string.
  edSSLCAFile_->setPlaceholderText(QStringLiteral("~/.postgresql/root.crt"));
  btnSSLCAFile_ = new QToolButton(page);
  btnSSLCAFile_->setObjectName(QStringLiteral("btnSSLCAFile"));
  btnSSLCAFile_->setText(QStringLiteral("..."));
  btnSSLCAFile_->setToolTip(QStringLiteral("Choose the CA file"));
  auto* note = new QLabel(
      QStringLiteral("prefer: TLS when the server offers it. require: TLS always. verify-ca: "
                     "the server's certificate must be signed by the CA file's authorities. "
                     "verify-full: besides, it must name the Server."),
      page);
  note->setObjectName(QStringLiteral("lblSSLNote"));
  note->setWordWrap(true);
  note->setEnabled(false);

  auto* caRow = new QHBoxLayout();
  // Stretch 1 gives the edit the spare width while the "..." button keeps its size.
  caRow->addWidget(edSSLCAFile_, 1);
  caRow->addWidget(btnSSLCAFile_);
  auto* form = new QFormLayout(page);
  form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
  form->addRow(NewLabel(page, "TLS Mode", cbbSSLMode_), cbbSSLMode_);
  form->addRow(NewLabel(page, "CA File", edSSLCAFile_), caRow);
  form->addRow(note);
  // Also fires when ShowFields changes the index, keeping the CA row in step with the loaded mode.
  connect(cbbSSLMode_, &QComboBox::currentIndexChanged, this, [this] { ShowTLSState(); });
  connect(btnSSLCAFile_, &QToolButton::clicked, this,
          [this] { ChooseCAFile(controller_.Dialogs(), *edSSLCAFile_); });
  return page;
}

void TPostgresLogonForm::ShowTLSState() {
  // Any text other than exactly "disable" enables the CA row, including empty text when no item is
  // selected.
  const bool tls = cbbSSLMode_->currentText() != QStringLiteral("disable");
  edSSLCAFile_->setEnabled(tls);
  btnSSLCAFile_->setEnabled(tls);
}

void TPostgresLogonForm::ShowSSHState() {
  sshFields_->setEnabled(chkUseSSH_->isChecked());
}

// Switches to the Database tab first so the returned field is visible. It returns the first empty
// one of server, username and password, in that order, and skips the port. Example: server "db"
// with an empty username gives the username edit; with all three filled it gives the server box.
QWidget& TPostgresLogonForm::FirstField() const {
  pgcLogon_->setCurrentIndex(0);
  for (QLineEdit* edit : {edServer_, edUsername_, edPassword_})
    if (edit->text().isEmpty()) return *edit;
  return *edServer_;
}

void TPostgresLogonForm::ReadFields() {
  // The base class fills the common fields first; the PostgreSQL-only values go into the same
  // Fields struct.
  TLogonForm::ReadFields();
  TPostgresLogonFields& f = controller_.Fields;
  f.UseUnicode = chkUseUnicode_->isChecked();
  f.UseSSH = chkUseSSH_->isChecked();
  f.SSHHost = edSSHHost_->text().toStdString();
  f.SSHPort = edtSSHPort_->value();
  f.SSHUserName = edSSHUserName_->text().toStdString();
  // The SSH password is read as typed whatever chkSSHSavePassword_ says; that flag is stored
  // beside it.
  f.SSHPassword = edSSHPassword_->text().toStdString();
  f.SSHSavePassword = chkSSHSavePassword_->isChecked();
  f.SSLMode = cbbSSLMode_->currentText().toStdString();
  f.SSLCAFile = edSSLCAFile_->text().toStdString();
}

void TPostgresLogonForm::ShowFields() {
  // The base class shows the common rows first.
  TLogonForm::ShowFields();
  const TPostgresLogonFields& f = controller_.Fields;
  chkUseUnicode_->setChecked(f.UseUnicode);
  chkUseSSH_->setChecked(f.UseSSH);
  edSSHHost_->setText(QString::fromStdString(f.SSHHost));
  edtSSHPort_->setValue(f.SSHPort);
  edSSHUserName_->setText(QString::fromStdString(f.SSHUserName));
  edSSHPassword_->setText(QString::fromStdString(f.SSHPassword));
  chkSSHSavePassword_->setChecked(f.SSHSavePassword);
  // Example: a stored "verify-full" that is in the list selects that item; an empty or unknown
  // stored mode makes findText return -1, and "prefer" is chosen instead.
  const int mode = cbbSSLMode_->findText(QString::fromStdString(f.SSLMode));
  cbbSSLMode_->setCurrentIndex(mode >= 0 ? mode : cbbSSLMode_->findText(QStringLiteral("prefer")));
  edSSLCAFile_->setText(QString::fromStdString(f.SSLCAFile));
  // Called directly because setChecked and setCurrentIndex emit nothing when the value does not
  // change, so the toggle connections alone could leave stale enable states.
  ShowSSHState();
  ShowTLSState();
}

}  // namespace vod

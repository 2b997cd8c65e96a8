/*
 * The shared part of both logon forms. Each action reads the controls into the controller's common
 * fields, and the controls are redrawn from those fields whenever the controller's OnChanged
 * fires. The constructor sets the controller callbacks and the destructor clears them, because
 * they capture this. A derived form calls AddCommonRows before BuildForm, since BuildForm connects
 * cbbDatabase_ and ShowState reads every field control. TDatabaseComboBox holds back its drop-down
 * until the form has fetched or reused the database list.
 */
#include "mainwindow/LogonForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "gui/QtDialogFactory.h"
#include "gui/control/DialogFactory.h"
#include "mainwindow/FormControls.h"

namespace vod {

// The first showPopup only emits PopupRequested. ShowFilledPopup sets filled_ and calls showPopup
// again, which opens the real list and clears the flag, so the next drop-down asks again.
void TDatabaseComboBox::showPopup() {
  if (filled_) {
    filled_ = false;
    QComboBox::showPopup();
    return;
  }
  emit PopupRequested();
}

void TDatabaseComboBox::ShowFilledPopup() {
  filled_ = true;
  showPopup();
}

TLogonForm::TLogonForm(TLogonFormController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  controller_.OnChanged = [this] { ShowState(); };
  controller_.OnConnected = [this] {
    emit ConnectedToServer();
    // In the other modes the form stays open and only signals the connection.
    if (controller_.Mode == TFormUseMode::fumSingleLogon) emit CloseRequested();
  };
}

TLogonForm::~TLogonForm() {
  controller_.OnChanged = nullptr;
  controller_.OnConnected = nullptr;
  // ShowState pushes a wait cursor while connecting, so a form destroyed mid-connect pops it here.
  if (waitCursor_) QApplication::restoreOverrideCursor();
}

void TLogonForm::AddCommonRows(QWidget* page, QFormLayout* form) {
  const TLogonFields& fields = controller_.Common();
  edServer_ = NewEdit(page, "edServer");
  edtPort_ = NewPortEdit(page, "edtPort", fields.Port);
  edUsername_ = NewEdit(page, "edUsername");
  edPassword_ = NewEdit(page, "edPassword", true);
  chkSavePassword_ = NewCheck(page, "chkSavePassword", "Save Password");
  cbbDatabase_ = new TDatabaseComboBox(page);
  cbbDatabase_->setObjectName(QStringLiteral("cbbDatabase"));
  cbbDatabase_->setEditable(true);
  cbbDatabase_->setInsertPolicy(QComboBox::NoInsert);
  cbbDatabase_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
  form->addRow(NewLabel(page, "Server", edServer_), edServer_);
  form->addRow(NewLabel(page, "Port", edtPort_), edtPort_);
  form->addRow(NewLabel(page, "Username", edUsername_), edUsername_);
  form->addRow(NewLabel(page, "Password", edPassword_), edPassword_);
  // The empty label puts the checkbox under the Password field. cbbDatabase_ is created above but
  // given no row; the derived form places it.
  form->addRow(QString(), chkSavePassword_);
}

void TLogonForm::ReadCommon() {
  TLogonFields& f = controller_.Common();
  f.Server = edServer_->text().toStdString();
  f.Port = edtPort_->value();
  f.Username = edUsername_->text().toStdString();
  f.Password = edPassword_->text().toStdString();
  f.SavePassword = chkSavePassword_->isChecked();
  // The database is taken from the edit text, so a typed name counts as well as a chosen one.
  f.Database = cbbDatabase_->currentText().toStdString();
}

void TLogonForm::ShowCommon() {
  const TLogonFields& f = controller_.Common();
  edServer_->setText(QString::fromStdString(f.Server));
  // A port of 0 or less keeps whatever the spin box already holds.
  if (f.Port > 0) edtPort_->setValue(f.Port);
  edUsername_->setText(QString::fromStdString(f.Username));
  edPassword_->setText(QString::fromStdString(f.Password));
  chkSavePassword_->setChecked(f.SavePassword);
  cbbDatabase_->setEditText(QString::fromStdString(f.Database));
}

// fields is the derived form's page. It is kept in fields_ so ShowState can disable the whole page
// while connecting.
void TLogonForm::BuildForm(QWidget* fields) {
  fields_ = fields;
  auto* layout = new QVBoxLayout(this);
  auto* recent = new QFormLayout();
  cbbRecentDatabases_ = new QComboBox(this);
  cbbRecentDatabases_->setObjectName(QStringLiteral("cbbRecentDatabases"));
  cbbRecentDatabases_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cbbRecentDatabases_->setMinimumContentsLength(30);
  auto* recentLabel = new QLabel(QStringLiteral("Recent Databases"), this);
  recentLabel->setObjectName(QStringLiteral("lblRecentDatabases"));
  recentLabel->setBuddy(cbbRecentDatabases_);
  recent->addRow(recentLabel, cbbRecentDatabases_);
  layout->addLayout(recent);
  layout->addWidget(fields, 1);

  auto* bottom = new QHBoxLayout();
  btnHelp_ = new QPushButton(QStringLiteral("Help"), this);
  btnHelp_->setObjectName(QStringLiteral("btnHelp"));
  btnHelp_->setEnabled(false);
  btnHelp_->setToolTip(QString::fromLatin1(NotAvailableYetText));
  btnHelp_->setAutoDefault(false);
  lblConnect_ = new QLabel(this);
  lblConnect_->setObjectName(QStringLiteral("lblConnect"));
  lblConnect_->setMinimumWidth(120);
  btnConnect_ = new QPushButton(QStringLiteral("Connect"), this);
  btnConnect_->setObjectName(QStringLiteral("btnConnect"));
  btnConnect_->setDefault(true);
  bottom->addWidget(btnHelp_);
  bottom->addWidget(lblConnect_, 1);
  bottom->addWidget(btnConnect_);
  layout->addLayout(bottom);

  connect(btnConnect_, &QPushButton::clicked, this, [this] { OnConnect(); });
  connect(cbbRecentDatabases_, qOverload<int>(&QComboBox::activated), this,
          [this](int index) { OnRecentChosen(index); });
  connect(cbbDatabase_, &TDatabaseComboBox::PopupRequested, this, [this] { OnDatabasePopup(); });
  // Runs last, so the caption, visibility and status line match the controller's mode from the
  // start.
  SetFormUseMode(controller_.Mode);
}

void TLogonForm::SetFormUseMode(TFormUseMode mode) {
  const TFormUseMode before = controller_.Mode;
  controller_.Mode = mode;
  btnConnect_->setText(QString::fromStdString(ConnectButtonCaption(mode)));
  btnConnect_->adjustSize();
  int width = btnConnect_->sizeHint().width();
  // fumConfig widens the button 16 pixels beyond its caption's size hint.
  if (mode == TFormUseMode::fumConfig) width += 16;
  btnConnect_->setMinimumWidth(width);
  const bool switchLogon = mode == TFormUseMode::fumSwitchLogon;
  btnConnect_->setVisible(!switchLogon);
  // Embedded in the logon dialog, the dialog's own Help serves both forms.
  btnHelp_->setVisible(!switchLogon && mode != TFormUseMode::fumMultiLogon);
  lblConnect_->setVisible(!switchLogon);
  if (mode == TFormUseMode::fumSingleLogon) setWindowTitle(QStringLiteral("Logon - Vodrelle"));
  // A connected form whose mode is unchanged skips the refresh. Any other call redraws the fields
  // and the status.
  if (before != mode || !controller_.Connected()) ShowState();
}

void TLogonForm::InitForm() {
  controller_.Init();
  ShowRecent();
}

void TLogonForm::ShowRecent() {
  QSignalBlocker block(cbbRecentDatabases_);
  cbbRecentDatabases_->clear();
  for (const std::string& name : controller_.SavedLogons())
    cbbRecentDatabases_->addItem(QString::fromStdString(name));
  // When the selected logon is not in the list, findText gives -1 and the box shows no selection.
  cbbRecentDatabases_->setCurrentIndex(
      cbbRecentDatabases_->findText(QString::fromStdString(controller_.SelectedLogon())));
}

void TLogonForm::ShowState() {
  showing_ = true;
  ShowFields();
  ShowRecent();
  showing_ = false;
  const TLogonStatusText status = controller_.Status();
  lblConnect_->setText(QString::fromStdString(status.Text));
  QString color = QStringLiteral("palette(window-text)");
  // Green and red are fixed colours. Every other status follows the palette's text colour.
  if (status.Color == TStatusColor::Green) color = QStringLiteral("#1a7f37");
  if (status.Color == TStatusColor::Red) color = QStringLiteral("#c62828");
  lblConnect_->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: bold; }").arg(color));
  const bool busy = controller_.State() == TLogonState::Connecting;
  fields_->setEnabled(!busy);
  cbbRecentDatabases_->setEnabled(!busy);
  btnConnect_->setEnabled(!busy);
  // QApplication keeps override cursors on a stack. waitCursor_ records whether this form pushed
  // one, so each set is matched by a single restore, here or in the destructor.
  if (busy != waitCursor_) {
    waitCursor_ = busy;
    if (busy)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  }
}

void TLogonForm::OnConnect() {
  ReadFields();
  // When the connection cannot start, focus returns to the Server field.
  if (!controller_.Connect()) edServer_->setFocus();
}

void TLogonForm::OnRecentChosen(int index) {
  // An index of -1 means no item, so nothing is selected.
  if (index < 0) return;
  controller_.SelectSaved(cbbRecentDatabases_->itemText(index).toStdString());
}

// Reads the fields first, so the controller judges whether the list is stale against the current
// server and the typed database. A fresh list opens at once. Otherwise the box stays disabled
// until ListDatabases reports names or failure.
void TLogonForm::OnDatabasePopup() {
  TDatabaseComboBox& box = *cbbDatabase_;
  ReadFields();
  if (!controller_.DatabaseListStale(box.currentText().toStdString())) {
    box.ShowFilledPopup();
    return;
  }
  box.setEnabled(false);
  const bool started = controller_.ListDatabases(
      [this](const TStringList& names) {
        TDatabaseComboBox& list = *cbbDatabase_;
        list.setEnabled(true);
        // The typed name stays selected if the new list has it, otherwise the first entry is
        // selected. For example, "sales" typed with the list {"app", "sales"} selects index 1.
        const QString typed = list.currentText();
        list.clear();
        for (const std::string& name : names) list.addItem(QString::fromStdString(name));
        const int at = list.findText(typed);
        list.setCurrentIndex(at >= 0 ? at : 0);
        // Read again because the selection may have changed the database text.
        ReadFields();
        list.ShowFilledPopup();
      },
      [this] { cbbDatabase_->setEnabled(true); });
  // When the listing did not start, the box is enabled again here and focus goes to Server.
  if (!started) {
    box.setEnabled(true);
    edServer_->setFocus();
  }
}

}  // namespace vod

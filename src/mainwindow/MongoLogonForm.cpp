/*
 * Shows and edits the MongoDB logon fields held in TMongoLogonController::Fields, on top of the
 * common rows built by TLogonForm. ShowFields copies the controller's fields into the widgets and
 * ReadFields copies them back, each calling the base version first. A connection string can fill
 * the fields at once, and the TLS check box gates the CA file widgets.
 */
#include "mainwindow/MongoLogonForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

#include "gui/control/DialogFactory.h"
#include "mainwindow/FormControls.h"

namespace vod {

TMongoLogonForm::TMongoLogonForm(TMongoLogonController& controller, TDialogFactory& dialogs,
                                 QWidget* parent)
    : TLogonForm(controller, parent), controller_(controller), dialogs_(dialogs) {
  setObjectName(QStringLiteral("MongoLogonForm"));
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("pnlMongoFields"));
  auto* form = new QFormLayout(page);
  form->setContentsMargins(0, 0, 0, 0);
  // AddCommonRows adds the base rows first, so the Mongo rows come below them; cbbDatabase_ and
  // chkSavePassword_, used later, belong to the base form.
  AddCommonRows(page, form);
  edAuthDatabase_ = NewEdit(page, "edAuthDatabase");
  edAuthDatabase_->setPlaceholderText(QStringLiteral("the Database below"));
  chkUseTLS_ = NewCheck(page, "chkUseTLS", "Use TLS");
  edTLSCAFile_ = NewEdit(page, "edTLSCAFile");
  edTLSCAFile_->setPlaceholderText(QStringLiteral("the system's certificates"));
  btnTLSCAFile_ = new QToolButton(page);
  btnTLSCAFile_->setObjectName(QStringLiteral("btnTLSCAFile"));
  btnTLSCAFile_->setText(QStringLiteral("..."));
  btnTLSCAFile_->setToolTip(QStringLiteral("Choose the CA file"));
  edConnectionString_ = NewEdit(page, "edConnectionString");
  edConnectionString_->setPlaceholderText(QStringLiteral("mongodb://user@host/database"));
  btnApplyConnectionString_ = new QPushButton(QStringLiteral("Apply"), page);
  btnApplyConnectionString_->setObjectName(QStringLiteral("btnApplyConnectionString"));
  // Not an auto-default button, so Enter in other fields does not go to it; Enter in the string
  // field is wired below through returnPressed.
  btnApplyConnectionString_->setAutoDefault(false);

  auto* caRow = new QHBoxLayout();
  caRow->addWidget(edTLSCAFile_, 1);
  caRow->addWidget(btnTLSCAFile_);
  auto* uriRow = new QHBoxLayout();
  uriRow->addWidget(edConnectionString_, 1);
  uriRow->addWidget(btnApplyConnectionString_);

  form->addRow(NewLabel(page, "Auth Database", edAuthDatabase_), edAuthDatabase_);
  form->addRow(NewLabel(page, "Database", cbbDatabase_), cbbDatabase_);
  form->addRow(QString(), chkUseTLS_);
  form->addRow(NewLabel(page, "CA File", edTLSCAFile_), caRow);
  form->addRow(NewLabel(page, "Connection String", edConnectionString_), uriRow);
  BuildForm(page);
  // Continues the tab chain from the base form's Save Password box through the Mongo rows in
  // display order.
  setTabOrder(chkSavePassword_, edAuthDatabase_);
  setTabOrder(edAuthDatabase_, cbbDatabase_);
  setTabOrder(cbbDatabase_, chkUseTLS_);
  setTabOrder(chkUseTLS_, edTLSCAFile_);
  setTabOrder(edTLSCAFile_, btnTLSCAFile_);
  setTabOrder(btnTLSCAFile_, edConnectionString_);
  setTabOrder(edConnectionString_, btnApplyConnectionString_);

  connect(chkUseTLS_, &QCheckBox::toggled, this, [this](bool on) {
    edTLSCAFile_->setEnabled(on);
    btnTLSCAFile_->setEnabled(on);
  });
  connect(btnTLSCAFile_, &QToolButton::clicked, this,
          [this] { ChooseCAFile(dialogs_, *edTLSCAFile_); });
  connect(btnApplyConnectionString_, &QPushButton::clicked, this,
          [this] { ApplyConnectionString(); });
  connect(edConnectionString_, &QLineEdit::returnPressed, this,
          [this] { ApplyConnectionString(); });
  // ShowFields sets the enabled state of the CA widgets itself, because setChecked does not emit
  // toggled when the box already has that state.
  ShowFields();
}

QWidget& TMongoLogonForm::FirstField() const {
  // An empty server gets the focus first. With a username but no password, the password field gets
  // it; otherwise the server does.
  if (edServer_->text().isEmpty()) return *edServer_;
  // Without a user no password is needed.
  return edPassword_->text().isEmpty() && !edUsername_->text().isEmpty() ? *edPassword_
                                                                         : *edServer_;
}

void TMongoLogonForm::ApplyConnectionString() {
  const std::string uri = edConnectionString_->text().toStdString();
  // A blank or whitespace-only string does nothing.
  if (Trim(uri).empty()) return;
  // The current edits go into Fields first, so the string's parts are applied over what the user
  // typed rather than over older values.
  ReadFields();
  // The string may hold a password: once its parts are in the fields it is not kept on screen.
  if (controller_.ApplyConnectionString(uri)) edConnectionString_->clear();
}

void TMongoLogonForm::ReadFields() {
  TLogonForm::ReadFields();
  TMongoLogonFields& f = controller_.Fields;
  f.AuthDatabase = edAuthDatabase_->text().toStdString();
  f.UseTLS = chkUseTLS_->isChecked();
  f.TLSCAFile = edTLSCAFile_->text().toStdString();
}

void TMongoLogonForm::ShowFields() {
  TLogonForm::ShowFields();
  const TMongoLogonFields& f = controller_.Fields;
  edAuthDatabase_->setText(QString::fromStdString(f.AuthDatabase));
  chkUseTLS_->setChecked(f.UseTLS);
  edTLSCAFile_->setText(QString::fromStdString(f.TLSCAFile));
  edTLSCAFile_->setEnabled(f.UseTLS);
  btnTLSCAFile_->setEnabled(f.UseTLS);
}

}  // namespace vod

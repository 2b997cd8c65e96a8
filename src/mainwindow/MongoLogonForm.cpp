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
  edServer_ = NewEdit(page, "edServer");
  edtPort_ = NewPortEdit(page, "edtPort", 27017);
  edUsername_ = NewEdit(page, "edUsername");
  edPassword_ = NewEdit(page, "edPassword", true);
  chkSavePassword_ = NewCheck(page, "chkSavePassword", "Save Password");
  edAuthDatabase_ = NewEdit(page, "edAuthDatabase");
  edAuthDatabase_->setPlaceholderText(QStringLiteral("the Database below"));
  cbbDatabase_ = new TDatabaseComboBox(page);
  cbbDatabase_->setObjectName(QStringLiteral("cbbDatabase"));
  cbbDatabase_->setEditable(true);
  cbbDatabase_->setInsertPolicy(QComboBox::NoInsert);
  cbbDatabase_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  chkUseTLS_ = NewCheck(page, "chkUseTLS", "Use TLS");
  edTLSCAFile_ = NewEdit(page, "edTLSCAFile");
  edTLSCAFile_->setPlaceholderText(QStringLiteral("the system's certificates"));
  btnTLSCAFile_ = new QToolButton(page);
  btnTLSCAFile_->setObjectName(QStringLiteral("btnTLSCAFile"));
  btnTLSCAFile_->setText(QStringLiteral("..."));
  btnTLSCAFile_->setToolTip(QStringLiteral("Choose the CA file"));
  edConnectionString_ = NewEdit(page, "edConnectionString");
  edConnectionString_->setPlaceholderText(QStringLiteral("mongodb://user@host:port/database"));
  btnApplyConnectionString_ = new QPushButton(QStringLiteral("Apply"), page);
  btnApplyConnectionString_->setObjectName(QStringLiteral("btnApplyConnectionString"));
  btnApplyConnectionString_->setAutoDefault(false);

  auto* caRow = new QHBoxLayout();
  caRow->addWidget(edTLSCAFile_, 1);
  caRow->addWidget(btnTLSCAFile_);
  auto* uriRow = new QHBoxLayout();
  uriRow->addWidget(edConnectionString_, 1);
  uriRow->addWidget(btnApplyConnectionString_);

  auto* form = new QFormLayout(page);
  form->setContentsMargins(0, 0, 0, 0);
  form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
  form->addRow(NewLabel(page, "Server", edServer_), edServer_);
  form->addRow(NewLabel(page, "Port", edtPort_), edtPort_);
  form->addRow(NewLabel(page, "Username", edUsername_), edUsername_);
  form->addRow(NewLabel(page, "Password", edPassword_), edPassword_);
  form->addRow(QString(), chkSavePassword_);
  form->addRow(NewLabel(page, "Auth Database", edAuthDatabase_), edAuthDatabase_);
  form->addRow(NewLabel(page, "Database", cbbDatabase_), cbbDatabase_);
  form->addRow(QString(), chkUseTLS_);
  form->addRow(NewLabel(page, "CA File", edTLSCAFile_), caRow);
  form->addRow(NewLabel(page, "Connection String", edConnectionString_), uriRow);
  BuildForm(page);

  connect(chkUseTLS_, &QCheckBox::toggled, this, [this](bool on) {
    edTLSCAFile_->setEnabled(on);
    btnTLSCAFile_->setEnabled(on);
  });
  connect(btnTLSCAFile_, &QToolButton::clicked, this, [this] { ChooseCAFile(); });
  connect(btnApplyConnectionString_, &QPushButton::clicked, this,
          [this] { ApplyConnectionString(); });
  connect(edConnectionString_, &QLineEdit::returnPressed, this,
          [this] { ApplyConnectionString(); });
  ShowFields();
}

QWidget& TMongoLogonForm::FirstField() const {
  if (edServer_->text().isEmpty()) return *edServer_;
  // Without a user no password is needed.
  return edPassword_->text().isEmpty() && !edUsername_->text().isEmpty() ? *edPassword_
                                                                          : *edServer_;
}

void TMongoLogonForm::ApplyConnectionString() {
  const std::string uri = edConnectionString_->text().toStdString();
  if (Trim(uri).empty()) return;
  ReadFields();
  // The string may hold a password: once its parts are in the fields it is not kept on screen.
  if (controller_.ApplyConnectionString(uri)) edConnectionString_->clear();
}

void TMongoLogonForm::ChooseCAFile() {
  TFileDialogRequest request;
  request.Caption = "CA File";
  request.Filter = "PEM Certificates (*.pem *.crt)|*.pem;*.crt";
  request.FileName = edTLSCAFile_->text().toStdString();
  if (const auto file = dialogs_.AskOpenFileName(request))
    edTLSCAFile_->setText(QString::fromStdString(*file));
}

void TMongoLogonForm::ReadFields() {
  TMongoLogonFields& f = controller_.Fields;
  f.Server = edServer_->text().toStdString();
  f.Port = edtPort_->value();
  f.Username = edUsername_->text().toStdString();
  f.Password = edPassword_->text().toStdString();
  f.SavePassword = chkSavePassword_->isChecked();
  f.AuthDatabase = edAuthDatabase_->text().toStdString();
  f.Database = cbbDatabase_->currentText().toStdString();
  f.UseTLS = chkUseTLS_->isChecked();
  f.TLSCAFile = edTLSCAFile_->text().toStdString();
}

void TMongoLogonForm::ShowFields() {
  const TMongoLogonFields& f = controller_.Fields;
  edServer_->setText(QString::fromStdString(f.Server));
  edtPort_->setValue(f.Port > 0 ? f.Port : 27017);
  edUsername_->setText(QString::fromStdString(f.Username));
  edPassword_->setText(QString::fromStdString(f.Password));
  chkSavePassword_->setChecked(f.SavePassword);
  edAuthDatabase_->setText(QString::fromStdString(f.AuthDatabase));
  cbbDatabase_->setEditText(QString::fromStdString(f.Database));
  chkUseTLS_->setChecked(f.UseTLS);
  edTLSCAFile_->setText(QString::fromStdString(f.TLSCAFile));
  edTLSCAFile_->setEnabled(f.UseTLS);
  btnTLSCAFile_->setEnabled(f.UseTLS);
}

}  // namespace vod

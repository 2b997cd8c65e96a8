/*
 * Puts the source and target logon forms on two tabs of one modal dialog and keeps it on the side
 * that still needs a logon. Each form signals ConnectedToServer, and OnSideConnected then moves to
 * the other tab if that side is not connected. UpdateDefaultButton makes Enter press the visible
 * form's connect button until both sides are connected, and Ok after that. OnOk accepts only when
 * the controller reports both logons connected; otherwise it shows the missing side with a
 * message.
 */
#include "mainwindow/BrannocLogonForm.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/control/DialogFactory.h"
#include "mainwindow/MongoLogonForm.h"
#include "mainwindow/PostgresLogonForm.h"
#include "mainwindow/control/MainFormController.h"

namespace vod {

TBrannocLogonForm::TBrannocLogonForm(TMainFormController& controller, QWidget* parent)
    : QDialog(parent), controller_(controller) {
  setObjectName(QStringLiteral("BrannocLogonForm"));
  setWindowTitle(QStringLiteral("Vodrelle Logon"));
  setModal(true);

  pgcDB_ = new QTabWidget(this);
  pgcDB_->setObjectName(QStringLiteral("pgcDB"));
  sourceForm_ = new TPostgresLogonForm(controller.SourceLogon(), pgcDB_);
  sourceForm_->SetFormUseMode(TFormUseMode::fumMultiLogon);
  targetForm_ = new TMongoLogonForm(controller.TargetLogon(), controller.Dialogs(), pgcDB_);
  targetForm_->SetFormUseMode(TFormUseMode::fumMultiLogon);
  // The tabs are the pages; the forms fill them.
  auto* tsSource = new QWidget(pgcDB_);
  tsSource->setObjectName(QStringLiteral("tsSource"));
  (new QVBoxLayout(tsSource))->addWidget(sourceForm_);
  auto* tsDest = new QWidget(pgcDB_);
  tsDest->setObjectName(QStringLiteral("tsDest"));
  (new QVBoxLayout(tsDest))->addWidget(targetForm_);
  pgcDB_->addTab(tsSource, QString::fromStdString(controller.ProviderName() + " (Source)"));
  pgcDB_->addTab(tsDest, QStringLiteral("Mongo (Target)"));

  btnHelp_ = new QPushButton(QStringLiteral("Help"), this);
  btnHelp_->setObjectName(QStringLiteral("btnHelp"));
  // Help stays disabled, and its tooltip says so.
  btnHelp_->setEnabled(false);
  btnHelp_->setToolTip(QString::fromLatin1(NotAvailableYetText));
  btnHelp_->setAutoDefault(false);
  btConnect_ = new QPushButton(QStringLiteral("Ok"), this);
  btConnect_->setObjectName(QStringLiteral("btConnect"));
  btCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel_->setObjectName(QStringLiteral("btCancel"));
  btCancel_->setAutoDefault(false);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(btnHelp_);
  buttons->addStretch(1);
  buttons->addWidget(btConnect_);
  buttons->addWidget(btCancel_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pgcDB_, 1);
  layout->addLayout(buttons);

  connect(btConnect_, &QPushButton::clicked, this, [this] { OnOk(); });
  connect(btCancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(pgcDB_, &QTabWidget::currentChanged, this, [this] { UpdateDefaultButton(); });
  connect(sourceForm_, &TLogonForm::ConnectedToServer, this, [this] { OnSideConnected(0); });
  connect(targetForm_, &TLogonForm::ConnectedToServer, this, [this] { OnSideConnected(1); });
  InitForms();
}

bool TBrannocLogonForm::BothConnected() const {
  return controller_.SourceLogon().Connected() && controller_.TargetLogon().Connected();
}

void TBrannocLogonForm::InitForms() {
  // Only sides not yet connected have their forms initialised.
  if (!controller_.SourceLogon().Connected()) sourceForm_->InitForm();
  if (!controller_.TargetLogon().Connected()) targetForm_->InitForm();
}

void TBrannocLogonForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  pgcDB_->setCurrentIndex(
      controller_.SourceLogon().Connected() && !controller_.TargetLogon().Connected() ? 1 : 0);
  UpdateDefaultButton();
  // A zero-delay timer defers focusing until the dialog has finished showing.
  QTimer::singleShot(0, this, [this] { FocusFirstField(); });
}

void TBrannocLogonForm::FocusFirstField() {
  TLogonForm* form = pgcDB_->currentIndex() == 0 ? static_cast<TLogonForm*>(sourceForm_)
                                                 : static_cast<TLogonForm*>(targetForm_);
  // With both sides connected no field takes focus, which leaves it for Ok.
  if (!BothConnected()) form->FirstField().setFocus();
}

void TBrannocLogonForm::OnOk() {
  // The source is checked first, so with neither side connected the user is sent to the source
  // tab.
  if (!controller_.SourceLogon().Connected()) {
    pgcDB_->setCurrentIndex(0);
    controller_.Dialogs().ShowMessage("Please log on to source " + controller_.ProviderName());
    return;
  }
  if (!controller_.TargetLogon().Connected()) {
    pgcDB_->setCurrentIndex(1);
    controller_.Dialogs().ShowMessage("Please log on to MongoDB");
    return;
  }
  accept();
}

void TBrannocLogonForm::OnSideConnected(int tab) {
  const bool otherConnected =
      tab == 0 ? controller_.TargetLogon().Connected() : controller_.SourceLogon().Connected();
  // The tab switches only when the side that just connected is the one on screen. For example, the
  // source connecting while tab 0 shows and the target is unconnected moves to tab 1.
  if (!otherConnected && pgcDB_->currentIndex() == tab) {
    pgcDB_->setCurrentIndex(1 - tab);
    FocusFirstField();
  }
  UpdateDefaultButton();
  if (BothConnected()) btConnect_->setFocus();
}

void TBrannocLogonForm::UpdateDefaultButton() {
  const bool sourcePage = pgcDB_->currentIndex() == 0;
  const bool both = BothConnected();
  // Exactly one button is default: the visible form's connect button while a side is missing,
  // otherwise Ok. With the source connected and tab 1 showing, the target's connect button is the
  // default.
  sourceForm_->ConnectButton().setDefault(!both && sourcePage);
  targetForm_->ConnectButton().setDefault(!both && !sourcePage);
  btConnect_->setDefault(both);
}

}  // namespace vod

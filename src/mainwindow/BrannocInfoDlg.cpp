/*
 * Builds a read-only text dialog that shows a waiting message until the controller delivers the
 * database text. Copy puts the current text on the clipboard, and Close accepts. When the text
 * arrives, it replaces the waiting message, the dialog is marked loaded, and TextLoaded is
 * emitted.
 */
#include "mainwindow/BrannocInfoDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/QtDialogFactory.h"
#include "mainwindow/control/MainFormController.h"

namespace vod {

TBrannocInfoDlg::TBrannocInfoDlg(TMainFormController& controller, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("BrannocInfoDlg"));
  setWindowTitle(QStringLiteral("Database Information"));
  memInfo_ = new QPlainTextEdit(this);
  memInfo_->setObjectName(QStringLiteral("memInfo"));
  memInfo_->setReadOnly(true);
  memInfo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memInfo_->setPlainText(QStringLiteral("Reading the database versions ..."));
  auto* btnCopy = new QPushButton(QStringLiteral("Copy"), this);
  btnCopy->setObjectName(QStringLiteral("btnCopy"));
  // Only Close reacts to Enter.
  btnCopy->setAutoDefault(false);
  auto* btnClose = new QPushButton(QStringLiteral("Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setDefault(true);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->addWidget(btnCopy);
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memInfo_, 1);
  layout->addLayout(buttons);
  resize(640, 420);

  connect(btnCopy, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(memInfo_->toPlainText()); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  // The reply may arrive after the dialog has been deleted. The guarded pointer is null then, and
  // the callback does nothing.
  QPointer<TBrannocInfoDlg> self(this);
  controller.ReadDatabaseInfo([self](const std::string& text) {
    if (!self) return;
    self->memInfo_->setPlainText(UiText(text));
    self->loaded_ = true;
    emit self->TextLoaded();
  });
}

QString TBrannocInfoDlg::Text() const {
  return memInfo_->toPlainText();
}

}  // namespace vod

/*
 * Shows a read-only dialog with a message, a blank line and then the statements, in a fixed-width
 * font without wrapping, closed by a single OK button.
 */
#include "mainwindow/tools/SqlMessageForm.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vod {

TSqlMessageForm::TSqlMessageForm(const QString& message, const QString& statements, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("SqlMessageForm"));
  setWindowTitle(QStringLiteral("Sql Message"));
  memMessage_ = new QPlainTextEdit(this);
  memMessage_->setObjectName(QStringLiteral("memMessage"));
  memMessage_->setReadOnly(true);
  memMessage_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memMessage_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  memMessage_->setPlainText(message + QStringLiteral("\n\n") + statements);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->setObjectName(QStringLiteral("btnOk"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memMessage_);
  layout->addWidget(buttons);
  // The initial size is 620 by 360 pixels.
  resize(620, 360);
}

// Returns the memo's full combined text: message, blank line, then statements.
QString TSqlMessageForm::Text() const {
  return memMessage_->toPlainText();
}

}  // namespace vod

/*
 * Read-only viewer dialog for one text: the constructor builds a fixed-font, unwrapped editor
 * above a Close button, ShowText loads a text and shows the dialog, and Text reads back what is
 * shown.
 */
#include "mainwindow/tools/TextViewerForm.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vod {

TTextViewerForm::TTextViewerForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TextViewerForm"));
  setWindowTitle(QStringLiteral("Text"));
  memText_ = new QPlainTextEdit(this);
  memText_->setObjectName(QStringLiteral("memText"));
  memText_->setReadOnly(true);
  memText_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memText_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  memText_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memText_);
  layout->addWidget(buttons);
  resize(640, 420);
}

// Replaces the whole content, then opens the dialog window-modal; open returns at once, so the
// caller does not wait for Close.
void TTextViewerForm::ShowText(const QString& text) {
  memText_->setPlainText(text);
  open();
}

QString TTextViewerForm::Text() const {
  return memText_->toPlainText();
}

}  // namespace vod

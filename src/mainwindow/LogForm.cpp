/*
 * Shows the debug memory log in a read-only, fixed-font text box. Reload compares the log with the
 * text last shown and replaces the box only when the log has changed. A one-second timer calls
 * Reload while the form is visible: showEvent starts the timer and hideEvent stops it. The Refresh
 * button calls Reload on demand.
 */
#include "mainwindow/LogForm.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/base/Log.h"
#include "gui/QtDialogFactory.h"

namespace vod {

TLogForm::TLogForm(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LogForm"));
  setWindowTitle(QStringLiteral("Log"));
  memLog_ = new QPlainTextEdit(this);
  memLog_->setObjectName(QStringLiteral("memLog"));
  memLog_->setReadOnly(true);
  memLog_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memLog_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* btnRefresh = new QPushButton(QStringLiteral("Refresh"), this);
  btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->addWidget(btnRefresh);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memLog_, 1);
  layout->addLayout(buttons);
  timer_ = new QTimer(this);
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, [this] { Reload(); });
  connect(btnRefresh, &QPushButton::clicked, this, [this] { Reload(); });
  Reload();
}

void TLogForm::Reload() {
  const std::string text = DebugLogText();
  // loaded_ makes the first call fill the box even when the log text equals the empty default of
  // shown_.
  if (loaded_ && text == shown_) return;
  loaded_ = true;
  shown_ = text;
  // The scroll position is read before the text is replaced. Only a view that was at the end is
  // moved to the new end, so a reader scrolled up is not pulled down.
  const bool atEnd =
      memLog_->verticalScrollBar()->value() == memLog_->verticalScrollBar()->maximum();
  memLog_->setPlainText(UiText(text));
  if (atEnd) memLog_->verticalScrollBar()->setValue(memLog_->verticalScrollBar()->maximum());
}

QString TLogForm::Text() const {
  return memLog_->toPlainText();
}

void TLogForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Reloads at once, so a form that has just been shown is current before the timer's first tick a
  // second later.
  Reload();
  timer_->start();
}

void TLogForm::hideEvent(QHideEvent* event) {
  timer_->stop();
  QWidget::hideEvent(event);
}

}  // namespace vod

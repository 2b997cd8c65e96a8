/*
 * Small builders shared by the task dialogs. Each one creates a widget parented to the given
 * widget, sets a few properties and returns it, so callers only place it in a layout. QText and
 * StdText convert between std::string and QString as UTF-8.
 */
#include "tasks/gui/TaskWidgets.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace vod {

QLabel* NewBuddyLabel(const char* caption, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(QString::fromLatin1(caption), parent);
  // With a buddy set, the label's "&" mnemonic moves focus to that widget.
  label->setBuddy(buddy);
  return label;
}

QSpinBox* NewSpin(QWidget* parent, const char* name, int minimum, int maximum) {
  auto* spin = Named(new QSpinBox(parent), name);
  spin->setRange(minimum, maximum);
  return spin;
}

QComboBox* NewCombo(QWidget* parent, const char* name, const std::vector<std::string>& items) {
  auto* combo = Named(new QComboBox(parent), name);
  for (const std::string& item : items) combo->addItem(QText(item));
  return combo;
}

QLabel* NewBoldLabel(const QString& text, const char* name, QWidget* parent) {
  auto* label = Named(new QLabel(text, parent), name);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

QLabel* NewHint(const QString& text, const char* name, QWidget* parent) {
  auto* label = Named(new QLabel(text, parent), name);
  label->setWordWrap(true);
  QPalette palette = label->palette();
  // Hint text takes the palette's placeholder colour, so it follows the current style.
  palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
  label->setPalette(palette);
  return label;
}

QHBoxLayout* NewOkCancelRow(QDialog* dialog, const std::function<void()>& ok) {
  auto* btnOK = Named(new QPushButton(QStringLiteral("OK"), dialog), "btnOK");
  // OK is the default button, so Return presses it. Cancel stays non-default even when it has
  // focus.
  btnOK->setDefault(true);
  auto* btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), dialog), "btnCancel");
  btnCancel->setAutoDefault(false);
  // OK runs the caller's callback instead of accept, so the caller decides whether and when the
  // dialog closes.
  QObject::connect(btnOK, &QPushButton::clicked, dialog, ok);
  QObject::connect(btnCancel, &QPushButton::clicked, dialog, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  return buttons;
}

QString QText(const std::string& text) {
  return QString::fromStdString(text);
}

std::string StdText(const QString& text) {
  return text.toStdString();
}

}  // namespace vod

#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QDialog;
class QHBoxLayout;
class QLabel;
class QSpinBox;
class QWidget;

namespace vod {

// Gives a control of the task windows its object name (by which tests find it) and returns it.
template <class T>
T* Named(T* control, const char* name) {
  control->setObjectName(QString::fromLatin1(name));
  return control;
}

// A label whose mnemonic moves the focus to its buddy.
QLabel* NewBuddyLabel(const char* caption, QWidget* buddy, QWidget* parent);
QSpinBox* NewSpin(QWidget* parent, const char* name, int minimum, int maximum);
QComboBox* NewCombo(QWidget* parent, const char* name, const std::vector<std::string>& items);
// A bold label for a heading or a value the user should notice.
QLabel* NewBoldLabel(const QString& text, const char* name, QWidget* parent);
// A label that explains, in the smaller wrapped text of a hint.
QLabel* NewHint(const QString& text, const char* name, QWidget* parent);

// The row of "OK" (btnOK, the default button, running ok) and "Cancel" (btnCancel, rejecting)
// at the foot of a dialog.
QHBoxLayout* NewOkCancelRow(QDialog* dialog, const std::function<void()>& ok);

QString QText(const std::string& text);
std::string StdText(const QString& text);

}  // namespace vod

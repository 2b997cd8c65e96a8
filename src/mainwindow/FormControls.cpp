/*
 * Builds the named controls of the logon forms and asks for a CA file through the dialog factory.
 * Each builder gives its control the parent widget it is passed, so the control is deleted along
 * with that parent. A label is tied to its buddy, so the label's mnemonic moves focus to that
 * field.
 */
#include "mainwindow/FormControls.h"

#include "gui/control/DialogFactory.h"

namespace vod {

// The edit's current text is where the file dialog starts. When the dialog returns no file, for
// example on cancel, the edit keeps its text unchanged.
void ChooseCAFile(TDialogFactory& dialogs, QLineEdit& edit) {
  TFileDialogRequest request;
  request.Caption = "CA File";
  request.Filter = "PEM Certificates (*.pem *.crt)|*.pem;*.crt";
  request.FileName = edit.text().toStdString();
  if (const auto file = dialogs.AskOpenFileName(request))
    edit.setText(QString::fromStdString(*file));
}

QLineEdit* NewEdit(QWidget* parent, const char* name, bool password) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  if (password) edit->setEchoMode(QLineEdit::Password);
  edit->setMinimumWidth(220);
  return edit;
}

QSpinBox* NewPortEdit(QWidget* parent, const char* name, int value) {
  auto* edit = new QSpinBox(parent);
  edit->setObjectName(QString::fromLatin1(name));
  // Ports run from 1 to 65535, and the spin box clamps any value outside that range. A stored port
  // of 0, for example, shows as 1.
  edit->setRange(1, 65535);
  edit->setValue(value);
  edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
  edit->setMinimumWidth(80);
  return edit;
}

QCheckBox* NewCheck(QWidget* parent, const char* name, const char* caption) {
  auto* check = new QCheckBox(QString::fromLatin1(caption), parent);
  check->setObjectName(QString::fromLatin1(name));
  return check;
}

QLabel* NewLabel(QWidget* parent, const char* caption, QWidget* buddy) {
  auto* label = new QLabel(QString::fromLatin1(caption), parent);
  label->setBuddy(buddy);
  return label;
}

}  // namespace vod

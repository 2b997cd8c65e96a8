#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QString>

namespace vod {

class TDialogFactory;

// Small builders for the controls of the logon forms: each control gets its name, and each
// label its buddy.
QLineEdit* NewEdit(QWidget* parent, const char* name, bool password = false);
QSpinBox* NewPortEdit(QWidget* parent, const char* name, int value);
QCheckBox* NewCheck(QWidget* parent, const char* name, const char* caption);
QLabel* NewLabel(QWidget* parent, const char* caption, QWidget* buddy);
// Asks for a PEM file of certificate authorities, starting at edit's file; the choice goes into
// edit.
void ChooseCAFile(TDialogFactory& dialogs, QLineEdit& edit);

}  // namespace vod

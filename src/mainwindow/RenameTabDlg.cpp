/*
 * Modal dialog that shows the tab's current caption as selectable text above an edit prefilled
 * with that caption. OK accepts and Cancel rejects, and the caller reads NewName afterwards; the
 * text comes back exactly as typed, untrimmed.
 */
#include "mainwindow/RenameTabDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vod {

TRenameTabDlg::TRenameTabDlg(const QString& currentName, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("RenameTabDlg"));
  setWindowTitle(QStringLiteral("Rename Tab Name"));
  setModal(true);
  auto* lblCurrent = new QLabel(QStringLiteral("Current Tab name: "), this);
  lblCurrent->setObjectName(QStringLiteral("lblCurrent"));
  auto* lblCurrentName = new QLabel(currentName, this);
  lblCurrentName->setObjectName(QStringLiteral("lblCurrentName"));
  // Selectable, so the old name can be copied but not edited here.
  lblCurrentName->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* lblNew = new QLabel(QStringLiteral("New Tab name: "), this);
  lblNew->setObjectName(QStringLiteral("lblNew"));
  edNewName_ = new QLineEdit(currentName, this);
  edNewName_->setObjectName(QStringLiteral("edNewName"));
  edNewName_->setMinimumWidth(280);
  // With all text selected, the first keystroke replaces the old name.
  edNewName_->selectAll();
  lblNew->setBuddy(edNewName_);
  auto* btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  // As the default button, OK is pressed by Enter in the edit.
  btnOK->setDefault(true);
  auto* btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // Cancel never becomes the default when it gets focus, so Enter keeps meaning OK.
  btnCancel->setAutoDefault(false);

  auto* grid = new QGridLayout();
  grid->addWidget(lblCurrent, 0, 0);
  grid->addWidget(lblCurrentName, 0, 1);
  grid->addWidget(lblNew, 1, 0);
  grid->addWidget(edNewName_, 1, 1);
  // Column 1 takes the extra width, so the edit and the caption grow with the dialog.
  grid->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TRenameTabDlg::NewName() const {
  return edNewName_->text();
}

}  // namespace vod

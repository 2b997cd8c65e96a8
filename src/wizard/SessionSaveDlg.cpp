/*
 * A modal dialog asks for the file a session is saved to. Its texts come from the request, and the
 * result is written back into the same request. OK and "Save && Make Batch File" both go through
 * Confirm, which validates and completes the name before the dialog may close. Browse asks the
 * dialog factory for a name. Run builds the dialog, centres it and reports whether it was
 * accepted.
 */
#include "wizard/SessionSaveDlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "gui/control/DialogFactory.h"
#include "wizard/FileNameEdit.h"
#include "wizard/QtControls.h"

namespace vod {

// edit_ is created in the initializer list with this dialog as parent, so the body can use it at
// once and Qt deletes it with the dialog.
TSessionSaveDlg::TSessionSaveDlg(TSessionSaveRequest& request, TDialogFactory& dialogs,
                                 QWidget* owner)
    : request_(request),
      dialogs_(dialogs),
      edit_(new TFileNameEdit(QStringLiteral("edtSessionFile"), this)) {
  setObjectName(QStringLiteral("SessionSaveDlg"));
  setWindowTitle(QtText(request.Caption));
  setModal(true);
  auto* description = new QLabel(QtText(request.Description), this);
  description->setObjectName(QStringLiteral("lblDescription"));
  description->setWordWrap(true);
  description->setMinimumWidth(520);
  edit_->Edit().setText(QtText(request.FileName));
  auto* file = new QLabel(QStringLiteral("Session &File"), this);
  file->setBuddy(&edit_->Edit());

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  auto* batch = new QPushButton(QStringLiteral("Save && Make &Batch File"), this);
  batch->setObjectName(QStringLiteral("btnSaveBatch"));
  // Only OK is the default button; the others turn autoDefault off so that Enter confirms through
  // OK.
  batch->setAutoDefault(false);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  cancel->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, [this] { Confirm(false); });
  connect(batch, &QPushButton::clicked, this, [this] { Confirm(true); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The save dialog starts from the current text. The text is replaced only when a name comes
  // back, so cancelling keeps what was typed.
  connect(&edit_->Browse(), &QToolButton::clicked, this, [this] {
    TFileDialogRequest ask;
    ask.Caption = "Save Session";
    ask.Filter = request_.FileFilter;
    ask.DefaultExt = request_.DefaultExt;
    ask.FileName = edit_->Edit().text().toStdString();
    if (const auto chosen = dialogs_.AskSaveFileName(ask)) edit_->Edit().setText(QtText(*chosen));
  });

  auto* row = new QHBoxLayout;
  row->addWidget(file);
  row->addWidget(edit_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(batch);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(description);
  layout->addSpacing(8);
  layout->addLayout(row);
  layout->addStretch(1);
  layout->addLayout(buttons);
  edit_->Edit().setFocus();
  if (owner) {
    // winId() creates the native window so windowHandle() is set. This lets the dialog become
    // transient for the owner's top-level window and stay above it.
    winId();
    if (windowHandle() && owner->window()->windowHandle())
      windowHandle()->setTransientParent(owner->window()->windowHandle());
  }
}

void TSessionSaveDlg::Confirm(bool makeBatchFile) {
  const TSessionFileNameCheck check =
      ValidateSessionFileName(edit_->Edit().text().toStdString(), request_.DefaultExt);
  // The completed name is shown even when it is invalid, so the message refers to what the user
  // now sees. On failure the dialog stays open with the focus back in the edit.
  if (!check.FileName.empty()) edit_->Edit().setText(QtText(check.FileName));
  if (!check.Valid) {
    dialogs_.ShowMessage(check.Error);
    edit_->Edit().setFocus();
    return;
  }
  request_.FileName = check.FileName;
  request_.MakeBatchFile = makeBatchFile;
  accept();
}

bool TSessionSaveDlg::Run(TSessionSaveRequest& request, TDialogFactory& dialogs, QWidget* owner) {
  TSessionSaveDlg dialog(request, dialogs, owner);
  // Centres the dialog on the owner's window. Returns true only when Confirm accepted; Cancel,
  // Escape and closing the window all reject.
  if (owner) dialog.move(owner->window()->geometry().center() - dialog.rect().center());
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace vod

/*
 * Builds the Qt dialog for a TLogonBatchFileCreateDlg model, which holds the logon texts, the
 * three file names and the actions. The form shows the logons as read-only labels and the file
 * names in edit fields. TakeEdits copies the trimmed edit texts into the model before each model
 * call, and file names the model works out are copied back into the edits. File choices go through
 * TDialogFactory, and any error the model's actions throw is shown through it while the dialog
 * stays open.
 */
#include "wizard/BatchFileCreateDlg.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "gui/control/DialogFactory.h"
#include "tasks/LogonBatchFileCreator.h"
#include "wizard/FileNameEdit.h"
#include "wizard/QtControls.h"

namespace vod {
namespace {

const char* const SessionFilter = "Session Files (*.uld *.ulq *.ula *.uls)|*.uld;*.ulq;*.ula;*.uls";

// Labels wrap their text and can be selected with the mouse but not edited; bold is used for the
// database type lines.
QLabel* NewInfo(QWidget* parent, const char* name, const std::string& text, bool bold) {
  auto* label = new QLabel(QtText(text), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  return label;
}

}  // namespace

TBatchFileCreateForm::TBatchFileCreateForm(TLogonBatchFileCreateDlg& dialog,
                                           TDialogFactory& dialogs, QWidget* owner)
    : dialog_(dialog),
      dialogs_(dialogs),
      session_(new TFileNameEdit(QStringLiteral("edtSessionFile"), this)),
      log_(new TFileNameEdit(QStringLiteral("edtLogFile"), this)),
      batch_(new TFileNameEdit(QStringLiteral("edtBatchFile"), this)) {
  setObjectName(QStringLiteral("LogonBatchFileCreateDlg"));
  setWindowTitle(QString::fromLatin1(TLogonBatchFileCreateDlg::Caption));
  setModal(true);

  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("pnlLogons"));
  panel->setFrameShape(QFrame::StyledPanel);
  auto* info = new QVBoxLayout(panel);
  info->addWidget(NewInfo(panel, "lblSourceDBType", dialog.SourceDBType, true));
  info->addWidget(NewInfo(panel, "lblSourceDBOptionString", dialog.SourceDBOptionString, false));
  info->addSpacing(6);
  info->addWidget(NewInfo(panel, "lblDestDBType", dialog.DestDBType, true));
  info->addWidget(NewInfo(panel, "lblDestDBOptionString", dialog.DestDBOptionString, false));

  session_->Edit().setText(QtText(dialog.SessionFile));
  log_->Edit().setText(QtText(dialog.LogFile));
  batch_->Edit().setText(QtText(dialog.BatchFile));
  auto* files = new QGridLayout;
  // Each label is its edit's buddy, so the label's & mnemonic, such as Alt+S for "&Session File",
  // moves focus into that file name edit.
  const auto addRow = [this, files](int row, const QString& caption, TFileNameEdit* edit) {
    auto* label = new QLabel(caption, this);
    label->setBuddy(&edit->Edit());
    files->addWidget(label, row, 0);
    files->addWidget(edit, row, 1);
  };
  addRow(0, QStringLiteral("&Session File"), session_);
  addRow(1, QStringLiteral("&Log File"), log_);
  addRow(2, QStringLiteral("&Batch File"), batch_);
  files->setColumnStretch(1, 1);

  const auto browse = [this](TFileNameEdit* edit, const char* caption, const std::string& filter,
                             const std::string& ext, bool open) {
    // caption, filter, ext and open are copied into the handler, because it runs long after browse
    // returns. A cancelled file dialog leaves the edit unchanged.
    connect(&edit->Browse(), &QToolButton::clicked, this, [=, this] {
      TFileDialogRequest ask;
      ask.Caption = caption;
      ask.Filter = filter;
      ask.DefaultExt = ext;
      ask.FileName = edit->Edit().text().toStdString();
      const auto chosen = open ? dialogs_.AskOpenFileName(ask) : dialogs_.AskSaveFileName(ask);
      if (!chosen) return;
      edit->Edit().setText(QtText(*chosen));
      // A session chosen names its log and its script.
      if (edit == session_) {
        // The edits are first copied into the model. FillFromSessionFile then derives the log and
        // batch names from the chosen session, and the form shows them.
        TakeEdits();
        dialog_.FillFromSessionFile(*chosen);
        log_->Edit().setText(QtText(dialog_.LogFile));
        batch_->Edit().setText(QtText(dialog_.BatchFile));
      }
    });
  };
  browse(session_, "Session File", SessionFilter, "", true);
  browse(log_, "Log File", "Log File (*.log)|*.log", "log", false);
  browse(batch_, "Batch File", TLogonBatchFileCreateDlg::BatchFileFilter,
         TLogonBatchFileCreateDlg::BatchFileExt, false);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  // && shows a single literal ampersand in a button text. Auto-default is off on this button and
  // on Cancel, so Enter presses OK only.
  auto* schedule = new QPushButton(QStringLiteral("Create && Schedule Task"), this);
  schedule->setObjectName(QStringLiteral("btnScheduleTask"));
  schedule->setAutoDefault(false);
  // Without an OpenTaskList the button is never connected; it stays disabled and shows a tooltip
  // instead.
  if (dialog.OpenTaskList) {
    connect(schedule, &QPushButton::clicked, this, [this] {
      TakeEdits();
      try {
        // The dialog closes only when the model returns true. A throw shows the message and leaves
        // the form open so the names can be corrected.
        if (dialog_.CreateAndScheduleTask()) accept();
      } catch (const std::exception& error) {
        dialogs_.ShowError(error.what());
      }
    });
  } else {
    schedule->setEnabled(false);
    schedule->setToolTip(QString::fromLatin1(NotAvailableYetText));
  }
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  cancel->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, [this] { Ok(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(schedule);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel);
  layout->addSpacing(8);
  layout->addLayout(files);
  layout->addStretch(1);
  layout->addLayout(buttons);
  setMinimumWidth(760);
  if (owner) {
    // winId creates the native window, so windowHandle is non-null and can be made transient for
    // the owner's top-level window.
    winId();
    if (windowHandle() && owner->window()->windowHandle())
      windowHandle()->setTransientParent(owner->window()->windowHandle());
  }
}

void TBatchFileCreateForm::TakeEdits() {
  // Texts are trimmed so that leading or trailing spaces never reach the model's file names.
  dialog_.SessionFile = session_->Edit().text().trimmed().toStdString();
  dialog_.LogFile = log_->Edit().text().trimmed().toStdString();
  dialog_.BatchFile = batch_->Edit().text().trimmed().toStdString();
}

void TBatchFileCreateForm::Ok() {
  TakeEdits();
  try {
    if (dialog_.Ok()) accept();
  } catch (const std::exception& error) {
    dialogs_.ShowError(error.what());
  }
}

bool TBatchFileCreateForm::Run(TLogonBatchFileCreateDlg& dialog, TDialogFactory& dialogs,
                               QWidget* owner) {
  TBatchFileCreateForm form(dialog, dialogs, owner);
  // Centres the form on the owner's top-level window before exec; without an owner, no position is
  // set.
  if (owner) form.move(owner->window()->geometry().center() - form.rect().center());
  return form.exec() == QDialog::Accepted;
}

}  // namespace vod

/*
 * Builds the start dialog from SessionKinds(). Each kind gets a wizard link, an open-session link
 * and a "..." button with a recent-files menu, and each one is wired to a controller call. Every
 * choice goes through Choose, which accepts the dialog and posts the controller call to the event
 * loop, so the call runs after the dialog has closed. The lambdas capture a pointer to the
 * controller and copies of the type and file, and the inner calls touch nothing of the dialog. The
 * check box writes its state to the controller's start-task settings on each toggle.
 */
#include "mainwindow/StartTaskDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/Icons.h"
#include "gui/control/DialogFactory.h"
#include "mainwindow/control/MainFormController.h"
#include "mainwindow/control/SessionKinds.h"
#include "mainwindow/control/StartTaskController.h"

namespace vod {
namespace {

// Stems of the control names per kind, in the order of SessionKinds().
const char* const KindStems[] = {"Table", "Query", "Tables", "Similar"};

// Maps a position in SessionKinds() to its icon; every index from 3 up gets the collection icon.
TIconKind KindIcon(std::size_t index) {
  switch (index) {
    case 0:
      return TIconKind::Table;
    case 1:
      return TIconKind::Query;
    case 2:
      return TIconKind::TablesFolder;
    default:
      return TIconKind::Collection;
  }
}

}  // namespace

TStartTaskDlg::TStartTaskDlg(TMainFormController& controller, QWidget* parent)
    : QDialog(parent), controller_(controller) {
  setObjectName(QStringLiteral("StartTaskDlg"));
  setWindowTitle(QStringLiteral("Start a task - Vodrelle"));
  setModal(true);

  auto* grpWizard = new QGroupBox(QStringLiteral("Wizard"), this);
  grpWizard->setObjectName(QStringLiteral("grpWizard"));
  auto* wizardLayout = new QVBoxLayout(grpWizard);
  auto* grpOpen = new QGroupBox(QStringLiteral("Open Saved Session"), this);
  grpOpen->setObjectName(QStringLiteral("grpOpenSession"));
  auto* openLayout = new QGridLayout(grpOpen);
  // The link column takes all spare width, so the "..." buttons in column 1 stay narrow.
  openLayout->setColumnStretch(0, 1);

  const std::vector<TSessionKind>& kinds = SessionKinds();
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const TSessionKind& kind = kinds[i];
    // KindStems has four entries and is indexed by every kind's position, so SessionKinds() must
    // return at most four kinds.
    const QString stem = QString::fromLatin1(KindStems[i]);
    // Example: the second kind gets the object name "lnkWizardQuery". Availability is the same
    // CanStartWizard() answer for every kind.
    QToolButton* wizard =
        NewLink(grpWizard, QStringLiteral("lnkWizard") + stem, kind, controller.CanStartWizard());
    wizard->setIcon(AppIcon(KindIcon(i)));
    // Copied into a std::string so each lambda owns its type after the kind and the dialog are
    // gone.
    const std::string type = kind.ConvertType;
    // The choices run once this dialog is gone: they hold the controller, not the dialog.
    TMainFormController* c = &controller_;
    // The outer lambda needs this only to call Choose; the inner one, which runs later, holds only
    // c and type.
    connect(wizard, &QToolButton::clicked, this,
            [this, c, type] { Choose([c, type] { c->StartWizard(type); }); });
    wizardLayout->addWidget(wizard);

    QToolButton* open =
        NewLink(grpOpen, QStringLiteral("lnkOpen") + stem, kind, controller.CanOpenSession());
    open->setIcon(AppIcon(TIconKind::Session));
    connect(open, &QToolButton::clicked, this,
            [this, c, type] { Choose([c, type] { c->OpenSessionWithDialog(type); }); });
    openLayout->addWidget(open, static_cast<int>(i), 0);
    openLayout->addWidget(NewRecentButton(grpOpen, QStringLiteral("btnRecent") + stem, kind),
                          static_cast<int>(i), 1);
  }
  // The stretch keeps the wizard links at the top of their group.
  wizardLayout->addStretch(1);

  chkNotShowOnStart_ = new QCheckBox(QStringLiteral("Do not show on start"), this);
  chkNotShowOnStart_->setObjectName(QStringLiteral("chkNotShowOnStart"));
  chkNotShowOnStart_->setChecked(controller.StartTask().NotShowOnStart());
  connect(chkNotShowOnStart_, &QCheckBox::toggled, this,
          [this](bool on) { controller_.StartTask().SetNotShowOnStart(on); });
  auto* btnClose = new QPushButton(QStringLiteral("Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  // Close rejects while every choice accepts, so the dialog's result tells whether a choice was
  // made.
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

  auto* groups = new QHBoxLayout();
  groups->addWidget(grpWizard, 1);
  groups->addWidget(grpOpen, 1);
  auto* bottom = new QHBoxLayout();
  bottom->addWidget(chkNotShowOnStart_);
  bottom->addStretch(1);
  bottom->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  // The groups take all extra height; the bottom row keeps its natural size.
  layout->addLayout(groups, 1);
  layout->addLayout(bottom);
}

// A flat, auto-raised tool button styled to look like a text link. When it is not available it is
// disabled and its tooltip says why.
QToolButton* TStartTaskDlg::NewLink(QWidget* parent, const QString& name, const TSessionKind& kind,
                                    bool available) {
  auto* link = new QToolButton(parent);
  link->setObjectName(name);
  link->setText(QString::fromStdString(kind.StartCaption));
  link->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  link->setAutoRaise(true);
  link->setIconSize(QSize(24, 24));
  link->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  link->setCursor(Qt::PointingHandCursor);
  link->setStyleSheet(
      QStringLiteral("QToolButton { text-align: left; color: palette(link); }"
                     "QToolButton:hover { text-decoration: underline; }"
                     "QToolButton:disabled { color: palette(mid); }"));
  link->setEnabled(available);
  if (!available) link->setToolTip(QString::fromLatin1(NotAvailableYetText));
  return link;
}

// The recent files are read once, when the dialog is built; the menu does not change while the
// dialog is open.
QToolButton* TStartTaskDlg::NewRecentButton(QWidget* parent, const QString& name,
                                            const TSessionKind& kind) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(QStringLiteral("..."));
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // InstantPopup opens the menu on any click of the button, with no separate arrow part.
  button->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(button);
  menu->setObjectName(name + QStringLiteral("Menu"));
  button->setMenu(menu);
  const TStringList files = controller_.StartTask().RecentFiles(kind);
  const bool canOpen = controller_.CanOpenSession();
  const std::string type = kind.ConvertType;
  TMainFormController* c = &controller_;
  for (const std::string& file : files) {
    QAction* entry = menu->addAction(QString::fromStdString(file));
    // Entries stay listed but are greyed out when sessions cannot be opened yet.
    entry->setEnabled(canOpen);
    connect(entry, &QAction::triggered, this,
            [this, c, type, file] { Choose([c, type, file] { c->OpenSession(type, file); }); });
  }
  button->setEnabled(!files.empty());
  // Example: no files gives a disabled button with "No recent session files". With files but
  // canOpen false, the button is enabled, its entries are greyed out, and the tooltip shows
  // NotAvailableYetText.
  button->setToolTip(files.empty() ? QStringLiteral("No recent session files")
                     : canOpen     ? QStringLiteral("Recent session files")
                                   : QString::fromLatin1(NotAvailableYetText));
  return button;
}

// Accepts first, then queues the choice with a zero-delay timer; qApp is the context object rather
// than this, so the queued call is not dropped when the dialog is destroyed.
void TStartTaskDlg::Choose(std::function<void()> choice) {
  accept();
  // The choice may open a modal window of its own: it starts once this dialog is gone.
  QTimer::singleShot(0, qApp, std::move(choice));
}

}  // namespace vod

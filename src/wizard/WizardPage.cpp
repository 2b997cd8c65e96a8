/*
 * Builds the Qt widgets of the wizard pages and of the Map Fields dialog. TQtWizardPage puts the
 * step indicator on the left. On the right it lays out the title, the description, a content
 * layout that the page fills, and a bottom row of buttons. Its controls_ registry lets the wizard
 * logic reach widgets by name. The title and description follow the indicator's current step
 * through StepsChanged. The free builders give each widget the object name it is looked up by.
 */
#include "wizard/WizardPage.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include "wizard/DataGrid.h"
#include "wizard/StepIndicator.h"

namespace vod {

TQtWizardPage::TQtWizardPage(const QString& name, QWidget* parent)
    : QWidget(parent),
      steps_(new TStepIndicator(this)),
      title_(new QLabel(this)),
      description_(new QLabel(this)),
      content_(new QVBoxLayout),
      buttons_(new QHBoxLayout),
      controls_(*this, *this) {
  setObjectName(name);
  QFont big = title_->font();
  big.setBold(true);
  // The title is 35% larger than the label's default font; a 9-point default becomes 12.15 points.
  big.setPointSizeF(big.pointSizeF() * 1.35);
  title_->setFont(big);
  title_->setObjectName(QStringLiteral("lblStepTitle"));
  description_->setObjectName(QStringLiteral("lblStepDescription"));
  description_->setForegroundRole(QPalette::Dark);

  auto* right = new QVBoxLayout;
  right->setContentsMargins(16, 12, 16, 12);
  right->setSpacing(8);
  right->addWidget(title_);
  right->addWidget(description_);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  right->addWidget(line);
  content_->setSpacing(8);
  right->addLayout(content_, 1);
  auto* bottom = new QFrame(this);
  bottom->setFrameShape(QFrame::HLine);
  bottom->setFrameShadow(QFrame::Sunken);
  right->addWidget(bottom);
  buttons_->addStretch(1);
  right->addLayout(buttons_);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(steps_);
  layout->addLayout(right, 1);

  connect(steps_, &TStepIndicator::StepsChanged, this, [this] {
    const auto& steps = steps_->Steps();
    const int current = steps_->Current();
    // An out-of-range current step, such as -1, leaves the previous title and description on
    // screen.
    if (current < 0 || current >= static_cast<int>(steps.size())) return;
    title_->setText(QString::fromStdString(steps[static_cast<std::size_t>(current)].Name));
    description_->setText(
        QString::fromStdString(steps[static_cast<std::size_t>(current)].Description));
  });
}

// The row starts with a stretch. Right buttons are appended after it and gather at the right edge;
// left buttons go in at index 0, before the stretch, so each new one lands left of the previous
// one.
QPushButton* TQtWizardPage::AddButton(const char* name, const QString& caption, bool right) {
  QPushButton* button = NewButton(this, name, caption);
  button->setMinimumWidth(96);
  if (right)
    buttons_->addWidget(button);
  else
    buttons_->insertWidget(0, button);
  return button;
}

void TQtWizardPage::AddNavigation(bool back) {
  if (back) {
    QPushButton* button = AddButton("btnBack", QStringLiteral("&Back"));
    button->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
  }
  QPushButton* next = AddButton("btnNext", QStringLiteral("&Next"));
  next->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
  // NewButton turns auto-default off for every button, so focus on another button does not take
  // the default away from Next.
  next->setDefault(true);
  // The gap separates Cancel from Back and Next; all three sit after the stretch, on the right.
  buttons_->addSpacing(12);
  AddButton("btnCancel", QStringLiteral("Cancel"));
}

QLabel* NewCaption(QWidget* parent, const QString& caption, QWidget* buddy, const char* name) {
  auto* label = new QLabel(caption, parent);
  if (name) label->setObjectName(QString::fromLatin1(name));
  label->setBuddy(buddy);
  return label;
}

TDataGrid* NewGrid(QWidget* parent, const char* name) {
  auto* grid = new TDataGrid(parent);
  grid->setObjectName(QString::fromLatin1(name));
  return grid;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  // Otherwise a focused button in a dialog would make itself the default and take the Enter key.
  button->setAutoDefault(false);
  return button;
}

QHBoxLayout* NewSelectButtons(QWidget* parent) {
  auto* row = new QHBoxLayout;
  row->addWidget(NewButton(parent, "btnSelectAll", QStringLiteral("Select &All")));
  row->addWidget(NewButton(parent, "btnSelectNone", QStringLiteral("Select Non&e")));
  row->addStretch(1);
  return row;
}

// Map Fields.

TMapFieldsDlg::TMapFieldsDlg(QWidget* parent) : QDialog(parent), controls_(*this, *this) {
  setObjectName(QStringLiteral("MapFieldsDlg"));
  setWindowTitle(QStringLiteral("Map Fields"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(NewGrid(this, "grdFields"), 1);
  QHBoxLayout* row = NewSelectButtons(this);
  QPushButton* ok = NewButton(this, "btnOK", QStringLiteral("OK"));
  ok->setDefault(true);
  // OK alone keeps auto-default, unlike the buttons NewButton makes.
  ok->setAutoDefault(true);
  QPushButton* cancel = NewButton(this, "btnCancel", QStringLiteral("Cancel"));
  row->addWidget(ok);
  row->addWidget(cancel);
  layout->addLayout(row);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(760, 480);
}

bool TMapFieldsDlg::ShowModal() {
  // With another window active, the dialog centres over it and is tied to it as transient; winId()
  // creates the native window first so that windowHandle() is not null.
  if (QWidget* active = QApplication::activeWindow(); active && active != this) {
    move(active->geometry().center() - rect().center());
    winId();
    if (windowHandle() && active->windowHandle())
      windowHandle()->setTransientParent(active->windowHandle());
  }
  // exec() runs a nested event loop, so this returns only once the dialog closes: true for OK,
  // false for Cancel or the close box.
  return exec() == QDialog::Accepted;
}

}  // namespace vod

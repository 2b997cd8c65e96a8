/*
 * Runs the wizard's window as a dialog holding a stack of page widgets, which AddPage fills and
 * ShowPage and CurrentPage look up through pages_. ShowModal centres the window over its owner and
 * opens it without waiting. The close box and Escape go through MayClose, which asks
 * OnCloseRequest, while Close skips that question. OnClosed runs on every finished signal,
 * whatever the result.
 */
#include "wizard/WizardForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWindow>

#include "app/base/Exception.h"

namespace vod {

QWidget*& TWizardForm::DefaultOwner() {
  static QWidget* owner = nullptr;
  return owner;
}

TWizardForm::TWizardForm(QWidget* owner) : owner_(owner), stack_(new QStackedWidget(this)) {
  setObjectName(QStringLiteral("WizardForm"));
  setWindowModality(Qt::ApplicationModal);
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(stack_);
  QSize size(1040, 700);
  if (QScreen* screen = owner ? owner->screen() : QApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // Caps the default 1040x700 at 92% by 90% of the screen's free area; on a 1024x768 area the
    // window becomes 942x691.
    size = size.boundedTo(QSize(area.width() * 92 / 100, area.height() * 90 / 100));
  }
  resize(size);
  connect(this, &QDialog::finished, this, [this] {
    if (OnClosed) OnClosed();
  });
}

void TWizardForm::AddPage(TPage& page) {
  // A page that is not also a widget throws before anything is added, so the stack and pages_ stay
  // in step.
  auto* widget = dynamic_cast<QWidget*>(&page);
  if (!widget) throw Exception("The page '" + page.PageName() + "' is not a window");
  stack_->addWidget(widget);
  pages_.emplace_back(&page, widget);
}

void TWizardForm::ShowPage(TPage& page, const std::string& caption) {
  for (const auto& [known, widget] : pages_) {
    if (known != &page) continue;
    stack_->setCurrentWidget(widget);
    setWindowTitle(QString::fromStdString(caption));
    // The page's main control takes the keys (the page's focus proxy).
    widget->setFocus();
  }
}

TPage* TWizardForm::CurrentPage() const {
  for (const auto& [page, widget] : pages_)
    if (widget == stack_->currentWidget()) return page;
  return nullptr;
}

void TWizardForm::ShowModal() {
  if (owner_) {
    move(owner_->geometry().center() - QPoint(width() / 2, height() / 2));
    // Kept above its owner by the window manager, without being its child.
    winId();
    if (windowHandle() && owner_->window()->windowHandle())
      windowHandle()->setTransientParent(owner_->window()->windowHandle());
  }
  // open() returns at once without a nested event loop, so the outcome arrives only through
  // finished, which runs OnClosed.
  open();
  raise();
  activateWindow();
}

void TWizardForm::Close() {
  // The wizard decided: no question.
  done(QDialog::Rejected);
}

bool TWizardForm::MayClose() {
  return !OnCloseRequest || OnCloseRequest();
}

void TWizardForm::closeEvent(QCloseEvent* event) {
  if (MayClose())
    QDialog::closeEvent(event);
  else
    event->ignore();
}

// Escape reaches reject(), so it asks the same question as the close box.
void TWizardForm::reject() {
  if (MayClose()) QDialog::reject();
}

}  // namespace vod

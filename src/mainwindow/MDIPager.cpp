/*
 * Keeps a QMdiArea of child windows in step with a QTabBar. subWindows_ holds the sub-windows in
 * tab order, so entry i is tab i, and handlers look up positions through IndexOf. Clicking a tab
 * activates its sub-window, and activating a sub-window selects its tab. A sub-window whose close
 * was accepted reports through TChildSubWindow::OnClosed, which removes its entry and its tab
 * together. TMDIFormManager opens windows of one kind through the pager and holds them in
 * QPointers, so deleted windows drop out of Windows.
 */
#include "mainwindow/MDIPager.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>
#include <QVBoxLayout>

#include "gui/control/DialogFactory.h"
#include "mainwindow/RenameTabDlg.h"
#include "mainwindow/control/ChildPagerRules.h"

namespace vod {
namespace {

// A child window frame that tells when it really closed (its window may refuse).
class TChildSubWindow : public QMdiSubWindow {
 public:
  std::function<void()> OnClosed;

 protected:
  // The base close runs first, and only an accepted close reaches OnClosed. The callback is moved
  // out before the call, so a later close event finds it empty.
  void closeEvent(QCloseEvent* event) override {
    QMdiSubWindow::closeEvent(event);
    if (event->isAccepted() && OnClosed) {
      auto closed = std::move(OnClosed);
      closed();
    }
  }
};

}  // namespace

TMDIPager::TMDIPager(TDialogFactory& dialogs, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs) {
  setObjectName(QStringLiteral("pnlChild"));
  pgcChild_ = new QTabBar(this);
  pgcChild_->setObjectName(QStringLiteral("pgcChild"));
  pgcChild_->setExpanding(false);
  pgcChild_->setDocumentMode(true);
  pgcChild_->setElideMode(Qt::ElideRight);
  pgcChild_->setContextMenuPolicy(Qt::CustomContextMenu);
  pgcChild_->hide();
  mdiChild_ = new QMdiArea(this);
  mdiChild_->setObjectName(QStringLiteral("mdiChild"));
  mdiChild_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdiChild_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(pgcChild_);
  layout->addWidget(mdiChild_, 1);

  connect(pgcChild_, &QTabBar::currentChanged, this, [this](int index) {
    // The check skips the -1 that comes when the last tab is removed.
    if (index >= 0 && index < Count()) mdiChild_->setActiveSubWindow(subWindows_[index]);
  });
  connect(mdiChild_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
    const int index = IndexOf(sub);
    // Sub-windows that are null or unknown give -1 and leave the tab selection alone.
    if (index >= 0) pgcChild_->setCurrentIndex(index);
  });
  connect(pgcChild_, &QTabBar::customContextMenuRequested, this,
          [this](const QPoint& at) { ShowTabPopup(at); });

  auto* rename = new QAction(QStringLiteral("Rename"), this);
  rename->setObjectName(QStringLiteral("actRenameTab"));
  rename->setShortcut(Qt::Key_F2);
  // Limits F2 and Ctrl+F4 to times when focus is inside the pager.
  rename->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(rename, &QAction::triggered, this, [this] { RenameTab(ActiveIndex()); });
  addAction(rename);
  auto* close = new QAction(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("actCloseTab"));
  close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
  close->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(close, &QAction::triggered, this, [this] { CloseActive(); });
  addAction(close);
}

int TMDIPager::IndexOf(const QMdiSubWindow* sub) const {
  for (int i = 0; i < Count(); ++i)
    if (subWindows_[i] == sub) return i;
  return -1;
}

QWidget* TMDIPager::Child(int index) const {
  return index >= 0 && index < Count() ? subWindows_[index]->widget() : nullptr;
}

int TMDIPager::ActiveIndex() const {
  // An empty pager gives -1, which Child turns into null.
  return Count() > 0 ? pgcChild_->currentIndex() : -1;
}

QWidget* TMDIPager::ActiveChild() const {
  return Child(ActiveIndex());
}

QWidget* TMDIPager::AddChild(QWidget* window) {
  auto* sub = new TChildSubWindow();
  sub->setWidget(window);
  // The sub-window deletes itself once closed, and its window goes with it as a child.
  sub->setAttribute(Qt::WA_DeleteOnClose);
  mdiChild_->addSubWindow(sub);
  subWindows_.append(sub);
  sub->OnClosed = [this, sub] { OnSubWindowClosed(sub); };
  // The lookup is by sub-window rather than by the index at connect time, because indices shift as
  // earlier tabs close.
  connect(window, &QWidget::windowTitleChanged, this, [this, sub](const QString& title) {
    const int index = IndexOf(sub);
    if (index >= 0) pgcChild_->setTabText(index, title);
  });
  // The tab is added after the list entry, so the tab index equals the list index.
  const int index = pgcChild_->addTab(window->windowTitle());
  pgcChild_->show();
  sub->showMaximized();
  pgcChild_->setCurrentIndex(index);
  mdiChild_->setActiveSubWindow(sub);
  emit CountChanged(Count());
  return window;
}

// A thrown exception or a null result shows the error box and returns null without adding
// anything.
QWidget* TMDIPager::CreateChild(const std::function<QWidget*()>& factory) {
  QWidget* window = nullptr;
  try {
    window = factory();
  } catch (const std::exception& error) {
    dialogs_.ShowError(std::string("The window could not be created: ") + error.what() +
                           "\r\nPlease report this failure to support.",
                       "System Error");
    return nullptr;
  }
  if (!window) {
    dialogs_.ShowError("The window could not be created.\r\nPlease report this failure to support.",
                       "System Error");
    return nullptr;
  }
  return AddChild(window);
}

void TMDIPager::OnSubWindowClosed(QMdiSubWindow* sub) {
  const int index = IndexOf(sub);
  if (index < 0) return;
  QWidget* window = sub->widget();
  const int before = Count();
  // List entry and tab go together. While the tab is removed the bar's signals are blocked, so the
  // bar's own choice of current tab activates no window. The next tab comes from
  // TabToActivateAfterClose, given the closed index and the count before removal.
  subWindows_.removeAt(index);
  {
    QSignalBlocker block(pgcChild_);
    pgcChild_->removeTab(index);
  }
  const int next = TabToActivateAfterClose(index, before);
  if (next >= 0) {
    pgcChild_->setCurrentIndex(next);
    mdiChild_->setActiveSubWindow(subWindows_[next]);
  } else {
    pgcChild_->hide();
  }
  emit ChildClosed(window);
  emit CountChanged(Count());
}

void TMDIPager::CloseChild(QWidget* window) {
  for (QMdiSubWindow* sub : subWindows_)
    if (sub->widget() == window) {
      // Closing goes through the sub-window's closeEvent. If the window refuses, its entry and tab
      // stay.
      sub->close();
      return;
    }
}

void TMDIPager::CloseActive() {
  if (QWidget* window = ActiveChild()) CloseChild(window);
}

void TMDIPager::CloseAll() {
  // A copy is iterated because each accepted close removes its sub-window from subWindows_ during
  // the loop.
  const QList<QMdiSubWindow*> all = subWindows_;
  for (QMdiSubWindow* sub : all) sub->close();
}

void TMDIPager::ShowTabPopup(const QPoint& at) {
  int index = pgcChild_->tabAt(at);
  // A right-click beside the tabs falls back to the current tab. With no tabs, no menu opens.
  if (index < 0) index = pgcChild_->currentIndex();
  if (index < 0) return;
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("pmTab"));
  QAction* close = menu.addAction(QStringLiteral("Close"));
  close->setObjectName(QStringLiteral("miTabClose"));
  QAction* rename = menu.addAction(QStringLiteral("Rename"));
  rename->setObjectName(QStringLiteral("miTabRename"));
  // The actions capture the sub-window rather than the index, and check IndexOf when triggered,
  // because the tab may have moved or closed by then.
  QMdiSubWindow* sub = subWindows_[index];
  connect(close, &QAction::triggered, this, [this, sub] {
    if (IndexOf(sub) >= 0) sub->close();
  });
  connect(rename, &QAction::triggered, this, [this, sub] { RenameTab(IndexOf(sub)); });
  menu.exec(pgcChild_->mapToGlobal(at));
}

void TMDIPager::RenameTab(int index) {
  if (index < 0 || index >= Count()) return;
  // The QPointer turns null if the sub-window is deleted while the dialog is open, and the
  // accepted handler then changes nothing.
  QPointer<QMdiSubWindow> sub = subWindows_[index];
  auto* dialog = new TRenameTabDlg(pgcChild_->tabText(index), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::accepted, this, [this, sub, dialog] {
    // A null caption from RenamedTabCaption leaves both the title and the tab text as they were.
    const auto caption = RenamedTabCaption(dialog->NewName().toStdString());
    if (!caption || !sub) return;
    sub->widget()->setWindowTitle(QString::fromStdString(*caption));
    pgcChild_->setTabText(IndexOf(sub), QString::fromStdString(*caption));
  });
  // open() returns at once, and the dialog deletes itself when closed.
  dialog->open();
}

void TMDIPager::Cascade() {
  mdiChild_->cascadeSubWindows();
}

void TMDIPager::Tile(bool horizontally) {
  QList<QMdiSubWindow*> shown;
  for (QMdiSubWindow* sub : subWindows_) {
    // Minimised or maximised windows are restored first, so the geometry set below takes effect.
    if (sub->isMinimized() || sub->isMaximized()) sub->showNormal();
    shown.append(sub);
  }
  if (shown.isEmpty()) return;
  const QRect area = mdiChild_->viewport()->rect();
  const int n = static_cast<int>(shown.size());
  // The viewport is cut into n equal strips. For example, a height of 600 with 3 windows gives
  // rows at y 0, 200 and 400, each 200 high.
  for (int i = 0; i < n; ++i) {
    const QRect cell = horizontally
                           ? QRect(0, area.height() * i / n, area.width(), area.height() / n)
                           : QRect(area.width() * i / n, 0, area.width() / n, area.height());
    shown[i]->setGeometry(cell);
  }
}

void TMDIPager::TileHorizontally() {
  Tile(true);
}

void TMDIPager::TileVertically() {
  Tile(false);
}

void TMDIPager::MinimizeAll() {
  for (QMdiSubWindow* sub : subWindows_) sub->showMinimized();
}

void TMDIPager::Arrange() {
  // Minimised windows line up along the bottom edge.
  const QRect area = mdiChild_->viewport()->rect();
  // x grows by each icon's width, so minimised windows sit left to right. Widths of 160 and 160,
  // for example, put them at x 0 and 160.
  int x = 0;
  for (QMdiSubWindow* sub : subWindows_) {
    if (!sub->isMinimized()) continue;
    const QSize size = sub->size();
    sub->move(x, area.height() - size.height());
    x += size.width();
  }
}

TMDIFormManager::TMDIFormManager(TMDIPager& pager, const QString& name, QObject* parent)
    : QObject(parent), pager_(pager) {
  setObjectName(name);
}

QWidget* TMDIFormManager::Open(const std::function<QWidget*()>& factory) {
  QWidget* window = pager_.CreateChild(factory);
  // Only windows that were created are tracked; a failure returns null and adds nothing.
  if (window) windows_.append(window);
  return window;
}

QList<QWidget*> TMDIFormManager::Windows() const {
  QList<QWidget*> open;
  // Entries whose window has been deleted read null and are skipped.
  for (const QPointer<QWidget>& window : windows_)
    if (window) open.append(window.data());
  return open;
}

void TMDIFormManager::CloseAll() {
  for (QWidget* window : Windows()) pager_.CloseChild(window);
  windows_.clear();
}

}  // namespace vod

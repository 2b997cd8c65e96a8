#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QTabBar;

namespace vod {

class TDialogFactory;

// The child windows of the main window: each is a maximised child of the area "mdiChild" with a
// tab of its own on "pgcChild" (caption = the window's title). The tab bar shows while there is
// a tab. Selecting a tab brings its window to the front; closing a window removes its tab and
// activates the tab before it, or the last one when the first closed. The tab's popup offers
// "Close" and "Rename" (F2 renames the active tab, Ctrl+F4 closes it).
class TMDIPager : public QWidget {
  Q_OBJECT

 public:
  TMDIPager(TDialogFactory& dialogs, QWidget* parent);

  // Adds a window (taking ownership) as a maximised child with its own tab; returns it. The
  // window closes like any top-level window (its closeEvent may refuse).
  QWidget* AddChild(QWidget* window);
  // Creates a window with factory and adds it. When the window cannot be created an error box
  // titled "System Error" asks to report the failure, and the result is null.
  QWidget* CreateChild(const std::function<QWidget*()>& factory);
  void CloseChild(QWidget* window);
  void CloseAll();
  void CloseActive();
  // The rename dialog for the tab at index ("Rename Tab Name").
  void RenameTab(int index);

  int Count() const { return static_cast<int>(subWindows_.size()); }
  QWidget* Child(int index) const;
  QWidget* ActiveChild() const;
  int ActiveIndex() const;
  QTabBar& Tabs() const { return *pgcChild_; }
  QMdiArea& Area() const { return *mdiChild_; }

  // The Window menu's arrangements.
  void Cascade();
  void TileHorizontally();
  void TileVertically();
  void MinimizeAll();
  void Arrange();

 signals:
  // The window closed; it is deleted once control returns to the event loop.
  void ChildClosed(QWidget* window);
  void CountChanged(int count);

 private:
  int IndexOf(const QMdiSubWindow* sub) const;
  void OnSubWindowClosed(QMdiSubWindow* sub);
  void ShowTabPopup(const QPoint& at);
  void Tile(bool horizontally);

  TDialogFactory& dialogs_;
  QTabBar* pgcChild_ = nullptr;
  QMdiArea* mdiChild_ = nullptr;
  QList<QMdiSubWindow*> subWindows_;
};

// The child windows of one kind (SQL windows, query windows) on the shared pager, so that each
// kind can be counted and closed on its own.
class TMDIFormManager : public QObject {
  Q_OBJECT

 public:
  TMDIFormManager(TMDIPager& pager, const QString& name, QObject* parent);

  // Creates a window of this kind on the pager (see TMDIPager::CreateChild).
  QWidget* Open(const std::function<QWidget*()>& factory);
  void CloseAll();
  QList<QWidget*> Windows() const;

 private:
  TMDIPager& pager_;
  QList<QPointer<QWidget>> windows_;
};

}  // namespace vod

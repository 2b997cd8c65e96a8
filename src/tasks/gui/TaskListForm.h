#pragma once

#include <QDialog>
#include <QMap>

#include <string>
#include <vector>

#include "tasks/ui/TaskListController.h"

class QAction;
class QLabel;
class QMenu;
class QTreeWidget;

namespace vod {

class TDialogFactory;

// "Task Scheduler": the scheduled tasks of the account's crontab, one row each, with a tool bar
// and two pop-up menus (one for selected rows, one for the list) carrying "Refresh",
// "Properties", "New Task", "Run", "Delete" and "Close". The logic is TTaskListController's; the
// window shows its rows and forwards the actions with the selected rows. The properties dialog
// and the wizard open modally over it.
class TTaskListForm : public QDialog {
  Q_OBJECT

 public:
  // Reads the crontab (the list's "Refresh").
  TTaskListForm(TTaskScheduler& scheduler, TDialogFactory& dialogs, QWidget* parent);

  TTaskListController& Controller() { return controller_; }
  QAction& Action(const QString& name) const;
  // Runs an action by its caption ("Refresh", "Properties", ...) for the selected rows.
  void Execute(const std::string& action);
  // Shows the controller's rows again.
  void ShowRows();

 private:
  void ShowPopup(const QPoint& at);
  std::vector<int> Selection() const;
  void UpdateActions();
  // Dialogs go over the list once it shows, before that over the window that opened it.
  QWidget* DialogOwner();

  TDialogFactory& dialogs_;
  TTaskListController controller_;
  QMap<QString, QAction*> actions_;
  QLabel* lblBanner_ = nullptr;
  QLabel* lblWarning_ = nullptr;
  QTreeWidget* lvTasks_ = nullptr;
  QMenu* pmTask_ = nullptr;
  QMenu* pmList_ = nullptr;
};

// "Tools" -> "Scheduled Tasks": the task list of the user's crontab, modally over parent.
void ShowTaskScheduler(QWidget* parent, TDialogFactory& dialogs);
// "Create && Schedule Task" of the batch-file dialog: the new-task wizard with the script as the
// task's program, then the task list, both modally over parent.
void ShowTaskSchedulerForNewTask(QWidget* parent, TDialogFactory& dialogs,
                                 const std::string& scriptPath);

}  // namespace vod

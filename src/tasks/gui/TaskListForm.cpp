/*
 * A modal task-list window over a TTaskListController. The constructor routes the controller's
 * prompts, errors, properties dialog and wizard through the dialog factory. It builds one QAction
 * per controller action caption and shares these actions between the tool bar, the shortcuts and
 * both pop-up menus. It then opens the controller and fills the list. Every action goes through
 * Execute, which checks ActionEnabled for the current selection, calls the controller and redraws
 * the rows. ShowRows keeps the selection across each redraw.
 */
#include "tasks/gui/TaskListForm.h"

#include <QAction>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/base/Exception.h"
#include "gui/Icons.h"
#include "gui/control/DialogFactory.h"
#include "tasks/gui/NewTaskWizard.h"
#include "tasks/gui/PropsDlg.h"
#include "tasks/gui/TaskWidgets.h"
#include "tasks/ui/TaskPropertiesController.h"

namespace vod {
namespace {

// Only spaces are removed, so "New Task" gives "actNewTask"; Action() and UpdateActions look
// actions up by these names.
QString ActionName(const std::string& caption) {
  return QStringLiteral("act") + QText(caption).remove(QLatin1Char(' '));
}

}  // namespace

TTaskListForm::TTaskListForm(TTaskScheduler& scheduler, TDialogFactory& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), controller_(scheduler) {
  setObjectName(QStringLiteral("TaskListForm"));
  setWindowTitle(QString::fromLatin1(TTaskListController::Caption));
  setModal(true);
  controller_.Confirm = [this](const std::string& question) { return dialogs_.AskYesNo(question); };
  controller_.ShowError = [this](const std::string& message) { dialogs_.ShowError(message); };
  // DialogOwner is asked when the dialog opens, not when the callback is set, so the owner follows
  // the form's visibility at that moment.
  controller_.ShowProperties = [this](TTaskItem& item) {
    return ShowTaskProperties(item, [this](TTaskPropertiesController& dialog) {
      RunPropsDlg(dialog, dialogs_, DialogOwner());
    });
  };
  controller_.ShowNewTaskWizard = [this](TTaskScheduler& tasks, const std::string& application) {
    ShowNewTaskWizard(tasks, application, dialogs_, DialogOwner());
  };

  auto* bar = Named(new QToolBar(this), "tlbTasks");
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar->setIconSize(QSize(20, 20));
  pmTask_ = Named(new QMenu(this), "pmTask");
  pmList_ = Named(new QMenu(this), "pmList");
  // Icons are taken by position in Actions(), so icons[i] needs Actions() to have no more than
  // these six captions, in matching order.
  const QIcon icons[] = {AppIcon(TIconKind::Refresh),
                         AppIcon(TIconKind::Information),
                         style()->standardIcon(QStyle::SP_FileIcon),
                         style()->standardIcon(QStyle::SP_MediaPlay),
                         AppIcon(TIconKind::Drop),
                         style()->standardIcon(QStyle::SP_DialogCloseButton)};
  const std::vector<std::string>& captions = TTaskListController::Actions();
  for (std::size_t i = 0; i < captions.size(); ++i) {
    // The caption is copied so the lambda keeps its own string after the loop.
    const std::string caption = captions[i];
    auto* action = new QAction(icons[i], QText(caption), this);
    action->setObjectName(ActionName(caption));
    connect(action, &QAction::triggered, this, [this, caption] { Execute(caption); });
    actions_.insert(action->objectName(), action);
    // Adding the action to the dialog itself keeps its shortcut active anywhere in the window.
    addAction(action);
    if (caption == "Close") bar->addSeparator();
    bar->addAction(action);
  }
  // Action throws an Exception if a name has no action, so these names must match ActionName of
  // the captions.
  Action(QStringLiteral("actRefresh")).setShortcut(QKeySequence::Refresh);
  Action(QStringLiteral("actDelete")).setShortcut(QKeySequence::Delete);
  Action(QStringLiteral("actNewTask")).setShortcut(QKeySequence::New);
  // An empty name stands for a separator in the menu.
  for (const char* name : {"actProperties", "actRun", "actDelete", "", "actRefresh", "actNewTask"})
    if (*name)
      pmTask_->addAction(&Action(QString::fromLatin1(name)));
    else
      pmTask_->addSeparator();
  for (const char* name : {"actRefresh", "actNewTask"})
    pmList_->addAction(&Action(QString::fromLatin1(name)));

  lblBanner_ = NewBoldLabel(QText(controller_.Banner()), "lblBanner", this);
  lblBanner_->setAutoFillBackground(true);
  lblBanner_->setBackgroundRole(QPalette::Highlight);
  lblBanner_->setForegroundRole(QPalette::HighlightedText);
  lblBanner_->setMargin(6);
  lblWarning_ = Named(new QLabel(this), "lblWarning");
  lblWarning_->setWordWrap(true);
  lblWarning_->setStyleSheet(QStringLiteral("color: #9a3412;"));

  lvTasks_ = Named(new QTreeWidget(this), "lvTasks");
  QStringList columns;
  for (const std::string& column : TTaskListController::Columns()) columns << QText(column);
  lvTasks_->setHeaderLabels(columns);
  lvTasks_->setRootIsDecorated(false);
  lvTasks_->setUniformRowHeights(true);
  lvTasks_->setAllColumnsShowFocus(true);
  lvTasks_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvTasks_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lvTasks_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  // A double-click or Return opens the row it is on, also when no row is selected yet.
  connect(lvTasks_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    if (!item->isSelected()) {
      lvTasks_->clearSelection();
      item->setSelected(true);
    }
    // If several rows are selected, including the activated one, nothing opens.
    if (Selection().size() == 1) Execute("Properties");
  });
  connect(lvTasks_, &QTreeWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ShowPopup(at); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(lblBanner_);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(8, 6, 8, 8);
  body->addWidget(lblWarning_);
  body->addWidget(lvTasks_, 1);
  layout->addLayout(body, 1);
  resize(980, 460);

  // The warning label is hidden when the controller's warning is empty.
  controller_.Open();
  const std::string warning = controller_.Warning();
  lblWarning_->setText(QText(warning));
  lblWarning_->setVisible(!warning.empty());
  ShowRows();
}

QAction& TTaskListForm::Action(const QString& name) const {
  QAction* action = actions_.value(name);
  if (!action) throw Exception("Can not find '" + name.toStdString() + "' in 'TaskListForm'");
  return *action;
}

QWidget* TTaskListForm::DialogOwner() {
  // While the form is not visible yet, dialogs go over the parent instead.
  return isVisible() ? this : parentWidget();
}

// Indices come back in ascending order. This order matches controller_.Rows(), because ShowRows
// adds items in that order.
std::vector<int> TTaskListForm::Selection() const {
  std::vector<int> rows;
  for (int i = 0; i < lvTasks_->topLevelItemCount(); ++i)
    if (lvTasks_->topLevelItem(i)->isSelected()) rows.push_back(i);
  return rows;
}

void TTaskListForm::ShowRows() {
  // The selection and the current item are remembered by name (column 0) across the clear. If
  // names repeat, every row with a selected name is selected again, and the last row with the
  // current name becomes current.
  QStringList selected;
  for (int row : Selection()) selected << lvTasks_->topLevelItem(row)->text(0);
  const QString current = lvTasks_->currentItem() ? lvTasks_->currentItem()->text(0) : QString();
  lvTasks_->clear();
  QFileIconProvider icons;
  for (const TTaskListRow& row : controller_.Rows()) {
    auto* item =
        new QTreeWidgetItem(lvTasks_, {QText(row.Name), QText(row.Schedule), QText(row.NextRunTime),
                                       QText(row.LastRunTime), QText(row.Status),
                                       QText(row.Creator), QText(row.LastResult)});
    // A row uses the application's own file icon when that path exists, otherwise the generic file
    // icon.
    const QFileInfo application(QText(row.Application));
    item->setIcon(
        0, application.exists() ? icons.icon(application) : icons.icon(QFileIconProvider::File));
    item->setToolTip(1, item->text(1));
    if (selected.contains(item->text(0))) item->setSelected(true);
    if (item->text(0) == current) lvTasks_->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
  }
  // The last column takes the rest of the width (sized too, it would need a scroll bar).
  for (int column = 0; column + 1 < lvTasks_->columnCount(); ++column) {
    lvTasks_->resizeColumnToContents(column);
    // Each column gets its content width plus 12, with at least 90. A 50-pixel column becomes 90,
    // and a 100-pixel column becomes 112.
    lvTasks_->setColumnWidth(column, std::max(lvTasks_->columnWidth(column) + 12, 90));
  }
  UpdateActions();
}

void TTaskListForm::UpdateActions() {
  const std::vector<int> selection = Selection();
  for (const std::string& caption : TTaskListController::Actions())
    Action(ActionName(caption)).setEnabled(TTaskListController::ActionEnabled(caption, selection));
}

void TTaskListForm::Execute(const std::string& action) {
  const std::vector<int> selection = Selection();
  // The selection is rechecked here, so shortcuts and double-clicks cannot run an action the tool
  // bar shows as disabled.
  if (!TTaskListController::ActionEnabled(action, selection)) return;
  // Close accepts the dialog without redrawing the rows.
  if (action == "Close") {
    accept();
    return;
  }
  if (action == "Refresh")
    controller_.Refresh();
  else if (action == "Properties")
    controller_.Properties(selection.front());
  else if (action == "New Task")
    controller_.NewTask();
  else if (action == "Run")
    controller_.Run(selection);
  else if (action == "Delete")
    controller_.Delete(selection);
  // The rows are redrawn after every action other than Close, including an unknown caption.
  ShowRows();
}

void TTaskListForm::ShowPopup(const QPoint& at) {
  // With no rows selected only Refresh and New Task are offered.
  QMenu* menu = Selection().empty() ? pmList_ : pmTask_;
  // The point arrives in viewport coordinates and is mapped to the screen for popup.
  menu->popup(lvTasks_->viewport()->mapToGlobal(at));
}

void ShowTaskScheduler(QWidget* parent, TDialogFactory& dialogs) {
  // The scheduler lives on the stack for as long as the form that holds a reference to it.
  TTaskScheduler scheduler;
  TTaskListForm form(scheduler, dialogs, parent);
  form.exec();
}

void ShowTaskSchedulerForNewTask(QWidget* parent, TDialogFactory& dialogs,
                                 const std::string& scriptPath) {
  TTaskScheduler scheduler;
  TTaskListForm form(scheduler, dialogs, parent);
  // The wizard comes first, over the window that asked; the list then shows the new task.
  form.Controller().NewTask(scriptPath);
  // The constructor drew the rows before the wizard ran, so they are drawn again to include the
  // new task.
  form.ShowRows();
  form.exec();
}

}  // namespace vod

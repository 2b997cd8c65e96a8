/*
 * Builds the tool bars of the tool windows: NewToolBar makes the bar, AddToolAction puts one named
 * action with a standard icon on it, and AddEditorTools fills a bar with the editor's shared set
 * and hands back the actions the caller connects.
 */
#include "mainwindow/tools/ToolBars.h"

#include <QToolButton>

namespace vod {

QAction* AddToolAction(QToolBar& bar, const QString& buttonName, const QString& caption,
                       const QString& hint, QStyle::StandardPixmap icon) {
  auto* action = new QAction(bar.style()->standardIcon(icon), caption, &bar);
  action->setObjectName(QStringLiteral("act") + buttonName);
  action->setToolTip(hint);
  action->setStatusTip(hint);
  bar.addAction(action);
  // The button exists only after addAction, so it is named here; the "act" prefix keeps the
  // action's object name apart from its button's.
  bar.widgetForAction(action)->setObjectName(buttonName);
  return action;
}

QToolBar* NewToolBar(QWidget* parent, const QString& name) {
  auto* bar = new QToolBar(parent);
  bar->setObjectName(name);
  bar->setIconSize(QSize(16, 16));
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar->setMovable(false);
  return bar;
}

TEditorTools AddEditorTools(QToolBar& bar, QWidget& owner,
                            const std::function<void(QToolBar&)>& more) {
  TEditorTools tools;
  tools.Load = AddToolAction(bar, QStringLiteral("tbLoad"), QStringLiteral("Open"),
                             QStringLiteral("Open Sql File"), QStyle::SP_DialogOpenButton);
  tools.Save = AddToolAction(bar, QStringLiteral("tbSave"), QStringLiteral("Save"),
                             QStringLiteral("Save Sql"), QStyle::SP_DialogSaveButton);
  tools.Clear = AddToolAction(bar, QStringLiteral("tbClear"), QStringLiteral("Clear"),
                              QStringLiteral("Clear Text"), QStyle::SP_DialogResetButton);
  bar.addSeparator();
  tools.Run = AddToolAction(bar, QStringLiteral("tbRun"), QStringLiteral("Run"),
                            QStringLiteral("Execute"), QStyle::SP_MediaPlay);
  // Stop is kept local and disabled, so callers get no handle to it.
  QAction* stop = AddToolAction(bar, QStringLiteral("tbBreak"), QStringLiteral("Stop Execute"),
                                QStringLiteral("Stop Fetch"), QStyle::SP_MediaStop);
  stop->setEnabled(false);
  // Caller-specific actions land between Stop and the separator before Word Wrap.
  if (more) more(bar);
  bar.addSeparator();
  tools.Wrap = AddToolAction(bar, QStringLiteral("btnWrap"), QStringLiteral("Word Wrap"),
                             QStringLiteral("Word Wrap"), QStyle::SP_ArrowRight);
  tools.Wrap->setCheckable(true);
  tools.Run->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)});
  // With this context and the action also added to owner, F8 or F5 runs while focus is on any
  // child of owner, not only on the tool bar.
  tools.Run->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  owner.addAction(tools.Run);
  return tools;
}

}  // namespace vod

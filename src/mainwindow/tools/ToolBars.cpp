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

}  // namespace vod

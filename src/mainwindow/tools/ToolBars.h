#pragma once

#include <QAction>
#include <QStyle>
#include <QToolBar>

namespace vod {

// An action of a tool window's tool bar: caption, hint (tool tip and status tip), the standard
// icon, and the object name of its button.
QAction* AddToolAction(QToolBar& bar, const QString& buttonName, const QString& caption,
                       const QString& hint, QStyle::StandardPixmap icon);
// A tool bar of a tool window: small icons with their captions beside them.
QToolBar* NewToolBar(QWidget* parent, const QString& name);

}  // namespace vod

#pragma once

#include <QAction>
#include <QStyle>
#include <QToolBar>

#include <functional>

namespace vod {

// An action of a tool window's tool bar: caption, hint (tool tip and status tip), the standard
// icon, and the object name of its button.
QAction* AddToolAction(QToolBar& bar, const QString& buttonName, const QString& caption,
                       const QString& hint, QStyle::StandardPixmap icon);
// A tool bar of a tool window: small icons with their captions beside them.
QToolBar* NewToolBar(QWidget* parent, const QString& name);

// The editor's tools of the SQL and query windows.
struct TEditorTools {
  QAction* Load = nullptr;
  QAction* Save = nullptr;
  QAction* Clear = nullptr;
  QAction* Run = nullptr;
  QAction* Wrap = nullptr;
};
// Open, Save, Clear | Run (F8, F5 anywhere in owner), Stop Execute (always disabled), then what
// more adds | Word Wrap (a toggle).
TEditorTools AddEditorTools(QToolBar& bar, QWidget& owner,
                            const std::function<void(QToolBar&)>& more = nullptr);

}  // namespace vod

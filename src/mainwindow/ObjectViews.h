#pragma once

#include <QWidget>

#include "gui/ObjectTreeModel.h"

class QComboBox;
class QLabel;
class QMenu;
class QTreeView;

namespace vod {

class TObjectTreeController;
class TDBObjectTreeController;
class TMongoObjectTreeController;

// A database tree: the view, its model over the controller's content, the popup menu, and the
// selection handed to the controller. The tree keeps the selected object across refills.
class TObjectView : public QWidget {
  Q_OBJECT

 public:
  TObjectView(TObjectTreeController& controller, const QString& treeName, QVector<QIcon> images,
              const QString& popupName, QWidget* parent);

  QTreeView& Tree() const { return *tree_; }
  TObjectTreeModel& Model() const { return *model_; }
  QMenu& Popup() const { return *popup_; }
  // Shows the controller's content: root and groups expanded, scrolled to the top.
  virtual void ShowContent();

 signals:
  // A node was double-clicked (the main window decides what that does).
  void NodeActivated();

 protected:
  void AddToLayout(QWidget* widget);

 private:
  TObjectTreeController& controller_;
  QTreeView* tree_ = nullptr;
  TObjectTreeModel* model_ = nullptr;
  QMenu* popup_ = nullptr;
};

// The source tree "tvSourceDB" with the label "Schema" and the combo box "cbbSchema" above it.
class TDBObjectView : public TObjectView {
  Q_OBJECT

 public:
  TDBObjectView(TDBObjectTreeController& controller, QWidget* parent);
  void ShowContent() override;
  QComboBox& SchemaBox() const { return *cbbSchema_; }
  // The schema box works only while the source connection is idle and logged on.
  void SetSchemaEnabled(bool enabled);

 private:
  TDBObjectTreeController& controller_;
  QWidget* pnlSchema_ = nullptr;
  QLabel* lblSchema_ = nullptr;
  QComboBox* cbbSchema_ = nullptr;
};

// The target tree "tvTargetDB".
class TMongoObjectView : public TObjectView {
  Q_OBJECT

 public:
  TMongoObjectView(TMongoObjectTreeController& controller, QWidget* parent);
};

}  // namespace vod

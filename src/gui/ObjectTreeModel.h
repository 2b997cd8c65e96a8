#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QVector>

#include "gui/control/ObjectTree.h"

namespace vod {

// A database tree for QTreeView: one root, its groups, and the objects of each group, from a
// TObjectTreeContent. The objects are not items of their own: thousands of tables cost one
// vector of names.
class TObjectTreeModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  explicit TObjectTreeModel(QObject* parent = nullptr);

  // The images by the content's image indexes.
  void SetImages(QVector<QIcon> images) { images_ = std::move(images); }
  void SetContent(TObjectTreeContent content);
  const TObjectTreeContent& Content() const { return content_; }
  // The node an index stands for (level 0 for an invalid index).
  TObjectTreeNode NodeOf(const QModelIndex& index) const;
  QModelIndex RootIndex() const;
  QModelIndex GroupIndex(int group) const;
  // The index of an object of a group by its name, or an invalid index.
  QModelIndex ItemIndex(int group, const std::string& name) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  QIcon Image(int index) const;

  TObjectTreeContent content_;
  QVector<QIcon> images_;
};

}  // namespace vod

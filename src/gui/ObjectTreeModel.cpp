/*
 * Exposes a TObjectTreeContent to Qt's item views as a three-level tree without storing anything
 * per node. Each index carries only its row and an internalId that tells its level and, for
 * objects, their group. index, parent and rowCount decode that id to walk the content, and NodeOf
 * and data read names and image indexes straight from the stored content. SetContent replaces the
 * whole content inside a model reset, so views drop every earlier index. Images set through
 * SetImages are looked up by number when decorations are drawn.
 */
#include "gui/ObjectTreeModel.h"

namespace vod {

namespace {

// internalId of an index: the root, a group (row = group), or an object (2 + its group).
constexpr quintptr RootId = 0;
// Groups share one id because their row already names the group; the root is row 0 with id 0.
constexpr quintptr GroupId = 1;
// Object ids start here so that group g is encoded as 2 + g; for example, the third object of
// group 1 is row 2 with id 3.
constexpr quintptr FirstItemId = 2;

}  // namespace

TObjectTreeModel::TObjectTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void TObjectTreeModel::SetContent(TObjectTreeContent content) {
  // The reset brackets the move, so attached views drop every index built from the old content
  // before its vectors change.
  beginResetModel();
  content_ = std::move(content);
  endResetModel();
}

QModelIndex TObjectTreeModel::RootIndex() const {
  // An empty content gives no root, which matches rowCount of the invisible top level being 0
  // then.
  return content_.Empty() ? QModelIndex() : createIndex(0, 0, RootId);
}

QModelIndex TObjectTreeModel::GroupIndex(int group) const {
  if (group < 0 || group >= static_cast<int>(content_.Groups.size())) return {};
  return createIndex(group, 0, GroupId);
}

QModelIndex TObjectTreeModel::ItemIndex(int group, const std::string& name) const {
  if (group < 0 || group >= static_cast<int>(content_.Groups.size())) return {};
  const TStringList& items = content_.Groups[static_cast<std::size_t>(group)].Items;
  // A linear search by exact text; with duplicate names the first match wins.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == name)
      return createIndex(static_cast<int>(i), 0, FirstItemId + static_cast<quintptr>(group));
  return {};
}

QModelIndex TObjectTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  // Only one top-level row exists, and only when the content is not empty.
  if (!parent.isValid())
    return row == 0 && !content_.Empty() ? createIndex(0, 0, RootId) : QModelIndex();
  if (parent.internalId() == RootId)
    return row < static_cast<int>(content_.Groups.size()) ? createIndex(row, 0, GroupId)
                                                          : QModelIndex();
  if (parent.internalId() == GroupId) {
    // The parent's row is its group number, so the child's id folds that group into FirstItemId.
    const auto& items = content_.Groups[static_cast<std::size_t>(parent.row())].Items;
    return row < static_cast<int>(items.size())
               ? createIndex(row, 0, FirstItemId + static_cast<quintptr>(parent.row()))
               : QModelIndex();
  }
  return {};
}

QModelIndex TObjectTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == RootId) return {};
  if (child.internalId() == GroupId) return createIndex(0, 0, RootId);
  // Reverses the encoding: id 3 gives group 1, returned as row 1 under the root.
  return createIndex(static_cast<int>(child.internalId() - FirstItemId), 0, GroupId);
}

int TObjectTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return content_.Empty() ? 0 : 1;
  if (parent.column() != 0) return 0;
  if (parent.internalId() == RootId) return static_cast<int>(content_.Groups.size());
  if (parent.internalId() == GroupId)
    return static_cast<int>(content_.Groups[static_cast<std::size_t>(parent.row())].Items.size());
  return 0;
}

int TObjectTreeModel::columnCount(const QModelIndex&) const {
  return 1;
}

TObjectTreeNode TObjectTreeModel::NodeOf(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  // The root belongs to no group, hence -1.
  if (index.internalId() == RootId) return {1, -1, content_.RootText};
  if (index.internalId() == GroupId)
    return {2, index.row(), content_.Groups[static_cast<std::size_t>(index.row())].Text};
  // Objects recover their group from the id, as in parent.
  const int group = static_cast<int>(index.internalId() - FirstItemId);
  return {3, group,
          content_.Groups[static_cast<std::size_t>(group)]
              .Items[static_cast<std::size_t>(index.row())]};
}

QIcon TObjectTreeModel::Image(int index) const {
  // An image number outside the list gives an empty icon instead of an out-of-range read.
  return index >= 0 && index < images_.size() ? images_[index] : QIcon();
}

QVariant TObjectTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
    return QString::fromStdString(NodeOf(index).Name);
  if (role != Qt::DecorationRole) return {};
  if (index.internalId() == RootId) return Image(content_.RootImage);
  if (index.internalId() == GroupId)
    return Image(content_.Groups[static_cast<std::size_t>(index.row())].Image);
  // Every object of a group shows the group's ItemImage.
  return Image(content_.Groups[index.internalId() - FirstItemId].ItemImage);
}

}  // namespace vod

/*
 * Shows an object tree controller's content in a QTreeView through a TObjectTreeModel, with a
 * context menu that the main window fills. Changes of the current node go to the controller
 * through Select. When the content changes, the owner calls ShowContent, which rebuilds the model
 * and restores the selected item. The source view adds a schema combo box above the tree, fed from
 * the controller's schema list.
 */
#include "mainwindow/ObjectViews.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

#include "gui/Icons.h"
#include "mainwindow/control/DBObjectTreeController.h"
#include "mainwindow/control/MongoObjectTreeController.h"

namespace vod {

TObjectView::TObjectView(TObjectTreeController& controller, const QString& treeName,
                         QVector<QIcon> images, const QString& popupName, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  tree_ = new QTreeView(this);
  tree_->setObjectName(treeName);
  tree_->setHeaderHidden(true);
  tree_->setUniformRowHeights(true);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // CustomContextMenu sends right clicks to the handler below instead of showing Qt's default
  // menu.
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  model_ = new TObjectTreeModel(this);
  model_->SetImages(std::move(images));
  tree_->setModel(model_);
  popup_ = new QMenu(this);
  popup_->setObjectName(popupName);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(tree_, 1);

  // Every change of the current node, by mouse or keys, reports that node to the controller.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { controller_.Select(model_->NodeOf(current)); });
  // A double click, or Enter on the current node.
  connect(tree_, &QTreeView::activated, this, [this](const QModelIndex& index) {
    controller_.Select(model_->NodeOf(index));
    emit NodeActivated();
  });
  // A right click on a node first makes it current, so the popup's commands act on it; a right
  // click on empty space keeps the current node.
  connect(tree_, &QTreeView::customContextMenuRequested, this, [this](const QPoint& at) {
    const QModelIndex index = tree_->indexAt(at);
    if (index.isValid()) tree_->setCurrentIndex(index);
    popup_->popup(tree_->viewport()->mapToGlobal(at));
  });
}

// Places a widget above the tree; this relies on the layout being the QVBoxLayout built by the
// base constructor.
void TObjectView::AddToLayout(QWidget* widget) {
  static_cast<QVBoxLayout*>(layout())->insertWidget(0, widget);
}

void TObjectView::ShowContent() {
  // The selection is read before the model is reset, because the reset loses the view's current
  // index.
  const TObjectTreeNode selected = controller_.Selected();
  {
    // The reset would report an empty selection; the controller keeps what still exists.
    QSignalBlocker block(tree_->selectionModel());
    model_->SetContent(controller_.Content());
  }
  const QModelIndex root = model_->RootIndex();
  if (!root.isValid()) return;
  tree_->expand(root);
  // Expands the root and each group under it, so every item is visible.
  for (int group = 0; group < model_->rowCount(root); ++group)
    tree_->expand(model_->GroupIndex(group));
  QModelIndex current;
  // Only a level-3 node is restored, looked up by its group and name; if it no longer exists, the
  // view scrolls to the top.
  if (selected.Level == 3) current = model_->ItemIndex(selected.Group, selected.Name);
  if (current.isValid()) {
    // Blocked so that restoring the index does not report it to the controller again.
    QSignalBlocker block(tree_->selectionModel());
    tree_->setCurrentIndex(current);
    tree_->scrollTo(current);
  } else {
    tree_->scrollToTop();
  }
}

TDBObjectView::TDBObjectView(TDBObjectTreeController& controller, QWidget* parent)
    : TObjectView(
          controller, QStringLiteral("tvSourceDB"),
          {AppIcon(TIconKind::SourceDatabase), AppIcon(TIconKind::TablesFolder),
           AppIcon(TIconKind::ViewsFolder), AppIcon(TIconKind::Table), AppIcon(TIconKind::View)},
          QStringLiteral("pmDBTree"), parent),
      controller_(controller) {
  pnlSchema_ = new QWidget(this);
  pnlSchema_->setObjectName(QStringLiteral("pnlSchema"));
  lblSchema_ = new QLabel(QStringLiteral("Schema"), pnlSchema_);
  lblSchema_->setObjectName(QStringLiteral("lblSchema"));
  cbbSchema_ = new QComboBox(pnlSchema_);
  cbbSchema_->setObjectName(QStringLiteral("cbbSchema"));
  cbbSchema_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cbbSchema_->setMinimumContentsLength(12);
  lblSchema_->setBuddy(cbbSchema_);
  auto* row = new QHBoxLayout(pnlSchema_);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(lblSchema_);
  row->addWidget(cbbSchema_, 1);
  AddToLayout(pnlSchema_);
  // activated fires only on a user's choice, not on the programmatic changes in ShowContent; a
  // negative index is ignored.
  connect(cbbSchema_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    if (index >= 0) controller_.SelectSchema(cbbSchema_->itemText(index).toStdString());
  });
  // Stays disabled until the main window's RefreshActions enables it after a logon.
  SetSchemaEnabled(false);
}

void TDBObjectView::ShowContent() {
  TObjectView::ShowContent();
  // The schema row is hidden when the controller says the source has no schemas.
  pnlSchema_->setVisible(controller_.SupportsSchemas());
  QSignalBlocker block(cbbSchema_);
  cbbSchema_->clear();
  for (const std::string& schema : controller_.Schemas())
    cbbSchema_->addItem(QString::fromStdString(schema));
  // findText returns -1 when the current schema is not in the list, which leaves no item selected.
  cbbSchema_->setCurrentIndex(cbbSchema_->findText(QString::fromStdString(controller_.Schema())));
}

void TDBObjectView::SetSchemaEnabled(bool enabled) {
  cbbSchema_->setEnabled(enabled);
}

TMongoObjectView::TMongoObjectView(TMongoObjectTreeController& controller, QWidget* parent)
    : TObjectView(controller, QStringLiteral("tvTargetDB"),
                  {AppIcon(TIconKind::TargetDatabase), AppIcon(TIconKind::CollectionsFolder),
                   QIcon(), AppIcon(TIconKind::Collection)},
                  QStringLiteral("pmMongoTree"), parent) {}

}  // namespace vod

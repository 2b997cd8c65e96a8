/*
 * Provides a grid of text cells whose columns each have a kind (check, text, pick list, button or
 * image), built as a Qt model, a delegate and a view. The model keeps every cell as a QString in
 * rows_, indexed by row and then column, and one pick list per column; the delegate reads the
 * column kind from that same model to choose its editor, its drawing and its click handling. An
 * edit made in the view passes through the delegate to setData, which raises UserChanged, while a
 * write from code goes through SetCell and raises only dataChanged. SetColumns reshapes every row
 * and clears its text, so it has to come before cells are filled; its ColumnsChanged then makes
 * the view reapply visibility and widths.
 */
#include "wizard/DataGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include "gui/Icons.h"

namespace vod {

// Model.

TGridModel::TGridModel(QObject* parent) : QAbstractTableModel(parent) {}

int TGridModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: any valid parent has no children, so rows exist only at the root.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// Bounds check shared by data, flags, setData, Cell and SetCell; a negative index, or one at or
// past the size (such as column 3 of a 3-column grid), fails.
bool TGridModel::Valid(int column, int row) const {
  return row >= 0 && row < static_cast<int>(rows_.size()) && column >= 0 &&
         column < static_cast<int>(columns_.size());
}

QVariant TGridModel::data(const QModelIndex& index, int role) const {
  if (!Valid(index.column(), index.row())) return {};
  const TGridColumn& column = columns_[static_cast<std::size_t>(index.column())];
  const QString& text =
      rows_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
  // Check cells store "1" for checked and anything else for unchecked, and expose only the check
  // state, never the text.
  if (column.Kind == TGridColumnKind::Check) {
    if (role == Qt::CheckStateRole) return text == QLatin1String("1") ? Qt::Checked : Qt::Unchecked;
    return {};
  }
  // Image cells show no text, only a fixed tooltip; the icon is drawn by the delegate's paint.
  if (column.Kind == TGridColumnKind::Image) {
    if (role == Qt::ToolTipRole) return QStringLiteral("Map Fields");
    return {};
  }
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return text;
    case Qt::ToolTipRole:
      // An empty cell returns a null variant so that no empty tooltip appears.
      return text.isEmpty() ? QVariant() : QVariant(text);
    case Qt::ForegroundRole:
      // The colour callback is optional, and an empty result leaves the style's default text
      // colour.
      if (cellColor_)
        if (const auto color = cellColor_(index.column(), index.row())) return *color;
      return {};
    default:
      return {};
  }
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only horizontal captions exist; the view hides the vertical header.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= static_cast<int>(columns_.size()))
    return {};
  return QString::fromStdString(columns_[static_cast<std::size_t>(section)].Caption);
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const {
  if (!Valid(index.column(), index.row())) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Button and image cells fall to default: they are not editable, so their clicks reach the
  // delegate's editorEvent instead of opening an editor.
  switch (columns_[static_cast<std::size_t>(index.column())].Kind) {
    case TGridColumnKind::Check:
      return flags | Qt::ItemIsUserCheckable;
    case TGridColumnKind::Text:
    case TGridColumnKind::PickList:
      return flags | Qt::ItemIsEditable;
    default:
      return flags;
  }
}

// Only the view's editing reaches this, so it is the one place that raises UserChanged; a check
// cell accepts only CheckStateRole and other cells only EditRole, and any other role returns false
// with nothing changed.
bool TGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!Valid(index.column(), index.row())) return false;
  const TGridColumn& column = columns_[static_cast<std::size_t>(index.column())];
  QString text;
  if (column.Kind == TGridColumnKind::Check) {
    if (role != Qt::CheckStateRole) return false;
    text = value.toInt() == Qt::Checked ? QStringLiteral("1") : QString();
  } else {
    if (role != Qt::EditRole) return false;
    text = value.toString();
  }
  rows_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())] = text;
  // dataChanged repaints the cell first, so UserChanged listeners already see the stored value.
  emit dataChanged(index, index);
  emit UserChanged(index.column(), index.row());
  return true;
}

// Full reset that also clears every pick list and reassigns each row to the new column count with
// empty text, so cells must be set again afterwards; ColumnsChanged follows endResetModel so that
// the view sizes the new columns.
void TGridModel::SetColumns(const std::vector<TGridColumn>& columns) {
  beginResetModel();
  columns_ = columns;
  pickLists_.assign(columns_.size(), {});
  for (auto& row : rows_) row.assign(columns_.size(), QString());
  endResetModel();
  emit ColumnsChanged();
}

// Changes one column's settings without a reset and leaves its cells and pick list alone; an
// out-of-range column is ignored.
void TGridModel::SetColumn(int column, const TGridColumn& value) {
  if (column < 0 || column >= static_cast<int>(columns_.size())) return;
  columns_[static_cast<std::size_t>(column)] = value;
  emit ColumnsChanged();
}

// Sends matching insert or remove notifications: going from 3 to 5 rows inserts rows 3..4, each
// with one empty cell per column, and going from 5 to 2 removes rows 2..4. A negative count acts
// as 0.
void TGridModel::SetRowCount(int count) {
  if (count < 0) count = 0;
  const int old = static_cast<int>(rows_.size());
  if (count == old) return;
  if (count > old) {
    beginInsertRows({}, old, count - 1);
    rows_.resize(static_cast<std::size_t>(count), std::vector<QString>(columns_.size()));
    endInsertRows();
  } else {
    beginRemoveRows({}, count, old - 1);
    rows_.resize(static_cast<std::size_t>(count));
    endRemoveRows();
  }
}

QString TGridModel::Cell(int column, int row) const {
  return Valid(column, row) ? rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]
                            : QString();
}

// A write from code raises no UserChanged, and nothing at all when the text is unchanged.
void TGridModel::SetCell(int column, int row, const QString& text) {
  if (!Valid(column, row)) return;
  QString& cell = rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  if (cell == text) return;
  cell = text;
  const QModelIndex at = index(row, column);
  emit dataChanged(at, at);
}

QStringList TGridModel::PickList(int column) const {
  return column >= 0 && column < static_cast<int>(pickLists_.size())
             ? pickLists_[static_cast<std::size_t>(column)]
             : QStringList();
}

// Out-of-range columns are ignored; only SetColumns sets how many lists there are.
void TGridModel::SetPickList(int column, const QStringList& items) {
  if (column >= 0 && column < static_cast<int>(pickLists_.size()))
    pickLists_[static_cast<std::size_t>(column)] = items;
}

void TGridModel::SetCellColor(TCellColor colorOf) {
  cellColor_ = std::move(colorOf);
  // Marks the whole grid changed so that views ask for colours again; with no rows or no columns
  // there is nothing to repaint.
  if (!rows_.empty() && !columns_.empty())
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Delegate.

TGridDelegate::TGridDelegate(TGridModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

// The button sits at the right edge, 6 px wider than the cell is tall but never wider than the
// cell, inset 1 px top and bottom. For a cell at (0,0) that is 100 by 20: width = min(26, 100) =
// 26, so x = 99 - 26 + 1 = 74, y = 1, size 25 by 18.
QRect TGridDelegate::ButtonRect(const QRect& cell) {
  const int width = std::min(cell.height() + 6, cell.width());
  return QRect(cell.right() - width + 1, cell.top() + 1, width - 1, cell.height() - 2);
}

QWidget* TGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  const TGridColumn& column = model_.Columns()[static_cast<std::size_t>(index.column())];
  if (column.Kind != TGridColumnKind::PickList)
    return QStyledItemDelegate::createEditor(parent, option, index);
  if (column.Editable) {
    // Free text; the entries of the list that match what is typed are offered below it.
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("edtCellEditor"));
    // The completer takes the pick list as it is now, so a later SetPickList reaches only editors
    // created after it.
    auto* completer = new QCompleter(model_.PickList(index.column()), edit);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    edit->setCompleter(completer);
    return edit;
  }
  // A fixed pick list gets a non-editable combo filled from the column's list.
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QStringLiteral("cbbCellEditor"));
  combo->addItems(model_.PickList(index.column()));
  // A choice from the list is taken at once.
  auto* self = const_cast<TGridDelegate*>(this);
  // Commit then close runs setModelData at once, so the choice reaches the model without waiting
  // for focus to leave.
  connect(combo, &QComboBox::activated, combo, [self, combo] {
    emit self->commitData(combo);
    emit self->closeEditor(combo);
  });
  return combo;
}

void TGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    // Stored text that is not in the list gives index -1, which leaves the combo with no
    // selection.
    combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void TGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                 const QModelIndex& index) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    const QString text = combo->currentText();
    // Writing only when the text differs keeps a reselection of the same entry from raising
    // UserChanged.
    if (text != index.data(Qt::EditRole).toString()) model->setData(index, text, Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

void TGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
  const TGridColumnKind kind = model_.Columns()[static_cast<std::size_t>(index.column())].Kind;
  // The normal background and selection are drawn first, then the table icon is centred on top.
  if (kind == TGridColumnKind::Image) {
    QStyledItemDelegate::paint(painter, option, index);
    const QIcon icon = AppIcon(TIconKind::Table);
    // Icon side is the cell height less 4, capped at 18: a 24 px row gives 18 and a 16 px row
    // gives 12.
    const int side = std::min(option.rect.height() - 4, 18);
    const QRect target(option.rect.center().x() - side / 2, option.rect.center().y() - side / 2,
                       side, side);
    icon.paint(painter, target);
    return;
  }
  if (kind == TGridColumnKind::Button) {
    // The text ends 2 px left of the button so that the two do not overlap.
    QStyleOptionViewItem text(option);
    text.rect.setRight(ButtonRect(option.rect).left() - 2);
    QStyledItemDelegate::paint(painter, text, index);
    QStyleOptionButton button;
    button.rect = ButtonRect(option.rect);
    button.text = QStringLiteral("...");
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    const QWidget* widget = option.widget;
    // Uses the view's style so the button matches the grid, and the application style when the
    // option carries no widget.
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
    return;
  }
  QStyledItemDelegate::paint(painter, option, index);
}

bool TGridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                const QStyleOptionViewItem& option, const QModelIndex& index) {
  const TGridColumnKind kind = model_.Columns()[static_cast<std::size_t>(index.column())].Kind;
  // Only button and image cells are handled here; the others go to the base class for check
  // toggling and editing.
  const bool pressable = kind == TGridColumnKind::Button || kind == TGridColumnKind::Image;
  // Space (or F2) on such a cell presses it too.
  if (pressable && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Space || key == Qt::Key_F2) {
      emit ButtonClicked(index.column(), index.row());
      return true;
    }
  }
  if (pressable && event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // An image cell is pressed anywhere inside it, a button cell only inside ButtonRect; either
    // acts on release.
    const bool hit = kind == TGridColumnKind::Image ||
                     ButtonRect(option.rect).contains(mouse->position().toPoint());
    if (hit && mouse->button() == Qt::LeftButton) {
      emit ButtonClicked(index.column(), index.row());
      // Returning true consumes the event so that the view does nothing more with it.
      return true;
    }
  }
  return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// View.

TDataGrid::TDataGrid(QWidget* parent)
    : QTableView(parent),
      model_(new TGridModel(this)),
      delegate_(new TGridDelegate(*model_, this)) {
  setModel(model_);
  setItemDelegate(delegate_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // AnyKeyPressed lets typing start an edit in text and pick-list cells without a double click.
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                  QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  setAlternatingRowColors(true);
  verticalHeader()->setVisible(false);
  // Row height is the font height plus 10 px of padding.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 10);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(true);
  // Reapplies visibility and widths whenever the model's columns change, including after a full
  // SetColumns.
  connect(model_, &TGridModel::ColumnsChanged, this, [this] { ApplyColumns(); });
}

void TDataGrid::ApplyColumns() {
  const std::vector<TGridColumn>& columns = model_->Columns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const int column = static_cast<int>(i);
    setColumnHidden(column, !columns[i].Visible);
    // A width of 0 or less keeps the column's current width.
    if (columns[i].Width > 0) setColumnWidth(column, columns[i].Width);
  }
}

QRect TDataGrid::CellRect(int column, int row) const {
  // An invalid cell gives an empty rectangle.
  return visualRect(model_->index(row, column));
}

}  // namespace vod

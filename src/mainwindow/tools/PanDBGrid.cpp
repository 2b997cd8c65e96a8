/*
 * Presents a SQL result set in a table view. TSqlResultModel adapts the result set to Qt's model
 * interface: it announces only the rows fetched so far, asks for more through
 * canFetchMore/fetchMore, and sends edits into the result's cached values. TPanDBGrid owns the
 * model and a TDBGridSelectOptions that both share. Each header, corner or cell click sets a
 * selection mode in that shared object and then calls SelectionChanged, which makes the model
 * repaint the blue columns. Copy reads the same selection, and for column and all modes it first
 * fetches every row still on the server.
 */
#include "mainwindow/tools/PanDBGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QPalette>

#include "app/base/TextUtils.h"
#include "mainwindow/tools/control/SqlResultSet.h"
#include "source/types/FieldType.h"

namespace vod {
namespace {

// Memo and binary (ftVarBytes) columns are the ones whose clicked cell text is sent to the viewer
// by ClickCell.
bool IsViewedType(TFieldType type) {
  return IsMemoType(type) || type == ftVarBytes;
}

// The bytes of a bytea text ("\x0aff") as upper-case hexadecimal ("0AFF").
QString HexOfBytea(const std::string& text) {
  // rfind with position 0 only tests whether the text starts with "\x", which is then dropped. A
  // text without that prefix, such as "abc", is upper-cased whole to "ABC".
  std::string hex = text.rfind("\\x", 0) == 0 ? text.substr(2) : text;
  return QString::fromStdString(UpperCase(hex));
}

}  // namespace

TSqlResultModel::TSqlResultModel(QObject* parent) : QAbstractTableModel(parent) {}

// Resetting, rather than emitting row signals, is needed because the column set can change along
// with the rows. With a null result both counts become 0.
void TSqlResultModel::SetResult(TSqlResultSet* result) {
  beginResetModel();
  result_ = result;
  rows_ = result ? result->RowCount() : 0;
  endResetModel();
}

// Blue colouring depends on the selection, not on the values, so every cell's background and
// foreground roles are refreshed.
void TSqlResultModel::SelectionChanged() {
  if (rowCount() > 0 && columnCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                     {Qt::BackgroundRole, Qt::ForegroundRole});
}

// rows_ is updated between begin and end so the view reads the new count only inside the insert
// notice. It is re-read from the result, so rows_ always equals the result's RowCount after the
// call.
void TSqlResultModel::RowsAdded(int first, int count) {
  if (!result_ || count <= 0) return;
  beginInsertRows(QModelIndex(), first, first + count - 1);
  rows_ = result_->RowCount();
  endInsertRows();
}

void TSqlResultModel::ValuesChanged() {
  if (rowCount() > 0 && columnCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Only the root index has rows, which makes this a flat table.
int TSqlResultModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !result_ ? 0 : rows_;
}

int TSqlResultModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() || !result_ ? 0 : result_->ColumnCount();
}

bool TSqlResultModel::Blue(int column) const {
  if (!selection_) return false;
  return selection_->SelectMode == TSelectMode::All ||
         (selection_->SelectMode == TSelectMode::Column && selection_->SelectedColumn == column);
}

// Rows past rows_ are not served, even if the result already holds them, so the model never shows
// a row it has not announced.
QVariant TSqlResultModel::data(const QModelIndex& index, int role) const {
  if (!result_ || !index.isValid() || index.row() >= rows_) return {};
  const int row = index.row();
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole: {
      std::string text = result_->Text(row, column);
      // A 2500-character value shows as its first 2000 characters plus "...", and newlines become
      // spaces so each cell stays one line. EditRole below still returns the full text.
      if (text.size() > 2000) text = text.substr(0, 2000) + "...";
      return QString::fromStdString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    case Qt::EditRole:
      return QString::fromStdString(result_->Text(row, column));
    case Qt::BackgroundRole:
      // Blue selection colouring takes precedence over the pale yellow that marks an edited cell.
      if (Blue(column)) return QColor(Qt::blue);
      if (result_->Edited(row, column)) return QColor(255, 250, 205);
      return {};
    case Qt::ForegroundRole:
      if (Blue(column)) return QColor(Qt::white);
      return {};
    case Qt::FontRole:
      if (result_->Edited(row, column)) {
        QFont font;
        font.setItalic(true);
        return font;
      }
      return {};
    case Qt::TextAlignmentRole:
      if (IsNumberType(result_->Columns()[static_cast<std::size_t>(column)].Type))
        return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    default:
      return {};
  }
}

QVariant TSqlResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || !result_) return {};
  // Record numbers start at 1: section 0 shows 1.
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || section >= result_->ColumnCount()) return {};
  return QString::fromStdString(result_->Columns()[static_cast<std::size_t>(section)].Name);
}

Qt::ItemFlags TSqlResultModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  // Editability is decided per column by the result; rows play no part.
  if (result_ && index.isValid() && result_->Editable(index.column())) flags |= Qt::ItemIsEditable;
  return flags;
}

bool TSqlResultModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!result_ || role != Qt::EditRole || !index.isValid()) return false;
  const int column = index.column();
  if (!result_->Editable(column)) {
    emit EditRefused(QString::fromStdString(result_->NotEditableText(column)));
    return false;
  }
  const std::string text = value.toString().toStdString();
  // An unchanged text is ignored only when the value's null state also agrees with the text (a
  // value exists only if the text is non-empty). So an empty text over a value that exists still
  // reaches SetValue.
  if (text == result_->Text(index.row(), column) &&
      result_->Value(index.row(), column).has_value() == !text.empty())
    return false;
  result_->SetValue(index.row(), column, result_->ValueOfText(column, text));
  emit dataChanged(index, index);
  emit Edited();
  return true;
}

bool TSqlResultModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && result_ && result_->CanFetchMore();
}

void TSqlResultModel::fetchMore(const QModelIndex& parent) {
  if (canFetchMore(parent)) result_->FetchMore();
}

// The model is parented to the view and reads selection_ through a pointer, so the selection
// member must outlive the model, which it does as a member of the view.
TPanDBGrid::TPanDBGrid(QWidget* parent) : QTableView(parent) {
  setObjectName(QStringLiteral("SqlGrid"));
  model_ = new TSqlResultModel(this);
  model_->SetSelection(&selection_);
  setModel(model_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setAlternatingRowColors(true);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->setMinimumWidth(30);
  verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->setHighlightSections(false);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { ClickColumnTitle(column); });
  connect(verticalHeader(), &QHeaderView::sectionClicked, this,
          [this](int row) { ClickIndicator(row); });
  connect(this, &QAbstractItemView::clicked, this,
          [this](const QModelIndex& index) { ClickCell(index); });
  // The first QAbstractButton child is taken as the table's top-left corner button. If none is
  // found, the all-mode click simply is not wired.
  if (auto* corner = findChild<QAbstractButton*>())
    connect(corner, &QAbstractButton::clicked, this, [this] { ClickCorner(); });
  // The indicator column's width depends on the row count, so it is recomputed whenever rows
  // arrive or the model is reset.
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { UpdateIndicatorWidth(); });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { UpdateIndicatorWidth(); });
}

void TPanDBGrid::UpdateIndicatorWidth() {
  const int width = IndicatorWidth(model_->rowCount(), fontMetrics().averageCharWidth() + 1, 30);
  verticalHeader()->setMinimumWidth(width);
}

void TPanDBGrid::SetResult(TSqlResultSet* result) {
  model_->SetResult(result);
  if (!result) return;
  // Columns are first fitted to their contents, and then any column wider than 200 pixels is cut
  // back to 200.
  resizeColumnsToContents();
  for (int column = 0; column < model_->columnCount(); ++column)
    if (columnWidth(column) > 200) setColumnWidth(column, 200);
  // The stored mode is kept across results, so a row selection stays whole-row for the new result.
  setSelectionBehavior(selection_.SelectMode == TSelectMode::Row ? QAbstractItemView::SelectRows
                                                                 : QAbstractItemView::SelectItems);
}

void TPanDBGrid::ClickColumnTitle(int column) {
  if (!model_->Result()) return;
  selection_.SelectColumn(column);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  clearSelection();
  // The current row is kept, or row 0 if none exists. NoUpdate moves the focus without selecting
  // anything, so the column is marked only by the model's blue colouring.
  const int row = currentIndex().isValid() ? currentIndex().row() : 0;
  if (model_->rowCount() > 0)
    selectionModel()->setCurrentIndex(model_->index(row, column), QItemSelectionModel::NoUpdate);
  model_->SelectionChanged();
}

void TPanDBGrid::ClickIndicator(int row) {
  if (!model_->Result()) return;
  selection_.SelectRow(row);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  selectRow(row);
  model_->SelectionChanged();
}

void TPanDBGrid::ClickCell(const QModelIndex& index) {
  TSqlResultSet* result = model_->Result();
  if (!result || !index.isValid()) return;
  selection_.SelectCell(index.row(), index.column());
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setCurrentIndex(index);
  model_->SelectionChanged();
  // Only a memo or binary cell sends its text to the viewer; a bytea text is shown as upper-case
  // hex.
  const TFieldType type = result->Columns()[static_cast<std::size_t>(index.column())].Type;
  if (!IsViewedType(type)) return;
  const std::string text = result->Text(index.row(), index.column());
  emit ShowValue(type == ftVarBytes ? HexOfBytea(text) : QString::fromStdString(text));
}

void TPanDBGrid::ClickCorner() {
  if (!model_->Result()) return;
  selection_.SelectAll();
  setSelectionBehavior(QAbstractItemView::SelectItems);
  clearSelection();
  model_->SelectionChanged();
}

// In cell and column modes the stored column is used. Otherwise the current index decides, and -1
// means there is no current cell.
int TPanDBGrid::CurrentColumn() const {
  if (selection_.SelectMode == TSelectMode::Cell || selection_.SelectMode == TSelectMode::Column)
    return selection_.SelectedColumn;
  return currentIndex().isValid() ? currentIndex().column() : -1;
}

QString TPanDBGrid::CopyText() const {
  TSqlResultSet* result = model_->Result();
  if (!result) return {};
  // Without a current cell, -1 is passed as the current row.
  const int current = currentIndex().isValid() ? currentIndex().row() : -1;
  const std::string text =
      GridCopyText(selection_, result->Titles(), result->RowCount(), current,
                   [result](int row, int column) { return result->Text(row, column); });
  return QString::fromStdString(text);
}

void TPanDBGrid::Copy() {
  TSqlResultSet* result = model_->Result();
  if (!result) return;
  // An empty copy text touches neither the clipboard nor the Copied signal.
  const auto put = [this] {
    const QString text = CopyText();
    if (text.isEmpty()) return;
    QApplication::clipboard()->setText(text);
    emit Copied(text);
  };
  if (CopyNeedsAllRows(selection_) && result->CanFetchMore()) {
    // Column and all walk every row: the rows still on the server come first.
    const int current = currentIndex().isValid() ? currentIndex().row() : 0;
    // The copy happens in the callback after all rows have arrived. The current index is restored
    // first, using column 0 when CurrentColumn returns -1.
    result->FetchAll([this, put, current] {
      if (model_->rowCount() > 0)
        selectionModel()->setCurrentIndex(model_->index(current, std::max(0, CurrentColumn())),
                                          QItemSelectionModel::NoUpdate);
      put();
    });
    return;
  }
  put();
}

}  // namespace vod

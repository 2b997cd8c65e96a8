#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <optional>
#include <vector>

#include "wizard/control/Controls.h"

namespace vod {

// The cells of a wizard grid: typed columns (check boxes, edits, pick lists, buttons, images),
// text cells and one pick list per column. A change the user makes in the view raises
// UserChanged; what a program sets raises nothing.
class TGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using TCellColor = std::function<std::optional<QColor>(int column, int row)>;

  explicit TGridModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  const std::vector<TGridColumn>& Columns() const { return columns_; }
  void SetColumns(const std::vector<TGridColumn>& columns);
  void SetColumn(int column, const TGridColumn& value);
  void SetRowCount(int count);
  QString Cell(int column, int row) const;
  void SetCell(int column, int row, const QString& text);
  QStringList PickList(int column) const;
  void SetPickList(int column, const QStringList& items);
  void SetCellColor(TCellColor colorOf);

 signals:
  void UserChanged(int column, int row);
  void ColumnsChanged();

 private:
  bool Valid(int column, int row) const;
  std::vector<TGridColumn> columns_;
  std::vector<std::vector<QString>> rows_;
  std::vector<QStringList> pickLists_;
  TCellColor cellColor_;
};

// Draws and edits the typed cells: a drop-down editor for pick lists (free text where the column
// allows it), a "..." button at the right of button cells and an image in image cells; pressing
// either raises ButtonClicked.
class TGridDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit TGridDelegate(TGridModel& model, QObject* parent = nullptr);
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  // Where the "..." button of a button cell is drawn.
  static QRect ButtonRect(const QRect& cell);

 signals:
  void ButtonClicked(int column, int row);

 private:
  TGridModel& model_;
};

// A grid of the wizard pages on Qt's model/view classes.
class TDataGrid : public QTableView {
  Q_OBJECT

 public:
  explicit TDataGrid(QWidget* parent = nullptr);
  TGridModel& Model() const { return *model_; }
  TGridDelegate& Delegate() const { return *delegate_; }
  // The rectangle of a cell (for tests and pictures that press it).
  QRect CellRect(int column, int row) const;

 private:
  void ApplyColumns();
  TGridModel* model_;
  TGridDelegate* delegate_;
};

}  // namespace vod

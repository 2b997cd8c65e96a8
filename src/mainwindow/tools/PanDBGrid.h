#pragma once

#include <QAbstractTableModel>
#include <QTableView>

#include "mainwindow/tools/control/GridSelection.h"

namespace vod {

class TDialogFactory;
class TSqlResultSet;

// The rows of a SQL result for the grid. Shows the rows fetched so far and asks for the next
// block when the view reaches the end (canFetchMore / fetchMore); edits go to the result's
// cached updates.
class TSqlResultModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TSqlResultModel(QObject* parent);

  // The result shown (not owned; null for none).
  void SetResult(TSqlResultSet* result);
  TSqlResultSet* Result() const { return result_; }
  // The selection whose columns are drawn blue (column and all modes).
  void SetSelection(const TDBGridSelectOptions* selection) { selection_ = selection; }
  // The selection changed: repaint.
  void SelectionChanged();
  // The rows arrived (called by the result's OnRowsAdded).
  void RowsAdded(int first, int count);
  // Values changed everywhere (edits applied or cancelled).
  void ValuesChanged();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 signals:
  // A cell was edited (its value is among the cached updates now).
  void Edited();
  void EditRefused(const QString& message);

 private:
  bool Blue(int column) const;

  TSqlResultSet* result_ = nullptr;  // not owned
  const TDBGridSelectOptions* selection_ = nullptr;
  int rows_ = 0;  // rows announced to the view
};

// "SqlGrid": the result grid with record numbers in its indicator column and the selection
// modes of a click (column title: column; indicator: row; data cell: cell; top-left corner:
// all) that "Copy" follows.
class TPanDBGrid : public QTableView {
  Q_OBJECT

 public:
  explicit TPanDBGrid(QWidget* parent);

  TSqlResultModel& Model() const { return *model_; }
  TDBGridSelectOptions& SelectOptions() { return selection_; }
  // A new result (the selection mode stays); columns wider than 200 pixels get 200.
  void SetResult(TSqlResultSet* result);
  // The text "Copy" takes now, from the rows fetched so far.
  QString CopyText() const;
  // "Copy": the rows that are still on the server are fetched first when the mode needs every
  // row; then the text goes to the clipboard.
  void Copy();
  // The current row's value in the selected (or current) column.
  int CurrentColumn() const;
  // Clicks as the user's (for the selection modes).
  void ClickColumnTitle(int column);
  void ClickIndicator(int row);
  void ClickCell(const QModelIndex& index);
  void ClickCorner();

 signals:
  // A cell of a memo or binary column was clicked: its text for the viewer.
  void ShowValue(const QString& text);
  void Copied(const QString& text);

 private:
  void UpdateIndicatorWidth();

  TSqlResultModel* model_ = nullptr;
  TDBGridSelectOptions selection_;
};

}  // namespace vod

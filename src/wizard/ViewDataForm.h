#pragma once

#include <QAbstractTableModel>
#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QTableView;

namespace vod {

class TDBObjectFactory;
class TUniQuery;

// The rows of a source statement, fetched block by block as the view scrolls (never all at
// once unless asked to go to the last row).
class TQueryRowsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TQueryRowsModel(TUniQuery& query, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  void FetchAll();

 private:
  TUniQuery& query_;
  std::vector<QString> columns_;
  std::vector<std::vector<QString>> rows_;
  std::vector<std::vector<bool>> nulls_;
};

// "View Data": the rows of a source table or query, with a record navigator, the number of rows
// ("txtCount": count + " Records"), the grid "grdData" (columns at most 200 pixels wide at first)
// and "Close". The query runs on the source connection, which the wizard holds meanwhile.
class TViewDataForm : public QDialog {
  Q_OBJECT

 public:
  explicit TViewDataForm(QWidget* owner = nullptr);
  ~TViewDataForm() override;
  // Opens the statement, shows the window modally, closes the statement afterwards.
  void ShowData(TDBObjectFactory& factory, const std::string& statement);
  // Opens the statement and fills the window (without showing it).
  void Open(TDBObjectFactory& factory, const std::string& statement);
  QTableView& Grid() const { return *grid_; }
  QLabel& Count() const { return *count_; }

 private:
  void Go(int row);
  std::unique_ptr<TUniQuery> query_;
  std::unique_ptr<TQueryRowsModel> model_;
  QTableView* grid_;
  QLabel* count_;
  QLabel* position_;
};

}  // namespace vod

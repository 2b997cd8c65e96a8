/*
 * A query's rows are shown in a modal grid, fetched in blocks as the user scrolls. Open creates
 * and opens a TUniQuery on the factory's connection and tries to show a record count. It then
 * wraps the query in TQueryRowsModel and puts the model in the grid. The model reads its column
 * names at construction and copies rows out of the query block by block. The form owns both the
 * model and the query, and the model must be removed from the view and destroyed before the query
 * is closed.
 */
#include "wizard/ViewDataForm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include "source/DBDictionary.h"
#include "source/DBHelper.h"
#include "source/DBObjectFactory.h"
#include "source/UniConnection.h"
#include "source/UniQuery.h"

namespace vod {
namespace {

// FetchBlock is both the number of rows one fetchMore adds and the query's fetch size. Columns
// wider than MaxColumnWidth pixels are cut back after sizing.
constexpr int FetchBlock = 200;
constexpr int MaxColumnWidth = 200;

}  // namespace

TQueryRowsModel::TQueryRowsModel(TUniQuery& query, QObject* parent)
    : QAbstractTableModel(parent), query_(query) {
  for (int i = 0; i < query_.FieldCount(); ++i)
    columns_.push_back(QString::fromStdString(query_.FieldName(i)));
  // Loads the first block at once, so the grid has rows before the view asks for more.
  fetchMore({});
}

int TQueryRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TQueryRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TQueryRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const auto r = static_cast<std::size_t>(index.row());
  const auto c = static_cast<std::size_t>(index.column());
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
    return nulls_[r][c] && role == Qt::DisplayRole ? QStringLiteral("(null)") : rows_[r][c];
  if (role == Qt::ForegroundRole && nulls_[r][c])
    return QApplication::palette().color(QPalette::Dark);
  return {};
}

QVariant TQueryRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // The vertical header numbers rows from 1.
  if (orientation == Qt::Vertical) return section + 1;
  return section >= 0 && section < columnCount() ? columns_[static_cast<std::size_t>(section)]
                                                 : QVariant();
}

bool TQueryRowsModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && query_.Active() && !query_.Eof();
}

void TQueryRowsModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  // Rows are read into local vectors first and appended between beginInsertRows and endInsertRows,
  // so views see the count change once. For 450 rows, the constructor loads 200, later calls add
  // 200 and then 50, and canFetchMore turns false at Eof.
  std::vector<std::vector<QString>> rows;
  std::vector<std::vector<bool>> nulls;
  while (!query_.Eof() && static_cast<int>(rows.size()) < FetchBlock) {
    std::vector<QString> row;
    std::vector<bool> null;
    for (int i = 0; i < query_.FieldCount(); ++i) {
      null.push_back(query_.IsNull(i));
      const std::string_view value = query_.Value(i);
      row.push_back(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    }
    rows.push_back(std::move(row));
    nulls.push_back(std::move(null));
    query_.Next();
  }
  // Nothing is announced when no row was read, since an insert of zero rows has no valid range.
  if (rows.empty()) return;
  const int first = rowCount();
  beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows_.push_back(std::move(rows[i]));
    nulls_.push_back(std::move(nulls[i]));
  }
  endInsertRows();
}

void TQueryRowsModel::FetchAll() {
  while (canFetchMore({})) fetchMore({});
}

TViewDataForm::TViewDataForm(QWidget* owner)
    : grid_(new QTableView(this)), count_(new QLabel(this)), position_(new QLabel(this)) {
  setObjectName(QStringLiteral("ViewDataForm"));
  setWindowTitle(QStringLiteral("View Data"));
  setModal(true);
  auto* navigator = new QToolBar(this);
  navigator->setObjectName(QStringLiteral("dbnData"));
  navigator->setIconSize(QSize(18, 18));
  const auto add = [this, navigator](QStyle::StandardPixmap icon, const QString& hint,
                                     std::function<int()> row) {
    QAction* action = navigator->addAction(style()->standardIcon(icon), hint);
    connect(action, &QAction::triggered, this, [this, row] { Go(row()); });
  };
  add(QStyle::SP_MediaSkipBackward, QStringLiteral("First"), [] { return 0; });
  // Prior and Next step from the current row. With no current row that row is -1, so Next goes to
  // 0 and Prior asks for -2, which Go clamps to 0.
  add(QStyle::SP_MediaSeekBackward, QStringLiteral("Prior"),
      [this] { return grid_->currentIndex().row() - 1; });
  add(QStyle::SP_MediaSeekForward, QStringLiteral("Next"),
      [this] { return grid_->currentIndex().row() + 1; });
  // Last first fetches every remaining row, because rowCount only counts the rows fetched so far.
  add(QStyle::SP_MediaSkipForward, QStringLiteral("Last"), [this] {
    if (model_) model_->FetchAll();
    return model_ ? model_->rowCount() - 1 : 0;
  });
  count_->setObjectName(QStringLiteral("txtCount"));
  grid_->setObjectName(QStringLiteral("grdData"));
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setAlternatingRowColors(true);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("btnClose"));
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  auto* top = new QHBoxLayout;
  top->addWidget(navigator);
  top->addWidget(position_);
  top->addStretch(1);
  top->addWidget(count_);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(grid_, 1);
  layout->addLayout(bottom);
  resize(900, 560);
  if (owner) {
    move(owner->geometry().center() - rect().center());
    winId();
    if (windowHandle() && owner->window()->windowHandle())
      windowHandle()->setTransientParent(owner->window()->windowHandle());
  }
}

TViewDataForm::~TViewDataForm() {
  // The view drops the model before the model is destroyed. The query is closed only after the
  // model that reads it is gone.
  grid_->setModel(nullptr);
  model_.reset();
  if (query_) query_->Close();
}

void TViewDataForm::Go(int row) {
  if (!model_ || model_->rowCount() == 0) return;
  // For example, with 50 rows a request for row 70 selects row 49 and shows Record 50.
  row = std::clamp(row, 0, model_->rowCount() - 1);
  grid_->selectRow(row);
  grid_->scrollTo(model_->index(row, 0));
  position_->setText(QStringLiteral("Record %1").arg(row + 1));
}

void TViewDataForm::Open(TDBObjectFactory& factory, const std::string& statement) {
  query_ = std::make_unique<TUniQuery>(&factory.GetConnection());
  query_->TrimFixedChar = false;
  // The FetchAll option set to False and a fetch size of FetchBlock go with the model's fetching
  // by blocks.
  query_->SpecificOptions["FetchAll"] = "False";
  query_->SetFetchRows(FetchBlock);
  query_->SQL = statement;
  query_->QueryRecCount =
      factory.GetDictionary().DBHelper().CanCountRecords(&factory.GetConnection(), statement);
  query_->Open();
  // Counting is tried only when the dictionary's helper allows it for this statement. If
  // RecordCount throws, counting is turned off and the count label is left empty.
  if (query_->QueryRecCount) {
    try {
      count_->setText(QString::number(query_->RecordCount()) + QStringLiteral(" Records"));
    } catch (const std::exception&) {
      query_->QueryRecCount = false;
      count_->clear();
    }
  }
  model_ = std::make_unique<TQueryRowsModel>(*query_);
  grid_->setModel(model_.get());
  // Column widths fit the rows fetched so far; any wider than MaxColumnWidth are then capped.
  grid_->resizeColumnsToContents();
  for (int c = 0; c < model_->columnCount(); ++c)
    if (grid_->columnWidth(c) > MaxColumnWidth) grid_->setColumnWidth(c, MaxColumnWidth);
  setWindowTitle(QStringLiteral("View Data"));
  Go(0);
}

void TViewDataForm::ShowData(TDBObjectFactory& factory, const std::string& statement) {
  Open(factory, statement);
  exec();
  // After the modal loop ends, the model goes before the query is closed, in the same order as in
  // the destructor.
  grid_->setModel(nullptr);
  model_.reset();
  query_->Close();
}

}  // namespace vod

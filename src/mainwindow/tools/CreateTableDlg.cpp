/*
 * Shows a TCreateTableController as a dialog: table name, schema and field-type mode above two
 * grids, for columns and indexes, which can be swapped for the generated SQL. The controller's
 * rows hold the data. Before every controller call the grids are read back into them (ReadGrids),
 * and afterwards the grids are refilled from them (FillColumns, FillIndexes). filling_ mutes the
 * change handlers while the dialog writes its own widgets. In view-only mode nothing can be edited
 * and OK just closes; otherwise OK validates and then either closes or waits, locked, for
 * OnCreate's result.
 */
#include "mainwindow/tools/CreateTableDlg.h"

#include <Qsci/qsciscintilla.h>

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/control/DialogFactory.h"
#include "mainwindow/tools/CodeEditor.h"
#include "mainwindow/tools/SqlMessageForm.h"
#include "mainwindow/tools/control/CreateTableController.h"

namespace vod {
namespace {

using C = TCreateTableController;

// A pick list in a grid cell; editable lists also take typed text.
class TListDelegate : public QStyledItemDelegate {
 public:
  // The parent is the dialog, which owns the delegate through Qt's object tree.
  TListDelegate(QStringList items, bool editable, QObject* parent)
      : QStyledItemDelegate(parent), items_(std::move(items)), editable_(editable) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex&) const override {
    // A new combo box for each edit; the view deletes it when editing ends.
    auto* box = new QComboBox(parent);
    box->setEditable(editable_);
    box->addItems(items_);
    box->setMaxVisibleItems(16);
    return box;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* box = static_cast<QComboBox*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    // Example: cell "varchar(50)" and a list holding only "varchar": findText matches exactly, so
    // nothing is found; an editable box shows the cell's text, while a fixed list stays on its
    // first item.
    const int found = box->findText(text);
    if (found >= 0)
      box->setCurrentIndex(found);
    else if (editable_)
      box->setEditText(text);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    // Writes the box's current text, picked or typed; for a fixed list it is one of the items.
    model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
  }

 private:
  QStringList items_;
  bool editable_;
};

// Copies a TStringList into a QStringList, converting each item from UTF-8.
QStringList Q(const TStringList& list) {
  QStringList items;
  for (const std::string& item : list) items << QString::fromStdString(item);
  return items;
}

QTableWidgetItem* TextItem(const std::string& text, bool editable) {
  auto* item = new QTableWidgetItem(QString::fromStdString(text));
  // Read-only cells stay enabled and selectable; only the edit flag is removed.
  if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

QTableWidgetItem* CheckItem(bool checked, bool editable) {
  auto* item = new QTableWidgetItem();
  // Check cells are never text-editable; in edit mode only their check box can be toggled.
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (editable) flags |= Qt::ItemIsUserCheckable;
  item->setFlags(flags);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  return item;
}

std::string Text(const QTableWidget& grid, int row, int column) {
  const QTableWidgetItem* item = grid.item(row, column);
  // A cell without an item reads as empty text instead of failing.
  return item ? item->text().toStdString() : std::string();
}

bool Checked(const QTableWidget& grid, int row, int column) {
  const QTableWidgetItem* item = grid.item(row, column);
  return item && item->checkState() == Qt::Checked;
}

QTableWidget* NewGrid(QWidget* parent, const QString& name, const QStringList& titles) {
  auto* grid = new QTableWidget(0, static_cast<int>(titles.size()), parent);
  grid->setObjectName(name);
  grid->setHorizontalHeaderLabels(titles);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  // Row height follows the font: font height plus 10 pixels, so 26 for a 16-pixel font.
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 10);
  grid->horizontalHeader()->setStretchLastSection(true);
  return grid;
}

QPushButton* NewButton(QWidget* parent, const QString& name, const QString& caption,
                       const QString& hint) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setToolTip(hint);
  // Not auto-default, so Enter in the dialog reaches OK and not the focused grid button.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// BuildForm must run before ShowContent, which fills the widgets it creates.
TCreateTableDlg::TCreateTableDlg(std::unique_ptr<TCreateTableController> controller,
                                 TDialogFactory& dialogs, QWidget* parent)
    : QDialog(parent), controller_(std::move(controller)), dialogs_(dialogs) {
  setObjectName(QStringLiteral("CreateTableDlg"));
  setWindowTitle(QStringLiteral("Create Table"));
  BuildForm();
  ShowContent();
  resize(760, 520);
}

TCreateTableDlg::~TCreateTableDlg() = default;

bool TCreateTableDlg::ViewOnly() const {
  return controller_->ViewOnly;
}

void TCreateTableDlg::BuildForm() {
  // The creator decides which data types are offered and which columns and which tab are shown.
  TTableCreator& creator = controller_->Creator();
  edtTableName_ = new QLineEdit(this);
  edtTableName_->setObjectName(QStringLiteral("edtTableName"));
  cbbSchema_ = new QComboBox(this);
  cbbSchema_->setObjectName(QStringLiteral("cbbSchema"));
  cbbFieldTypeMode_ = new QComboBox(this);
  cbbFieldTypeMode_->setObjectName(QStringLiteral("cbbFieldTypeMode"));
  cbbFieldTypeMode_->addItems(Q(controller_->FieldTypeModes()));
  auto* fields = new QFormLayout();
  fields->addRow(QStringLiteral("Table Name"), edtTableName_);
  auto* lblSchema = new QLabel(QStringLiteral("Schema"), this);
  lblSchema->setObjectName(QStringLiteral("lblSchema"));
  fields->addRow(lblSchema, cbbSchema_);
  fields->addRow(QStringLiteral("Field Type "), cbbFieldTypeMode_);

  pcTable_ = new QTabWidget(this);
  pcTable_->setObjectName(QStringLiteral("pcTable"));
  auto* columnsPage = new QWidget(pcTable_);
  columnsPage->setObjectName(QStringLiteral("tsColumns"));
  grdColumns_ = NewGrid(columnsPage, QStringLiteral("grdColumns"),
                        {QStringLiteral("Field Name"), QStringLiteral("Data Type"),
                         QStringLiteral("Default "), QStringLiteral("Not Null"),
                         QStringLiteral("Primary Key"), QStringLiteral("Auto Increament")});
  // The data types as an editable list, so a type missing from it can still be typed.
  grdColumns_->setItemDelegateForColumn(C::ColType,
                                        new TListDelegate(Q(creator.DataTypes()), true, this));
  // Unsupported columns are hidden, not removed, so the C::Col constants keep addressing the same
  // grid columns.
  grdColumns_->setColumnHidden(C::ColAutoIncrement, !creator.ShowAutoIncrement());
  grdColumns_->setColumnHidden(C::ColDefault, !creator.ShowDefault());
  grdColumns_->setColumnHidden(C::ColNotNull, !creator.ShowNotNull());
  // The name takes what the others leave: every title stays readable without scrolling.
  QHeaderView* columnsHeader = grdColumns_->horizontalHeader();
  // Turned off again: NewGrid stretched the last section, which here is a check column.
  columnsHeader->setStretchLastSection(false);
  columnsHeader->setSectionResizeMode(C::ColName, QHeaderView::Stretch);
  for (int column : {C::ColNotNull, C::ColPrimaryKey, C::ColAutoIncrement})
    columnsHeader->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  grdColumns_->setColumnWidth(C::ColType, 170);
  grdColumns_->setColumnWidth(C::ColDefault, 130);
  auto* insertColumn = NewButton(columnsPage, QStringLiteral("btnInsertColumn"),
                                 QStringLiteral("&Insert"), QStringLiteral("Insert Column"));
  auto* deleteColumn = NewButton(columnsPage, QStringLiteral("btnDeleteColumn"),
                                 QStringLiteral("&Delete"), QStringLiteral("Delete Column"));
  auto* columnButtons = new QHBoxLayout();
  columnButtons->addWidget(insertColumn);
  columnButtons->addWidget(deleteColumn);
  columnButtons->addStretch(1);
  auto* columnsLayout = new QVBoxLayout(columnsPage);
  columnsLayout->addWidget(grdColumns_, 1);
  columnsLayout->addLayout(columnButtons);
  pcTable_->addTab(columnsPage, QStringLiteral("Columns"));

  auto* indexesPage = new QWidget(pcTable_);
  indexesPage->setObjectName(QStringLiteral("tsIndexes"));
  grdIndexes_ = NewGrid(
      indexesPage, QStringLiteral("grdIndexes"),
      {QStringLiteral("Index Name"), QStringLiteral("Columns"), QStringLiteral("Index Type")});
  grdIndexes_->setItemDelegateForColumn(
      C::IdxType,
      new TListDelegate({QStringLiteral("UNIQUE"), QStringLiteral("NON_UNIQUE")}, false, this));
  grdIndexes_->setColumnWidth(C::IdxName, 220);
  grdIndexes_->setColumnWidth(C::IdxColumns, 280);
  auto* insertIndex = NewButton(indexesPage, QStringLiteral("btnInsertIndex"),
                                QStringLiteral("&Insert"), QStringLiteral("Insert Column"));
  auto* deleteIndex = NewButton(indexesPage, QStringLiteral("btnDeleteIndex"),
                                QStringLiteral("&Delete"), QStringLiteral("Delete Column"));
  auto* indexButtons = new QHBoxLayout();
  indexButtons->addWidget(insertIndex);
  indexButtons->addWidget(deleteIndex);
  indexButtons->addStretch(1);
  auto* indexesLayout = new QVBoxLayout(indexesPage);
  indexesLayout->addWidget(grdIndexes_, 1);
  indexesLayout->addLayout(indexButtons);
  pcTable_->addTab(indexesPage, QStringLiteral("Indexes"));
  // Tab 1 is the Indexes page just added.
  pcTable_->setTabVisible(1, creator.ShowIndexes());
  // Kept together so ShowContent can hide all four in view-only mode.
  editButtons_ = {insertColumn, deleteColumn, insertIndex, deleteIndex};

  // Read-only: the SQL page only shows what the controller generates.
  synSql_ = NewCodeEditor(this, QStringLiteral("synSql"), TCodeLanguage::Sql, true);
  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("pgView"));
  pages_->addWidget(pcTable_);
  pages_->addWidget(synSql_);

  btnChangeView_ = new QToolButton(this);
  btnChangeView_->setObjectName(QStringLiteral("btnChangeView"));
  btnChangeView_->setPopupMode(QToolButton::InstantPopup);
  btnChangeView_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* views = new QMenu(btnChangeView_);
  views->setObjectName(QStringLiteral("pmChangeView"));
  QAction* viewSql = views->addAction(QStringLiteral("View SQL"));
  viewSql->setObjectName(QStringLiteral("miViewSql"));
  QAction* viewForm = views->addAction(QStringLiteral("View Form"));
  viewForm->setObjectName(QStringLiteral("miViewForm"));
  btnChangeView_->setMenu(views);
  // The caption names the page shown, not an action: it starts at View Form, and ShowSql and
  // ShowForm change it.
  btnChangeView_->setText(QStringLiteral("View Form"));
  okBtn_ = new QPushButton(QStringLiteral("OK"), this);
  okBtn_->setObjectName(QStringLiteral("OKBtn"));
  okBtn_->setDefault(true);
  cancelBtn_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancelBtn_->setObjectName(QStringLiteral("CancelBtn"));
  cancelBtn_->setAutoDefault(false);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(btnChangeView_);
  buttons->addStretch(1);
  buttons->addWidget(okBtn_);
  buttons->addWidget(cancelBtn_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(pages_, 1);
  layout->addLayout(buttons);

  connect(viewSql, &QAction::triggered, this, [this] { ShowSql(); });
  connect(viewForm, &QAction::triggered, this, [this] { ShowForm(); });
  connect(okBtn_, &QPushButton::clicked, this, &TCreateTableDlg::accept);
  connect(cancelBtn_, &QPushButton::clicked, this, &TCreateTableDlg::reject);
  connect(insertColumn, &QPushButton::clicked, this, [this] { InsertColumn(); });
  connect(deleteColumn, &QPushButton::clicked, this, [this] { DeleteColumn(); });
  connect(insertIndex, &QPushButton::clicked, this, [this] { InsertIndex(); });
  connect(deleteIndex, &QPushButton::clicked, this, [this] { DeleteIndex(); });
  // textActivated fires only on a user's pick, so the index set in ShowContent applies no mode.
  // The grids are read first so the mode sees current edits, then refilled with its result.
  connect(cbbFieldTypeMode_, &QComboBox::textActivated, this, [this](const QString& mode) {
    ReadGrids();
    controller_->ApplyFieldTypeMode(mode.toStdString());
    FillColumns();
  });
  // Only an unchecked Not Null goes to the controller at once, and the grid is refilled from its
  // result; other cell edits wait for the next ReadGrids.
  connect(grdColumns_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (filling_) return;
    if (item->column() == C::ColNotNull && item->checkState() != Qt::Checked) {
      ReadGrids();
      controller_->SetNotNull(item->row(), false);
      FillColumns();
    }
  });
  // textEdited ignores setText, so the name follows only what the user types.
  connect(edtTableName_, &QLineEdit::textEdited, this,
          [this](const QString& text) { controller_->TableName = text.toStdString(); });
  connect(cbbSchema_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    // currentTextChanged also fires while ShowContent clears and refills the list; filling_ keeps
    // those passing values out of the controller.
    if (!filling_) controller_->Schema = text.toStdString();
  });
}

void TCreateTableDlg::FillColumns() {
  filling_ = true;
  const bool editable = !ViewOnly();
  // Rows are rebuilt from the controller each time, so a cell edit not first taken in by ReadGrids
  // is lost.
  grdColumns_->setRowCount(static_cast<int>(controller_->Columns.size()));
  for (int row = 0; row < grdColumns_->rowCount(); ++row) {
    const TColumnRow& column = controller_->Columns[static_cast<std::size_t>(row)];
    grdColumns_->setItem(row, C::ColName, TextItem(column.Name, editable));
    grdColumns_->setItem(row, C::ColType, TextItem(column.DataType, editable));
    grdColumns_->setItem(row, C::ColDefault, TextItem(column.Default, editable));
    grdColumns_->setItem(row, C::ColNotNull, CheckItem(column.NotNull, editable));
    grdColumns_->setItem(row, C::ColPrimaryKey, CheckItem(column.PrimaryKey, editable));
    grdColumns_->setItem(row, C::ColAutoIncrement, CheckItem(column.AutoIncrement, editable));
  }
  filling_ = false;
}

void TCreateTableDlg::FillIndexes() {
  filling_ = true;
  const bool editable = !ViewOnly();
  grdIndexes_->setRowCount(static_cast<int>(controller_->Indexes.size()));
  for (int row = 0; row < grdIndexes_->rowCount(); ++row) {
    const TIndexRow& index = controller_->Indexes[static_cast<std::size_t>(row)];
    grdIndexes_->setItem(row, C::IdxName, TextItem(index.Name, editable));
    grdIndexes_->setItem(row, C::IdxColumns, TextItem(index.Columns, editable));
    grdIndexes_->setItem(row, C::IdxType, TextItem(index.Type, editable));
  }
  filling_ = false;
}

void TCreateTableDlg::ShowContent() {
  filling_ = true;
  const bool editable = !ViewOnly();
  edtTableName_->setText(QString::fromStdString(controller_->TableName));
  edtTableName_->setReadOnly(!editable);
  cbbSchema_->clear();
  cbbSchema_->addItems(Q(controller_->Schemas()));
  // A schema missing from Schemas() is added so setCurrentText can select it; an empty schema adds
  // nothing.
  if (cbbSchema_->findText(QString::fromStdString(controller_->Schema)) < 0 &&
      !controller_->Schema.empty())
    cbbSchema_->addItem(QString::fromStdString(controller_->Schema));
  cbbSchema_->setCurrentText(QString::fromStdString(controller_->Schema));
  cbbSchema_->setEnabled(editable);
  cbbSchema_->setVisible(controller_->ShowSchema());
  if (auto* label = findChild<QLabel*>(QStringLiteral("lblSchema")))
    label->setVisible(controller_->ShowSchema());
  // The field-type mode always starts at its first entry; no mode is applied until the user picks
  // one.
  cbbFieldTypeMode_->setCurrentIndex(0);
  cbbFieldTypeMode_->setEnabled(editable);
  for (QWidget* button : editButtons_) button->setVisible(editable);
  // In view-only mode no trigger opens an editor, and check cells are built without the checkable
  // flag.
  const auto triggers =
      editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                     QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
               : QAbstractItemView::NoEditTriggers;
  grdColumns_->setEditTriggers(triggers);
  grdIndexes_->setEditTriggers(triggers);
  // Cleared before FillColumns and FillIndexes, which set and clear it themselves.
  filling_ = false;
  FillColumns();
  FillIndexes();
}

void TCreateTableDlg::ReadGrids() {
  // In view-only mode the grids can't differ from the controller, so nothing is read.
  if (ViewOnly()) return;
  controller_->TableName = edtTableName_->text().toStdString();
  controller_->Schema = cbbSchema_->currentText().toStdString();
  for (int row = 0; row < grdColumns_->rowCount(); ++row) {
    // at() checks each row against the controller's vectors, from which the grids were filled.
    TColumnRow& column = controller_->Columns.at(static_cast<std::size_t>(row));
    column.Name = Text(*grdColumns_, row, C::ColName);
    column.DataType = Text(*grdColumns_, row, C::ColType);
    column.Default = Text(*grdColumns_, row, C::ColDefault);
    column.NotNull = Checked(*grdColumns_, row, C::ColNotNull);
    column.PrimaryKey = Checked(*grdColumns_, row, C::ColPrimaryKey);
    column.AutoIncrement = Checked(*grdColumns_, row, C::ColAutoIncrement);
  }
  for (int row = 0; row < grdIndexes_->rowCount(); ++row) {
    TIndexRow& index = controller_->Indexes.at(static_cast<std::size_t>(row));
    index.Name = Text(*grdIndexes_, row, C::IdxName);
    index.Columns = Text(*grdIndexes_, row, C::IdxColumns);
    index.Type = Text(*grdIndexes_, row, C::IdxType);
  }
}

int TCreateTableDlg::SelectedColumn() const {
  // -1 when no row is current; the controller gets that value as it is.
  return grdColumns_->currentRow();
}

int TCreateTableDlg::SelectedIndex() const {
  return grdIndexes_->currentRow();
}

void TCreateTableDlg::InsertColumn() {
  ReadGrids();
  // The controller places the new row from the current row and returns its index.
  const int row = controller_->InsertColumn(SelectedColumn());
  FillColumns();
  // The new row's name is typed at once.
  grdColumns_->setFocus();
  grdColumns_->setCurrentCell(row, C::ColName);
  grdColumns_->editItem(grdColumns_->item(row, C::ColName));
}

void TCreateTableDlg::DeleteColumn() {
  ReadGrids();
  // A returned message is shown and the grid is left without a refill.
  if (const auto message = controller_->DeleteColumn(SelectedColumn())) {
    dialogs_.ShowMessage(*message);
    return;
  }
  FillColumns();
}

void TCreateTableDlg::InsertIndex() {
  ReadGrids();
  const int row = controller_->InsertIndex(SelectedIndex());
  FillIndexes();
  grdIndexes_->setFocus();
  grdIndexes_->setCurrentCell(row, C::IdxName);
  grdIndexes_->editItem(grdIndexes_->item(row, C::IdxName));
}

void TCreateTableDlg::DeleteIndex() {
  ReadGrids();
  if (const auto message = controller_->DeleteIndex(SelectedIndex())) {
    dialogs_.ShowMessage(*message);
    return;
  }
  FillIndexes();
}

void TCreateTableDlg::ShowSql() {
  ReadGrids();
  try {
    // When the statements can't be built, the error text fills the SQL page instead.
    SetEditorText(*synSql_, controller_->StatementsText());
  } catch (const std::exception& error) {
    SetEditorText(*synSql_, error.what());
  }
  pages_->setCurrentWidget(synSql_);
  btnChangeView_->setText(QStringLiteral("View SQL"));
}

void TCreateTableDlg::ShowForm() {
  pages_->setCurrentWidget(pcTable_);
  btnChangeView_->setText(QStringLiteral("View Form"));
}

void TCreateTableDlg::SetCreating(bool creating) {
  creating_ = creating;
  okBtn_->setEnabled(!creating);
  cancelBtn_->setEnabled(!creating);
  // Locks the form and both buttons while OnCreate runs; accept() and reject() also check
  // creating_, so Enter and Esc can't restart or close it.
  pages_->setEnabled(!creating);
  if (creating)
    setCursor(Qt::BusyCursor);
  else
    unsetCursor();
}

void TCreateTableDlg::reject() {
  // Esc and the close button of the window end up here, so a running create can't be left.
  if (!creating_) QDialog::reject();
}

void TCreateTableDlg::accept() {
  if (creating_) return;
  if (ViewOnly()) {
    QDialog::accept();
    return;
  }
  ReadGrids();
  // Its Place picks the widget to focus and, for a grid, the tab, row and column.
  if (const auto problem = controller_->Validate()) {
    ShowForm();
    dialogs_.ShowMessage(problem->Message);
    if (problem->Place == TTableFormProblem::TableName) {
      edtTableName_->setFocus();
    } else {
      QTableWidget* grid = problem->Place == TTableFormProblem::Columns ? grdColumns_ : grdIndexes_;
      // Tab 0 is Columns and tab 1 is Indexes, in the order BuildForm added them.
      pcTable_->setCurrentIndex(problem->Place == TTableFormProblem::Columns ? 0 : 1);
      // A negative Row names no cell, and only the focus moves.
      if (problem->Row >= 0) grid->setCurrentCell(problem->Row, problem->Column);
      grid->setFocus();
    }
    return;
  }
  // The return value is discarded; after a create, the statements shown are read from
  // Creator().GetStatementsText().
  controller_->StatementsText();
  if (!OnCreate) {
    // With no OnCreate handler the dialog closes at once, marked as created.
    created_ = true;
    QDialog::accept();
    return;
  }
  SetCreating(true);
  // OnCreate answers later; the QPointer turns null if the dialog is destroyed meanwhile, and the
  // callback then does nothing.
  QPointer<TCreateTableDlg> self(this);
  OnCreate([self](const std::optional<std::string>& error) {
    if (!self) return;
    self->SetCreating(false);
    if (error) return;  // reported; the dialog stays
    self->created_ = true;
    // CR LF becomes LF here, as in SetEditorText.
    const QString statements = QString::fromStdString(
        ReplaceAll(self->controller_->Creator().GetStatementsText(), "\r\n", "\n"));
    auto* message =
        new TSqlMessageForm(QStringLiteral("Table created."), statements, self->parentWidget());
    // It deletes itself on close and has the dialog's parent as its parent, so it outlives this
    // dialog, which accepts right after.
    message->setAttribute(Qt::WA_DeleteOnClose);
    message->setWindowModality(Qt::ApplicationModal);
    message->open();
    // Qualified to bypass this class's accept(), which would validate and create again.
    self->QDialog::accept();
  });
}

}  // namespace vod

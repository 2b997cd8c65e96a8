/*
 * The source pages of the wizard are built here: picking a table, writing a query, and picking
 * tables from a schema. Each page lays its widgets into the base page's Content() and adds
 * navigation. It also sets a focus proxy, so the focus entering the page lands on its main input.
 * NewCombo and NewShowViews keep the schema and table combos and the Show Views check alike across
 * pages. AddPreview adds the read-only grid of sample rows that the table and query pages share.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/Icons.h"
#include "wizard/DataGrid.h"
#include "wizard/Pages.h"

namespace vod {
namespace {

// NoInsert keeps text typed into an editable combo out of its item list. Up to 20 items show
// before the list scrolls.
QComboBox* NewCombo(QWidget* parent, const char* name, bool editable) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  combo->setEditable(editable);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setMinimumWidth(260);
  combo->setMaxVisibleItems(20);
  return combo;
}

QCheckBox* NewShowViews(QWidget* parent) {
  auto* check = new QCheckBox(QStringLiteral("Show Views"), parent);
  check->setObjectName(QStringLiteral("chkShowViews"));
  return check;
}

// The preview grid with its label.
void AddPreview(QWidget* page, QVBoxLayout& content) {
  auto* box = new QGroupBox(QStringLiteral("Data"), page);
  auto* layout = new QVBoxLayout(box);
  layout->addWidget(new QLabel(QStringLiteral("Max show 10 records in this grid"), box));
  // The preview grid is read-only with striped rows. Its box takes stretch factor 1, so it grows
  // with the page.
  TDataGrid* grid = NewGrid(box, "grdData");
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setAlternatingRowColors(true);
  layout->addWidget(grid, 1);
  content.addWidget(box, 1);
}

}  // namespace

TOpenTableDlg::TOpenTableDlg(QWidget* parent)
    : TQtWizardPage(QStringLiteral("OpenTableDlg"), parent) {
  auto* box = new QGroupBox(QStringLiteral("Source Table"), this);
  auto* grid = new QGridLayout(box);
  // The schema row also holds the Show Views check. The table row holds View Data, whose tooltip
  // promises all rows, against the preview's ten.
  QComboBox* schema = NewCombo(box, "cbbSourceSchema", true);
  QComboBox* table = NewCombo(box, "cbbSourceTable", true);
  grid->addWidget(NewCaption(box, QStringLiteral("&Schema"), schema, "lblSourceSchema"), 0, 0);
  grid->addWidget(schema, 0, 1);
  grid->addWidget(NewShowViews(box), 0, 2);
  grid->addWidget(NewCaption(box, QStringLiteral("&Table"), table, "lblSourceTable"), 1, 0);
  grid->addWidget(table, 1, 1);
  QPushButton* viewData = NewButton(box, "btnShowSourceTableData", QStringLiteral("View &Data"));
  viewData->setIcon(AppIcon(TIconKind::Table));
  viewData->setToolTip(QStringLiteral("All rows of the table"));
  grid->addWidget(viewData, 1, 2);
  grid->setColumnStretch(1, 1);
  Content().addWidget(box);
  AddPreview(this, Content());
  AddNavigation();
  setFocusProxy(table);
}

TOpenQueryDlg::TOpenQueryDlg(QWidget* parent)
    : TQtWizardPage(QStringLiteral("OpenQueryDlg"), parent) {
  auto* box = new QGroupBox(QStringLiteral("SQL"), this);
  auto* layout = new QVBoxLayout(box);
  auto* tools = new QHBoxLayout;
  auto* wrap = new QToolButton(box);
  wrap->setObjectName(QStringLiteral("btnWrap"));
  wrap->setText(QStringLiteral("Word Wrap"));
  wrap->setToolTip(QStringLiteral("Word Wrap"));
  wrap->setCheckable(true);
  auto* run = new QToolButton(box);
  run->setObjectName(QStringLiteral("btnRun"));
  run->setText(QStringLiteral("Run"));
  run->setIcon(AppIcon(TIconKind::Query));
  run->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  run->setToolTip(QStringLiteral("All rows of the query"));
  tools->addWidget(wrap);
  tools->addWidget(run);
  tools->addStretch(1);
  layout->addLayout(tools);
  auto* sql = new QPlainTextEdit(box);
  sql->setObjectName(QStringLiteral("edtSql"));
  QFont mono(QStringLiteral("Monospace"));
  mono.setStyleHint(QFont::TypeWriter);
  sql->setFont(mono);
  sql->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Tab moves the focus on instead of typing a tab character into the SQL.
  sql->setTabChangesFocus(true);
  sql->setMinimumHeight(120);
  layout->addWidget(sql, 1);
  auto* fields = new QHBoxLayout;
  fields->addStretch(1);
  // Show Data sits under the editor at the right. Run in the tool row is the one whose tooltip
  // speaks of all rows.
  QPushButton* show = NewButton(box, "btnGetFields", QStringLiteral("Show &Data"));
  fields->addWidget(show);
  layout->addLayout(fields);
  // The Word Wrap button switches between wrapping at the widget's width and no wrapping. With sql
  // as the context, the connection ends when the editor is destroyed.
  connect(wrap, &QToolButton::toggled, sql, [sql](bool on) {
    sql->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  });
  Content().addWidget(box, 1);
  AddPreview(this, Content());
  AddNavigation();
  setFocusProxy(sql);
}

TSelectSourceDBSchemaDlg::TSelectSourceDBSchemaDlg(QWidget* parent)
    : TQtWizardPage(QStringLiteral("SelectSourceDBSchemaDlg"), parent) {
  auto* top = new QHBoxLayout;
  // This page has no preview grid. Its table list takes the stretch and the focus instead.
  QComboBox* schema = NewCombo(this, "cbbSourceSchema", true);
  top->addWidget(NewCaption(this, QStringLiteral("&Schema"), schema, "lblSourceSchema"));
  top->addWidget(schema);
  top->addWidget(NewShowViews(this));
  top->addStretch(1);
  Content().addLayout(top);
  auto* box = new QGroupBox(QStringLiteral("Tables"), this);
  auto* layout = new QVBoxLayout(box);
  TDataGrid* list = NewGrid(box, "grdTableList");
  layout->addWidget(list, 1);
  layout->addLayout(NewSelectButtons(box));
  Content().addWidget(box, 1);
  AddNavigation(false);
  setFocusProxy(list);
}

}  // namespace vod

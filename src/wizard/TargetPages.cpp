/*
 * The target pages of the wizard for a Mongo database are built here. One page picks a single
 * collection, its load type and its column map. Another lists the target database's collections
 * with an import type. A third maps tables to collections. Each lays its boxes into Content(),
 * adds navigation and sets a focus proxy.
 */
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "wizard/DataGrid.h"
#include "wizard/Pages.h"

namespace vod {

TSetMongoCollectionDlg::TSetMongoCollectionDlg(QWidget* parent)
    : TQtWizardPage(QStringLiteral("SetMongoCollectionDlg"), parent) {
  auto* box = new QGroupBox(QStringLiteral("Target Collection"), this);
  auto* grid = new QGridLayout(box);
  auto* collection = new QComboBox(box);
  collection->setObjectName(QStringLiteral("cbbDestCollection"));
  // The combo is editable so a new collection name can be typed. NoInsert keeps that name out of
  // the item list.
  collection->setEditable(true);
  collection->setInsertPolicy(QComboBox::NoInsert);
  collection->setMinimumWidth(260);
  auto* loadType = new QComboBox(box);
  loadType->setObjectName(QStringLiteral("cbbLoadType"));
  grid->addWidget(NewCaption(box, QStringLiteral("&Collection"), collection), 0, 0);
  grid->addWidget(collection, 0, 1);
  grid->addWidget(NewCaption(box, QStringLiteral("&Load Type "), loadType), 0, 2);
  grid->addWidget(loadType, 0, 3);
  grid->setColumnStretch(1, 1);
  Content().addWidget(box);
  auto* map = new QGroupBox(QStringLiteral("Columns Map"), this);
  auto* layout = new QVBoxLayout(map);
  // The columns map grid takes the remaining height, with the select buttons beneath it.
  layout->addWidget(NewGrid(map, "grdFields"), 1);
  layout->addLayout(NewSelectButtons(map));
  Content().addWidget(map, 1);
  AddNavigation();
  setFocusProxy(collection);
}

TDestMongoCollectionListDlg::TDestMongoCollectionListDlg(QWidget* parent)
    : TQtWizardPage(QStringLiteral("DestMongoCollectionListDlg"), parent) {
  auto* box = new QGroupBox(QStringLiteral("Collections of the target database"), this);
  auto* layout = new QVBoxLayout(box);
  TDataGrid* list = NewGrid(box, "grdCollectionList");
  layout->addWidget(list, 1);
  Content().addWidget(box, 1);
  // Focus entering the page goes to the collection list, not to the import type.
  setFocusProxy(list);
  auto* group = new QGroupBox(QStringLiteral("Import Type"), this);
  group->setObjectName(QStringLiteral("rgConvertType"));
  auto* radios = new QHBoxLayout(group);
  // The object names are "rb" plus the caption: rbReplace and rbAppend. Radio buttons sharing the
  // group box exclude each other, and none starts checked.
  for (const char* caption : {"Replace", "Append"}) {
    auto* radio = new QRadioButton(QString::fromLatin1(caption), group);
    radio->setObjectName(QStringLiteral("rb") + QString::fromLatin1(caption));
    radios->addWidget(radio);
  }
  radios->addStretch(1);
  Content().addWidget(group);
  AddNavigation();
}

TItemMapDlg::TItemMapDlg(QWidget* parent) : TQtWizardPage(QStringLiteral("ItemMapDlg"), parent) {
  auto* box = new QGroupBox(QStringLiteral("Tables and their collections"), this);
  auto* layout = new QVBoxLayout(box);
  TDataGrid* grid = NewGrid(box, "grdTables");
  layout->addWidget(grid, 1);
  layout->addLayout(NewSelectButtons(box));
  Content().addWidget(box, 1);
  AddNavigation();
  setFocusProxy(grid);
}

}  // namespace vod

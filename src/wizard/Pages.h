#pragma once

#include "wizard/WizardPage.h"

class QProgressBar;

namespace vod {

// The pages of the three wizards, one class per page kind; their controls carry the names the
// wizards' logic binds.

// Source: one table ("cbbSourceSchema", "chkShowViews", "cbbSourceTable", "grdData").
class TOpenTableDlg : public TQtWizardPage {
  Q_OBJECT
 public:
  explicit TOpenTableDlg(QWidget* parent = nullptr);
};

// Source: one query ("edtSql" with "Word Wrap", "btnGetFields" "Show Data", "btnRun", "grdData").
class TOpenQueryDlg : public TQtWizardPage {
  Q_OBJECT
 public:
  explicit TOpenQueryDlg(QWidget* parent = nullptr);
};

// Source: tables of a schema ("cbbSourceSchema", "chkShowViews", "grdTableList", "Select All",
// "Select None"); the first page, without Back.
class TSelectSourceDBSchemaDlg : public TQtWizardPage {
  Q_OBJECT
 public:
  explicit TSelectSourceDBSchemaDlg(QWidget* parent = nullptr);
};

// Destination: one collection ("cbbDestCollection", "cbbLoadType", "grdFields").
class TSetMongoCollectionDlg : public TQtWizardPage {
  Q_OBJECT
 public:
  explicit TSetMongoCollectionDlg(QWidget* parent = nullptr);
};

// Destination: the collections of the database ("grdCollectionList", "rgConvertType").
class TDestMongoCollectionListDlg : public TQtWizardPage {
  Q_OBJECT
 public:
  explicit TDestMongoCollectionListDlg(QWidget* parent = nullptr);
};

// Item map ("grdTables", "Select All", "Select None").
class TItemMapDlg : public TQtWizardPage {
  Q_OBJECT
 public:
  explicit TItemMapDlg(QWidget* parent = nullptr);
};

// Summary ("memSummary", "cbbConvertRows", "edtConvertRows", "edtSkipRows", "edtErrorsToAllow",
// "edtLogFile").
class TSimpleSummaryDlg : public TQtWizardPage {
  Q_OBJECT
 public:
  explicit TSimpleSummaryDlg(QWidget* parent = nullptr);
};

// Run, one item ("memOutput", "pbConvert", the labels; "Back", "Stop", "Close", "Save Session",
// "View").
class TOutputDlg : public TQtWizardPage {
  Q_OBJECT
 public:
  explicit TOutputDlg(QWidget* parent = nullptr, bool batch = false);
};

// Run, many items: as above plus "pbBatch" and its labels.
class TOutputAllDlg : public TOutputDlg {
  Q_OBJECT
 public:
  explicit TOutputAllDlg(QWidget* parent = nullptr) : TOutputDlg(parent, true) {}
};

// Registers the pages, the frame and the Map Fields dialog with the session object factory.
void RegisterWizardPages();

}  // namespace vod

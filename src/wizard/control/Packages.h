#pragma once

#include <memory>
#include <string>

#include "wizard/control/Controls.h"
#include "wizard/control/UIPackage.h"

namespace vod {

class TItemGridView;
class TLabelView;
class TLogListView;
class TProgressBarView;

// A file-name edit: its text is chosen through a file dialog (event "OnButtonClick" when the
// browse button is pressed) and may or may not be typed.
class TFileNameControl : public TTextControl {
 public:
  using TTextControl::TTextControl;
  std::string Filter;      // "Description (*.ext)|*.ext"
  std::string DefaultExt;  // without dot
};

// The page packages: each binds the named controls of one part of a page.

class TSourceSchemaUIPackage : public TUIPackage {
 public:
  void Bind(TPage& page) override;
  TComboControl* cbbSourceSchema = nullptr;
  TCheckControl* chkShowViews = nullptr;
  TTextControl* lblSourceSchema = nullptr;
};

class TSourceTableUIPackage : public TUIPackage {
 public:
  void Bind(TPage& page) override;
  TComboControl* cbbSourceTable = nullptr;
  TTextControl* lblSourceTable = nullptr;
  TButtonControl* btnShowSourceTableData = nullptr;
};

// The table page: schema and table.
class TTableSourceUIPackage : public TUIPackage {
 public:
  void Bind(TPage& page) override;
  TSourceSchemaUIPackage Schema;
  TSourceTableUIPackage Table;
};

// The query page.
class TSourceQueryUIPackage : public TUIPackage {
 public:
  void Bind(TPage& page) override;
  TTextControl* edtSql = nullptr;
  TButtonControl* btnGetFields = nullptr;
  TButtonControl* btnRun = nullptr;
};
class TQuerySourceUIPackage : public TSourceQueryUIPackage {};

// A table or query page with its preview grid of up to 10 rows, around the page's own package.
class TShowDataSourceUIPackage : public TUIPackage {
 public:
  explicit TShowDataSourceUIPackage(std::unique_ptr<TUIPackage> wrapped);
  void Bind(TPage& page) override;
  TUIPackage& Wrapped() const { return *wrapped_; }
  TGridControl* grdData = nullptr;

 private:
  std::unique_ptr<TUIPackage> wrapped_;
};

// The ticked items of a list of tables.
class TSourceItemsUIPackage : public TUIPackage {
 public:
  void Bind(TPage& page) override;
  TGridControl* grdTableList = nullptr;
  TButtonControl* btnSelectAll = nullptr;
  TButtonControl* btnSelectNone = nullptr;
};

// The tables of one schema: schema and items.
class TSchemaChoiceUIPackage : public TUIPackage {
 public:
  void Bind(TPage& page) override;
  TSourceSchemaUIPackage Schema;
  TSourceItemsUIPackage Items;
};

// The source area of many-item kinds: the item choice's package.
class TNItemSourceSetUIPackage : public TUIPackage {
 public:
  TNItemSourceSetUIPackage(std::unique_ptr<TUIPackage> choice, std::string setType);
  void Bind(TPage& page) override;
  TUIPackage& Choice() const { return *choice_; }
  const std::string& SetType() const { return setType_; }

 private:
  std::unique_ptr<TUIPackage> choice_;
  std::string setType_;
};

class TMongoCollectionDestUIPackage : public TUIPackage {
 public:
  void Bind(TPage& page) override;
  TComboControl* cbbDestCollection = nullptr;
  TComboControl* cbbLoadType = nullptr;
};

class TMongoCollectionsContainUIPackage : public TUIPackage {
 public:
  void Bind(TPage& page) override;
  TGridControl* grdCollectionList = nullptr;
  TRadioGroupControl* rgConvertType = nullptr;
};

// The destination area of many-to-many kinds: the container's package.
class TNItemDestSetUIPackage : public TUIPackage {
 public:
  explicit TNItemDestSetUIPackage(std::unique_ptr<TUIPackage> contain);
  void Bind(TPage& page) override;
  TUIPackage& Contain() const { return *contain_; }

 private:
  std::unique_ptr<TUIPackage> contain_;
};

class TFieldMapUIPackage : public TUIPackage {
 public:
  void Bind(TPage& page) override;
  TGridControl* grdFields = nullptr;
  TButtonControl* btnSelectAll = nullptr;
  TButtonControl* btnSelectNone = nullptr;
};

// Where the item map grid keeps what (column positions).
struct TItemMapColumnConfig {
  int Include = 0;
  int Source = 1;
  int Dest = 2;
  int Fields = 3;
  int Result = 4;
  int Rows = 5;
};

class TItemMapUIPackage : public TUIPackage {
 public:
  void Bind(TPage& page) override;
  TGridControl* grdTables = nullptr;
  TButtonControl* btnSelectAll = nullptr;
  TButtonControl* btnSelectNone = nullptr;
  TItemMapColumnConfig Columns;
};

class TConvertRowsSelectUIPackage : public TUIPackage {
 public:
  void Bind(TPage& page) override;
  TComboControl* cbbConvertRows = nullptr;
  TSpinControl* edtConvertRows = nullptr;
  TSpinControl* edtSkipRows = nullptr;
  TTextControl* lblSkipRows = nullptr;
};

class TConvertMiscUIPackage : public TUIPackage {
 public:
  void Bind(TPage& page) override;
  TSpinControl* edtErrorsToAllow = nullptr;
  TFileNameControl* edtLogFile = nullptr;
};

// The preview of the converted rows on the summary page (kinds whose destination is a table;
// none in this product).
class TGridPreviewUIPackage : public TUIPackage {
 public:
  void Bind(TPage& page) override;
  TGridControl* grdPreview = nullptr;
};

// The output of a run: its lines, the progress bar and three labels.
class TConvertOutputUIPackage : public TUIPackage {
 public:
  void Bind(TPage& page) override;
  TLogListView* memOutput = nullptr;
  TProgressBarView* pbConvert = nullptr;
  TLabelView* lblMessage = nullptr;
  TLabelView* lblNotify = nullptr;
  TLabelView* lblPercent = nullptr;
};

class TConvertExecuteUIPackage : public TUIPackage {
 public:
  void Bind(TPage& page) override;
  TButtonControl* btnView = nullptr;
  TConvertOutputUIPackage Output;
};

// Many items: as above, plus the item grid of the item map page when the wizard has one (set by
// the batch package before binding), otherwise a progress part of the page.
class TNItemConvertExecuteUIPackage : public TConvertExecuteUIPackage {
 public:
  void Bind(TPage& page) override;
  TItemGridView* ItemGrid = nullptr;
  TItemMapColumnConfig ItemGridColumns;
  TProgressBarView* pbBatch = nullptr;
  TLabelView* lblBatchMessage = nullptr;
  TLabelView* lblBatchNotify = nullptr;
  TLabelView* lblBatchPercent = nullptr;
};

// One part per area of a wizard, made by the factory from the session's kind.
class TConvertUIPackage : public TUIPackage {
 public:
  explicit TConvertUIPackage(const class TConvertTypeOptions& typeOptions);
  ~TConvertUIPackage() override;
  // Binds every part to the same page.
  void Bind(TPage& page) override;

  std::unique_ptr<TUIPackage> SourceArea;
  std::unique_ptr<TUIPackage> DestArea;
  std::unique_ptr<TUIPackage> ItemMap;
  std::unique_ptr<TUIPackage> FieldMap;
  std::unique_ptr<TUIPackage> Preview;
  std::unique_ptr<TUIPackage> RowsSelect;
  std::unique_ptr<TUIPackage> Execute;
  std::unique_ptr<TUIPackage> Misc;

  // Called once the item map part is bound and before the execute part is.
  virtual void ItemMapBound() {}
};

// Many-to-many kinds: the item map's grid also receives the per-item results of a run.
class TBatchConvertUIPackage : public TConvertUIPackage {
 public:
  using TConvertUIPackage::TConvertUIPackage;
  void ItemMapBound() override;
};

}  // namespace vod

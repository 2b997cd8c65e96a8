#pragma once

#include <memory>
#include <string>

#include "app/base/Object.h"
#include "wizard/control/DataConvertController.h"
#include "wizard/control/Packages.h"

namespace vod {

class TFieldMapController;
class TMongoCollectionFieldMapController;
class TNItemDestSetOptions;
class TNItemSourceSetOptions;
class TNToNItemMapOptions;
class TMongoCollectionItemMapDestColumnOptions;

// A modal dialog of the wizards (the Map Fields dialog): a page that is shown until it is
// closed; true when it was closed with "OK".
class TModalPage : public TPage {
 public:
  virtual bool ShowModal() = 0;
};

// The item map grid ("grdTables"): one row per chosen source table, with "Include" (hidden),
// "Source Item" ("..." shows the table's rows), "Destination Item" (the collections and
// "To Be Created"), "Fields" (the Map Fields dialog), "Result" and "Rows" (a run's outcome).
class TItemMapView : public TDataConvertView {
 public:
  explicit TItemMapView(TItemMapUIPackage& package);
  TItemMapUIPackage& Parts() const { return parts_; }
  TGridControl& Grid() const { return *parts_.grdTables; }
  const TItemMapColumnConfig& Columns() const { return parts_.Columns; }
  int RowCount() const { return Grid().RowCount(); }
  bool Included(int row) const { return Grid().Checked(Columns().Include, row); }
  std::string SourceName(int row) const { return Grid().Cell(Columns().Source, row); }
  std::string DestName(int row) const { return Grid().Cell(Columns().Dest, row); }
  // The row's destination is an existing collection (neither none nor "To Be Created").
  bool HasExistingDest(int row) const;
  // Shows the run's result columns.
  void ShowResults();
  // Refuses with the message, selecting the row (none: -1) and focusing the grid.
  bool Refuse(const std::string& message, int row);

 private:
  TItemMapUIPackage& parts_;
};

// Base of the three column controllers of the item map: they share the page's view and the
// many-to-many item map model.
class TItemMapColumnController : public TDataConvertController {
 public:
  TItemMapView* ItemView = nullptr;  // not owned
  TNToNItemMapOptions& Options() const;
  TNItemSourceSetOptions& SourceSet() const;
  TNItemDestSetOptions& DestSet() const;
};

// The source tables: one row per chosen table, all included.
class TTableItemMapSourceColumnController : public TItemMapColumnController {
 public:
  void SourceChanged() override;
  void LoadFromModel() override;
  void SaveToModel() override;
  // No row included: "please select items".
  bool Validate() override;
  void FillRows();
};

// The destination collections: the existing ones and "To Be Created".
class TMongoCollectionItemMapDestColumnController : public TItemMapColumnController {
 public:
  void SourceChanged() override;
  void DestChanged() override;
  void LoadFromModel() override;
  void SaveToModel() override;
  // The first included row n without a collection: "please config dest collection #n"; no row
  // included: "please select collections".
  bool Validate() override;
  // Every included row still "To Be Created" shows the collection the run made for it.
  void AfterRun();
  // The collections of the target database (read again) followed by "To Be Created".
  void FillDestList();
  // Each row: the collection named like its table (without a dotted suffix), else
  // "To Be Created"; the row is included.
  void ProposeDestinations();
};

// Edits the field map of one table in the Map Fields dialog.
class TFieldsMapper : public TObject {
 public:
  TFieldsMapper(TPageServices& services);
  ~TFieldsMapper() override;
  // Points the dialog's field map at the current source and destination options: the stored
  // map of the table when there is one, else the automatic mapping.
  void Prepare(const std::string& tableName, const TStringList& fieldsMaps);
  // The automatic mapping of the current options, as a field-map string.
  std::string AutoMapped();
  // Shows the dialog for the table; true when it was closed with "OK".
  bool Edit(const std::string& tableName, const TStringList& fieldsMaps);
  std::string EncodeView() const;
  TModalPage& Dialog() const { return *dialog_; }
  TMongoCollectionFieldMapController& Controller() const { return *controller_; }

 private:
  std::unique_ptr<TModalPage> dialog_;
  std::unique_ptr<TFieldMapUIPackage> package_;
  std::unique_ptr<TMongoCollectionFieldMapController> controller_;
};

// The field maps of the tables whose collection exists.
class TMongoCollectionItemMapFiledsConfigColumnController : public TItemMapColumnController {
 public:
  ~TMongoCollectionItemMapFiledsConfigColumnController() override;
  void SourceChanged() override { Recompute(); }
  void DestChanged() override { Recompute(); }
  void LoadFromModel() override;
  // Included rows n with an existing collection: no stored map gives
  // "please config collection #n <table> fields"; a selected entry m with an empty column or
  // field gives "please config collection #n <table> field #m <column>".
  bool Validate() override;
  // "Fields" pressed on a row: "To Be Created" gives
  // "You need choice a destination item before config fields."; otherwise the Map Fields
  // dialog, whose map is stored for the table on "OK".
  void EditRow(int row);
  // Every row with an existing collection gets the automatic map (replacing a stored one).
  void Recompute();
  // A row with an existing collection and no stored map gets the automatic one.
  void EnsureMap(int row);

  TFieldsMapper& Mapper();

 private:
  // Points the source set at the row's table and the destination set at its collection.
  void PointAt(int row);
  void StoreAutoMap(int row);
  TMongoCollectionItemMapDestColumnOptions& DestColumns() const;

  std::unique_ptr<TFieldsMapper> mapper_;
};

// The item map page of many-to-many kinds.
class TNToNItemMapController : public TDataConvertController {
 public:
  TNToNItemMapController();
  ~TNToNItemMapController() override;
  void SetModel(TDataConvertModel* model) override;
  void CreateView() override;
  void InitUIForSubControllers() override;
  void SourceChanged() override;
  void DestChanged() override;
  void AfterRun();

  TTableItemMapSourceColumnController& SourceColumn() const { return *source_; }
  TMongoCollectionItemMapDestColumnController& DestColumn() const { return *dest_; }
  TMongoCollectionItemMapFiledsConfigColumnController& FieldsColumn() const { return *fields_; }

 private:
  std::unique_ptr<TTableItemMapSourceColumnController> source_;
  std::unique_ptr<TMongoCollectionItemMapDestColumnController> dest_;
  std::unique_ptr<TMongoCollectionItemMapFiledsConfigColumnController> fields_;
};

// Kinds without an item map page.
class TNullItemMapController : public TDataConvertController {};

}  // namespace vod

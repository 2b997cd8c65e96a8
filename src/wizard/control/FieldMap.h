#pragma once

#include <string>

#include "app/base/TextUtils.h"
#include "wizard/control/DataConvertController.h"
#include "wizard/control/Packages.h"

namespace vod {

class TDestOptions;
class TSourceOptions;

// Columns of a field map grid, by position.
namespace fieldmap {
inline constexpr int Include = 0;
inline constexpr int Source = 1;
inline constexpr int Dest = 2;
inline constexpr int DateFormat = 3;
inline constexpr int NullIf = 4;
}  // namespace fieldmap

// The field map grid ("grdFields") with "Select All" and "Select None": one row per source
// column; which are converted and into which destination field.
class TFieldMapView : public TDataConvertView {
 public:
  // dialogStyle: the columns of the Map Fields dialog ("Source Field", a pick-list-only
  // "Destination Field", "Date Format"), else those of the destination page ("File Column", a
  // free-text "Collection Field" with a pick list, "Date/Number Format"). The date format column
  // is hidden where the destination offers no formats, the null marker column unless the
  // product supports it.
  TFieldMapView(TFieldMapUIPackage& package, bool dialogStyle, bool showFormats);

  // 1. no row included: "please select table fields.", focus the grid;
  // 2. an included row n without a field: "please config field #n", that row selected;
  // 3. two included rows i < j with the same field: "field #j should not same as field #i please
  //    change it.", row j selected.
  bool Validate() override;

  virtual void FillDestFieldList(const TStringList& /*fields*/) {}
  virtual std::string GetDestName(int row) const;
  virtual void SetDestName(int row, const std::string& name);
  virtual bool GetKeyFlag(int /*row*/) const { return false; }
  virtual void SetKeyFlag(int /*row*/, bool /*flag*/) {}

  TGridControl& Grid() const { return *parts_.grdFields; }
  TFieldMapUIPackage& Parts() const { return parts_; }
  bool Included(int row) const { return Grid().Checked(fieldmap::Include, row); }
  void SetIncluded(int row, bool included) { Grid().SetChecked(fieldmap::Include, row, included); }
  int RowCount() const { return Grid().RowCount(); }

 private:
  TFieldMapUIPackage& parts_;
};

// The MongoDB collection's field map: a typed name has every "/" replaced by "_"; on a
// pick-list-only column a name not in the list gives none. The list holds the collection's
// existing fields without "_id".
class TMongoCollectionFieldMapView : public TFieldMapView {
 public:
  using TFieldMapView::TFieldMapView;
  void FillDestFieldList(const TStringList& fields) override;
  void SetDestName(int row, const std::string& name) override;
};

// Maps the source columns of the current item to destination fields.
class TFieldMapController : public TDataConvertController {
 public:
  // The options of the current item (not owned).
  void SetOptions(TSourceOptions* source, TDestOptions* dest);
  virtual void SetDestOptions(TDestOptions* dest) { Dest = dest; }

  virtual std::string DateFormatFor(const std::string& /*field*/, int /*row*/) { return ""; }
  // One row per source column: included, its name, no field, null marker "NULL".
  virtual void FillSourceRows();
  // The pick list of destination fields.
  virtual void FillDestFields() {}
  // The fields the destination already has, without "_id".
  virtual TStringList ExistingDestFields() const { return {}; }
  // Every column to the field of its own (trimmed) name; see the automatic mapping.
  void AutoMap();

  // FillSourceRows, automatic mapping, report a change.
  void SourceChanged() override;
  // FillSourceRows, FillDestFields, automatic mapping, report a change.
  void DestChanged() override;
  void SaveToModel() override;
  void LoadFromModel() override;

  // The grid as a field-map string, and back.
  std::string EncodeView() const;
  void DecodeIntoView(const std::string& text);

  TFieldMapView& FieldView() const { return static_cast<TFieldMapView&>(*View); }
  TSourceOptions* Source = nullptr;
  TDestOptions* Dest = nullptr;
  // The Map Fields dialog's columns (set before the package is given).
  bool DialogStyle = false;

 protected:
  void RegisterGridEvents();
  void Report();
};

class TMongoCollectionFieldMapController : public TFieldMapController {
 public:
  void CreateView() override;
  void FillDestFields() override;
  TStringList ExistingDestFields() const override;
};

// Kinds without a field map page.
class TNullFieldMapController : public TFieldMapController {
 public:
  void SourceChanged() override {}
  void DestChanged() override {}
  void SaveToModel() override {}
  void LoadFromModel() override {}
};

}  // namespace vod

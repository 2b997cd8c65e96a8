/*
 * Implements the field map grid and its controller. The view lays out five columns and checks the
 * included rows. The controller fills one row per source column, maps the rows automatically, and
 * moves the grid to and from the source and destination options or a delimited text. Source and
 * Dest are set through SetOptions and not owned; most controller methods return early when Source
 * is null. Fill and map steps run with events muted and report one change afterwards. The Mongo
 * subclass supplies the collection's existing fields for the pick list and for automatic mapping.
 */
#include "wizard/control/FieldMap.h"

#include <algorithm>

#include "mongo/MongoCollectionDestOptions.h"
#include "session/DestOptions.h"
#include "session/SessionObjectFactory.h"
#include "session/SourceOptions.h"

namespace vod {
namespace {

// Shown in the null-marker column when no marker is stored; LoadFromModel also shows it for an
// empty stored marker.
const char* const NullMarker = "NULL";

// The column order must match the fieldmap constants Include to NullIf; only the page style makes
// the destination column free text, which TMongoCollectionFieldMapView::SetDestName tests.
std::vector<TGridColumn> FieldMapColumns(bool dialogStyle) {
  using K = TGridColumnKind;
  if (dialogStyle)
    return {{"Include", K::Check, true, false, 60},
            {"Source Field", K::ReadOnly, true, false, 220},
            {"Destination Field", K::PickList, true, false, 220},
            {"Date Format", K::PickList, true, false, 160},
            {"NULLIF", K::Text, true, false, 80}};
  return {{"Include", K::Check, true, false, 60},
          {"File Column", K::ReadOnly, true, false, 220},
          {"Collection Field", K::PickList, true, true, 220},
          {"Date/Number Format", K::PickList, true, false, 160},
          {"NULLIF", K::Text, true, false, 80}};
}

bool SupportsNullIf() {
  // Without a global session factory the null-marker column is treated as unsupported.
  return HasGlobalSessionObjectFactory() && GlobalSessionObjectFactory().SupportsNullIf();
}

}  // namespace

// View.

TFieldMapView::TFieldMapView(TFieldMapUIPackage& package, bool dialogStyle, bool showFormats)
    : TDataConvertView(package), parts_(package) {
  TGridControl& grid = Grid();
  grid.SetColumns(FieldMapColumns(dialogStyle));
  grid.SetColumnVisible(fieldmap::DateFormat, showFormats);
  grid.SetColumnVisible(fieldmap::NullIf, SupportsNullIf());
}

std::string TFieldMapView::GetDestName(int row) const {
  return Grid().Cell(fieldmap::Dest, row);
}

void TFieldMapView::SetDestName(int row, const std::string& name) {
  Grid().SetCell(fieldmap::Dest, row, name);
}

bool TFieldMapView::Validate() {
  TGridControl& grid = Grid();
  const int rows = grid.RowCount();
  bool any = false;
  // Stops at the first included row.
  for (int row = 0; row < rows && !any; ++row) any = Included(row);
  if (!any) {
    ShowMessage("please select table fields.");
    grid.SetFocus();
    return false;
  }
  // Selects the offending row, focuses the grid and returns false, so each check ends validation
  // at the first row it finds.
  const auto refuse = [&grid, this](int row, const std::string& message) {
    ShowMessage(message);
    grid.SetSelectedRow(row);
    grid.SetFocus();
    return false;
  };
  // A blank-only name counts as missing; messages number rows from 1.
  for (int row = 0; row < rows; ++row)
    if (Included(row) && Trim(GetDestName(row)).empty())
      return refuse(row, "please config field #" + std::to_string(row + 1));
  // Names are compared exactly, case and blanks included; the first pair found has j after i, for
  // example equal names on rows 2 and 5 give "field #6 should not same as field #3", with row 5
  // selected.
  for (int i = 0; i < rows; ++i) {
    if (!Included(i)) continue;
    const std::string name = GetDestName(i);
    for (int j = 0; j < rows; ++j) {
      if (j == i || !Included(j) || GetDestName(j) != name) continue;
      return refuse(j, "field #" + std::to_string(j + 1) + " should not same as field #" +
                           std::to_string(i + 1) + " please change it.");
    }
  }
  return true;
}

void TMongoCollectionFieldMapView::FillDestFieldList(const TStringList& fields) {
  Grid().SetPickList(fieldmap::Dest, fields);
}

void TMongoCollectionFieldMapView::SetDestName(int row, const std::string& name) {
  TGridControl& grid = Grid();
  // On a free-text column slashes are replaced, for example "a/b" becomes "a_b"; on a
  // pick-list-only column a name not in the list is cleared.
  if (grid.Column(fieldmap::Dest).Editable) {
    grid.SetCell(fieldmap::Dest, row, ReplaceAll(name, "/", "_"));
    return;
  }
  const TStringList list = grid.PickList(fieldmap::Dest);
  const bool known = std::find(list.begin(), list.end(), name) != list.end();
  grid.SetCell(fieldmap::Dest, row, known ? name : "");
}

// Controller.

void TFieldMapController::SetOptions(TSourceOptions* source, TDestOptions* dest) {
  Source = source;
  // Goes through the virtual SetDestOptions so subclasses see the new destination.
  SetDestOptions(dest);
}

void TFieldMapController::RegisterGridEvents() {
  TFieldMapView& view = FieldView();
  TGridControl& grid = view.Grid();
  // An edit of a destination cell is rewritten through the view's SetDestName and its date format
  // recomputed with events muted, so the rewrite does not re-enter this handler; every change is
  // then reported.
  view.RegisterEvent(grid, "OnChange", [this, &view, &grid] {
    const int row = grid.EventRow;
    if (grid.EventColumn == fieldmap::Dest && row >= 0 && row < grid.RowCount()) {
      TMutedEvents muted(&view);
      view.SetDestName(row, grid.Cell(fieldmap::Dest, row));
      grid.SetCell(fieldmap::DateFormat, row, DateFormatFor(view.GetDestName(row), row));
    }
    Report();
  });
  // Rows change with events muted and one change is reported at the end.
  const auto selectAll = [this, &view](bool include) {
    {
      TMutedEvents muted(&view);
      for (int row = 0; row < view.RowCount(); ++row) view.SetIncluded(row, include);
    }
    Report();
  };
  view.RegisterEvent(*view.Parts().btnSelectAll, "OnClick", [selectAll] { selectAll(true); });
  view.RegisterEvent(*view.Parts().btnSelectNone, "OnClick", [selectAll] { selectAll(false); });
}

void TFieldMapController::Report() {
  // A null control means no particular control changed.
  if (View) View->Changed(nullptr);
}

void TFieldMapController::FillSourceRows() {
  TFieldMapView& view = FieldView();
  TGridControl& grid = view.Grid();
  // Without a source the grid has zero rows.
  const TStringList names = Source ? Source->SourceColumnNames : TStringList{};
  grid.SetRowCount(static_cast<int>(names.size()));
  for (std::size_t i = 0; i < names.size(); ++i) {
    const int row = static_cast<int>(i);
    view.SetIncluded(row, true);
    grid.SetCell(fieldmap::Source, row, names[i]);
    grid.SetCell(fieldmap::Dest, row, "");
    grid.SetCell(fieldmap::DateFormat, row, "");
    grid.SetCell(fieldmap::NullIf, row, NullMarker);
  }
}

void TFieldMapController::AutoMap() {
  TFieldMapView& view = FieldView();
  TGridControl& grid = view.Grid();
  const int rows = grid.RowCount();
  // Skipped for an empty grid, a missing source, or a source with fewer names than rows.
  if (rows == 0 || !Source || static_cast<int>(Source->SourceColumnNames.size()) < rows) return;
  const TStringList existing = ExistingDestFields();
  for (int row = 0; row < rows; ++row) {
    // Clears every column from Dest to NullIf before mapping the row.
    for (int column = fieldmap::Dest; column <= fieldmap::NullIf; ++column)
      grid.SetCell(column, row, "");
    // Every column goes to the field of its own name, whether or not that field exists yet.
    grid.SetCell(fieldmap::Dest, row,
                 Trim(Source->SourceColumnNames[static_cast<std::size_t>(row)]));
    grid.SetCell(fieldmap::NullIf, row, NullMarker);
    // Existing fields are used by position only for a blank source name and only when their count
    // equals the row count, for example three rows, fields {a,b,c} and row 1 named "  " give "b".
    if (view.GetDestName(row).empty() && static_cast<int>(existing.size()) == rows)
      grid.SetCell(fieldmap::Dest, row, existing[static_cast<std::size_t>(row)]);
    // Only rows with a field get a date format.
    if (!view.GetDestName(row).empty())
      grid.SetCell(fieldmap::DateFormat, row, DateFormatFor(view.GetDestName(row), row));
  }
}

void TFieldMapController::SourceChanged() {
  {
    TMutedEvents muted(View.get());
    FillSourceRows();
    AutoMap();
  }
  Report();
}

void TFieldMapController::DestChanged() {
  {
    TMutedEvents muted(View.get());
    FillSourceRows();
    FillDestFields();
    AutoMap();
  }
  Report();
}

void TFieldMapController::SaveToModel() {
  if (!Source || !Dest) return;
  TFieldMapView& view = FieldView();
  TGridControl& grid = view.Grid();
  const bool nullIf = SupportsNullIf();
  // Selection and fields are rebuilt from scratch; the nth stored field belongs to the nth
  // included row, which is the rank LoadFromModel looks up.
  Source->MapColumns = true;
  Source->ClearSelection();
  Dest->ClearFields();
  for (int row = 0; row < grid.RowCount(); ++row) {
    if (!view.Included(row)) continue;
    Source->AddSelectedColumn(row, grid.Cell(fieldmap::Source, row));
    TDestItemInfo info;
    info.FieldName = view.GetDestName(row);
    info.DateFormat = grid.Cell(fieldmap::DateFormat, row);
    // Without null markers in the product, none is stored.
    if (nullIf) info.NullIf = grid.Cell(fieldmap::NullIf, row);
    info.Key = view.GetKeyFlag(row);
    Dest->AddField(info);
  }
}

void TFieldMapController::LoadFromModel() {
  if (!Source) return;
  TFieldMapView& view = FieldView();
  TGridControl& grid = view.Grid();
  TMutedEvents muted(&view);
  FillSourceRows();
  FillDestFields();
  Source->ResolveSelectedNames();
  // With no stored selection every row is included and the rank is the count of rows shown so far.
  const bool selection = !Source->SelectedColumnIndexes.empty();
  int shown = 0;
  for (int row = 0; row < grid.RowCount(); ++row) {
    if (selection && !Source->IsColumnSelected(row)) {
      view.SetIncluded(row, false);
      grid.SetCell(fieldmap::Dest, row, "");
      continue;
    }
    view.SetIncluded(row, true);
    const int rank = selection ? Source->SelectionRank(row) : shown;
    // A rank outside the stored fields falls through to mapping the column by its own name.
    if (Dest && rank >= 0 && rank < Dest->FieldCount()) {
      grid.SetCell(fieldmap::Dest, row, Dest->GetFieldName(rank));
      grid.SetCell(fieldmap::DateFormat, row, Dest->GetDateFormat(rank));
      const std::string nullIf = Dest->GetNullIf(rank);
      grid.SetCell(fieldmap::NullIf, row, nullIf.empty() ? NullMarker : nullIf);
      view.SetKeyFlag(row, Dest->IsKeyField(rank));
    } else {
      // A column without a stored field goes to the field of its own name.
      grid.SetCell(fieldmap::Dest, row, Trim(grid.Cell(fieldmap::Source, row)));
    }
    ++shown;
  }
}

std::string TFieldMapController::EncodeView() const {
  TFieldMapView& view = FieldView();
  TGridControl& grid = view.Grid();
  TStringList entries;
  for (int row = 0; row < grid.RowCount(); ++row) {
    const bool included = view.Included(row);
    // Each row becomes "included;source;dest;format;key" with "-1" for true and "0" for false, and
    // excluded rows keep only the source name, for example "-1;Name;name;;0"; the rows are joined
    // with "|".
    entries.push_back(std::string(included ? "-1" : "0") + ";" + grid.Cell(fieldmap::Source, row) +
                      ";" + (included ? view.GetDestName(row) : "") + ";" +
                      (included ? grid.Cell(fieldmap::DateFormat, row) : "") + ";" +
                      (included && view.GetKeyFlag(row) ? "-1" : "0"));
  }
  return JoinText(entries, "|");
}

void TFieldMapController::DecodeIntoView(const std::string& text) {
  TFieldMapView& view = FieldView();
  TGridControl& grid = view.Grid();
  TMutedEvents muted(&view);
  // Every row is reset first, so rows missing from the text end up excluded, and an empty text
  // leaves all rows excluded.
  for (int row = 0; row < grid.RowCount(); ++row) {
    view.SetIncluded(row, false);
    grid.SetCell(fieldmap::Dest, row, "");
    grid.SetCell(fieldmap::DateFormat, row, "");
  }
  if (text.empty()) return;
  const TStringList entries = SplitText(text, "|");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TStringList parts = SplitText(entries[i], ";");
    // Entries with fewer than two parts are skipped.
    if (parts.size() < 2) continue;
    // The entry's column, by name; by position when no column has that name.
    int row = -1;
    for (int r = 0; r < grid.RowCount() && row < 0; ++r)
      if (SameText(grid.Cell(fieldmap::Source, r), parts[1])) row = r;
    // The position fallback applies only when the entry's index is within the grid's rows.
    if (row < 0 && static_cast<int>(i) < grid.RowCount()) row = static_cast<int>(i);
    if (row < 0) continue;
    const bool selected = StrToBoolDef(parts[0], false);
    view.SetIncluded(row, selected);
    if (!selected) continue;
    grid.SetCell(fieldmap::Dest, row, parts.size() > 2 ? parts[2] : "");
    grid.SetCell(fieldmap::DateFormat, row, parts.size() > 3 ? parts[3] : "");
    view.SetKeyFlag(row, parts.size() > 4 && StrToBoolDef(parts[4], false));
  }
}

// MongoDB collections.

void TMongoCollectionFieldMapController::CreateView() {
  auto& package = dynamic_cast<TFieldMapUIPackage&>(*UIPackage);
  // The date format column stays hidden for collections.
  View = std::make_unique<TMongoCollectionFieldMapView>(package, DialogStyle, false);
  RegisterGridEvents();
}

TStringList TMongoCollectionFieldMapController::ExistingDestFields() const {
  const auto* dest = dynamic_cast<const TMongoCollectionDestOptions*>(Dest);
  TStringList fields;
  if (!dest) return fields;
  for (const std::string& field : dest->CollectionFields)
    if (field != "_id") fields.push_back(field);
  return fields;
}

void TMongoCollectionFieldMapController::FillDestFields() {
  FieldView().FillDestFieldList(ExistingDestFields());
}

}  // namespace vod

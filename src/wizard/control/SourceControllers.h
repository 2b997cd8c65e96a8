#pragma once

#include <memory>
#include <string>

#include "wizard/control/DataConvertController.h"
#include "wizard/control/Packages.h"

namespace vod {

class TDBDictionary;
class TQuerySourceOptions;
class TSchemaChoiceOptions;
class TSourceSetOptions;
class TTableSourceOptions;

// The catalogue of the application's source connection.
TDBDictionary& SourceDictionary();

// The schema part shared by the table page and the table-set page: the schema list (hidden when
// the database has no schemas), "Show Views", and the check of the chosen schema.
class TSourceSchemaView {
 public:
  explicit TSourceSchemaView(TSourceSchemaUIPackage& package);
  // Selects the schema; one not in the list gives
  // "Source DB Schema: \"<schema>\" not exists." (and stays as the text).
  void ShowSchema(TDataConvertView& view, const std::string& schema, bool showViews);
  // A non-empty list with an empty text: "choice or input schema name", focus.
  bool Validate(TDataConvertView& view) const;
  std::string Schema() const;
  // The text names a schema of the list.
  bool Known() const;
  bool ShowViews() const;

 private:
  TSourceSchemaUIPackage& package_;
};

// The table page ("Table_Origin").
class TTableSourceView : public TDataConvertView {
 public:
  explicit TTableSourceView(TTableSourceUIPackage& package);
  // An empty table: "choice or input table name"; one not in the list:
  // "Source DB Table: \"<table>\" not exists.".
  bool Validate() override;
  TTableSourceUIPackage& Parts() const { return parts_; }
  TSourceSchemaView Schema;

 private:
  TTableSourceUIPackage& parts_;
};

class TTableSourceController : public TSourceController {
 public:
  void CreateView() override;
  void LoadFromModel() override;
  void SaveToModel() override;
  bool CanRefreshModel() const override;
  bool HasPendingChanges() const override { return pending_; }
  TTableSourceOptions& Options() const;

 private:
  TTableSourceView& PageView() const { return static_cast<TTableSourceView&>(*View); }
  bool pending_ = false;
  // A new schema or "Show Views": the table list of the page that follows is read again.
  void SchemaChanged();
  void ShowTables();
};

// The query page ("Query_Origin"): the query is read again when "Show Data" is pressed (or when
// the page is left with an edited text).
class TQuerySourceView : public TDataConvertView {
 public:
  explicit TQuerySourceView(TSourceQueryUIPackage& package);
  // "Please input query." for an empty text.
  bool Validate() override;
  TSourceQueryUIPackage& Parts() const { return parts_; }

 private:
  TSourceQueryUIPackage& parts_;
};

class TQuerySourceController : public TSourceController {
 public:
  void CreateView() override;
  void LoadFromModel() override;
  void SaveToModel() override;
  bool CanRefreshModel() const override;
  bool HasPendingChanges() const override { return pending_; }
  TQuerySourceOptions& Options() const;

 private:
  bool pending_ = false;
};

// Wraps a table or query page controller and shows the source's sample rows in "grdData"
// whenever that controller reports a change.
class TShowDataSourceController : public TSourceController {
 public:
  // The wrapped controller is the factory's for originType ("Table_Origin", "Query_Origin").
  explicit TShowDataSourceController(const std::string& originType);
  ~TShowDataSourceController() override;
  void SetModel(TDataConvertModel* model) override;
  void InitUIForSubControllers() override;
  void LoadFromModel() override;
  TSourceController& Wrapped() const { return *wrapped_; }
  // Rebuilds the preview grid from the source options.
  void ShowData();

 private:
  std::unique_ptr<TSourceController> wrapped_;
};

// The header, row numbers and sample rows of a source in a preview grid: a first column with
// the row numbers, then one column per source column; an empty source shows one empty row and
// one empty column. Columns are as wide as font size x characters, data columns at most 200.
void FillPreviewGrid(TGridControl& grid, const TStringList& columns,
                     const std::vector<TStringList>& rows);

// The tables of one schema, ticked ("Table" SourceSetChoiceController).
class TSchemaChoiceView : public TDataConvertView {
 public:
  explicit TSchemaChoiceView(TSchemaChoiceUIPackage& package);
  // No ticked row: "Please select items.", focus the grid.
  bool Validate() override;
  TSchemaChoiceUIPackage& Parts() const { return parts_; }
  TSourceSchemaView Schema;
  // The grid lists the tables, all ticked.
  void ShowTables(const TStringList& tables);
  TStringList TickedItems() const;
  void TickExactly(const TStringList& items);
  void TickAll(bool ticked);

 private:
  TSchemaChoiceUIPackage& parts_;
};

class TSchemaChoiceController : public TDataConvertController {
 public:
  void CreateView() override;
  void LoadFromModel() override;
  void SaveToModel() override;
  TSchemaChoiceOptions& Options() const;

 private:
  TSchemaChoiceView& PageView() const { return static_cast<TSchemaChoiceView&>(*View); }
  void SchemaChanged();
};

// The source set of one item: its controller is the factory's for the item type, bound to the
// same package part; its changes are the set's.
class T1ItemSourceSetController : public TDataConvertController {
 public:
  explicit T1ItemSourceSetController(const std::string& itemType);
  ~T1ItemSourceSetController() override;
  void SetModel(TDataConvertModel* model) override;
  void InitUIForSubControllers() override;
  TSourceController& ItemController() const { return *item_; }

 private:
  std::unique_ptr<TSourceController> item_;
};

// The source set of many items: its controller is the item choice's.
class TNItemSourceSetController : public TDataConvertController {
 public:
  TNItemSourceSetController(const std::string& itemType, std::string setType);
  ~TNItemSourceSetController() override;
  void SetModel(TDataConvertModel* model) override;
  void InitUIForSubControllers() override;
  TDataConvertController& ChoiceController() const { return *choice_; }
  const std::string& SetType() const { return setType_; }

 private:
  std::unique_ptr<TDataConvertController> choice_;
  std::string setType_;
};

// The object the factory made, as the class it must be.
template <class T>
std::unique_ptr<T> TakeAs(std::unique_ptr<TObject> object, const char* expected) {
  auto* typed = dynamic_cast<T*>(object.get());
  if (!typed)
    throw Exception(std::string("Cast Error: ") + expected + " to " +
                    (object ? object->ClassName() : std::string("nil")) +
                    ", Real type: " + (object ? object->ClassName() : std::string("nil")));
  object.release();
  return std::unique_ptr<T>(typed);
}

}  // namespace vod

#pragma once

#include "mainwindow/control/ObjectTreeController.h"

namespace vod {

class TDBObjectFactory;

// The source tree: root = the connection's logon name (renamed to the schema once one is
// chosen), groups "Tables" and "Views" with the tables and views of the current schema, and the
// schema list of "cbbSchema".
class TDBObjectTreeController : public TObjectTreeController {
 public:
  static constexpr int TablesGroup = 0;
  static constexpr int ViewsGroup = 1;

  TDBObjectTreeController(TDBObjectFactory& factory, TJobRunner& runner, TDialogFactory& dialogs);

  // After logon: the schema list, the server's default schema (the catalogue's current schema
  // and object of an earlier logon are forgotten), its tables and views under the connection's
  // logon name.
  void Fill();
  void Refresh() override;
  void Clear() override;
  // Renames the root to the schema, makes it the connection's current schema (search_path),
  // refills the tree and records it as the catalogue's current schema.
  void SelectSchema(const std::string& schema);
  // A table or view selected becomes the catalogue's current object.
  void Select(const TObjectTreeNode& node) override;

  // "Drop Table": without a table selected "Please select a table."; otherwise asks
  // "Drop table <name>?" and on OK runs the catalogue's drop statement through the SQL executor
  // and refills.
  void DropTable();
  // The check of "View Table Data": shows "Please select a <provider> table or view." and
  // returns false when no table or view is selected.
  bool CheckObjectSelected();
  // The check of "View Table Struct": "Please select a table.".
  bool CheckTableSelected();

  bool TableSelected() const { return !SelectedIn(TablesGroup).empty(); }
  bool ObjectSelected() const { return Selected().Level == 3; }
  const TStringList& Schemas() const { return schemas_; }
  const std::string& Schema() const { return schema_; }
  // Schema and its combo box are shown only for providers that have schemas.
  bool SupportsSchemas() const { return supportsSchemas_; }
  // "PostgreSQL" for the PostgreSQL connection.
  const std::string& ProviderName() const { return providerName_; }

 private:
  struct TFill;
  void Load(bool withSchemas, std::string rootText);

  TDBObjectFactory& factory_;
  std::string providerName_;
  TStringList schemas_;
  std::string schema_;
  bool supportsSchemas_ = true;
};

}  // namespace vod

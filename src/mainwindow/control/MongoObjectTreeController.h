#pragma once

#include "mainwindow/control/ObjectTreeController.h"

namespace vod {

class TMongoObjectFactory;

// The target tree: root = the MongoDB logon name, group "Collections" with the collections of
// the logon's database.
class TMongoObjectTreeController : public TObjectTreeController {
 public:
  static constexpr int CollectionsGroup = 0;

  TMongoObjectTreeController(TMongoObjectFactory& factory, TJobRunner& runner,
                             TDialogFactory& dialogs);

  // After logon, and for "Refresh".
  void Fill();
  void Refresh() override { Fill(); }

  // "Drop Collection": without a collection selected "Please select a collection."; otherwise
  // asks "Drop collection <name>?" and on OK sends { drop: <name> } and refreshes.
  void DropCollection();
  // The check of "View Collection": "Please select a collection.".
  bool CheckCollectionSelected();
  bool CollectionSelected() const { return !SelectedIn(CollectionsGroup).empty(); }

 private:
  TMongoObjectFactory& factory_;
};

}  // namespace vod

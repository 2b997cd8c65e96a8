/*
 * Fills and acts on the MongoDB tree. The collection names are read on the runner's thread and
 * handed back as a finished TObjectTreeContent, which the base class stores on the owner's thread.
 * A drop sends its command through the same runner and then refills the tree.
 */
#include "mainwindow/control/MongoObjectTreeController.h"

#include "gui/control/DialogFactory.h"
#include "gui/control/JobRunner.h"
#include "mongo/BSONDocument.h"
#include "mongo/MongoConnection.h"
#include "mongo/MongoDictionary.h"
#include "mongo/MongoObjectFactory.h"

namespace vod {

TMongoObjectTreeController::TMongoObjectTreeController(TMongoObjectFactory& factory,
                                                       TJobRunner& runner, TDialogFactory& dialogs)
    : TObjectTreeController(runner, dialogs), factory_(factory) {}

void TMongoObjectTreeController::Fill() {
  // The work captures a plain pointer to the factory rather than this, so while it runs on the
  // runner's thread it touches only the factory and not the controller.
  TMongoObjectFactory* factory = &factory_;
  RunJob<TObjectTreeContent>(
      runner_,
      [factory] {
        TStringList collections = factory->GetDictionary().GetCollectionNames();
        SortObjectNames(collections);
        // Images: 0 the database, 1 "Collections", 3 a collection.
        TObjectTreeContent content;
        content.RootText = factory->GetLogon().GetLogonName();
        content.RootImage = 0;
        content.Groups.push_back({"Collections", 1, 3, std::move(collections)});
        return content;
      },
      [this](TObjectTreeContent content) { SetContent(std::move(content)); },
      [this](const std::string& error) { ReportError(error); });
}

bool TMongoObjectTreeController::CheckCollectionSelected() {
  if (CollectionSelected()) return true;
  dialogs_.ShowMessage("Please select a collection.");
  return false;
}

void TMongoObjectTreeController::DropCollection() {
  if (!CheckCollectionSelected()) return;
  // Taken now, on the owner's thread, and captured by value, so a later change of selection
  // doesn't alter which collection is dropped.
  const std::string collection = SelectedIn(CollectionsGroup);
  if (!ConfirmDrop("collection", collection)) return;
  TMongoObjectFactory* factory = &factory_;
  runner_.Post(
      [factory, collection] {
        // Built as a document, so that no name can change the command.
        TDocumentRef command = NewBSONDocument();
        command->SetItem("drop", TVariant(collection));
        factory->GetConnection().GetWire().Command(*command);
      },
      [this](const std::optional<std::string>& error) {
        if (error) ReportError(*error);
        // Refilled on failure as well, so the tree is read from the server again either way.
        Fill();
      });
}

}  // namespace vod

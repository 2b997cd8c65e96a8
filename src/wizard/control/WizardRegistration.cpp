/*
 * Registers creators for the wizard's UI packages and controllers with the session object factory,
 * each under a class name. Plain types are default-constructed and ignore their arguments. The
 * others read the type name, the set type or the type options from the creation arguments. The
 * N-item and show-data-source packages ask the global factory for an inner package with the same
 * type name when they are created, not when they are registered. That inner class must therefore
 * be registered by creation time, and the order of registrations here does not matter for it.
 */
#include "wizard/control/WizardRegistration.h"

#include "session/ConvertTypeOptions.h"
#include "session/SessionObjectFactory.h"
#include "wizard/control/DestControllers.h"
#include "wizard/control/ExecuteController.h"
#include "wizard/control/FieldMap.h"
#include "wizard/control/ItemMap.h"
#include "wizard/control/Packages.h"
#include "wizard/control/SourceControllers.h"

namespace vod {
namespace {

// Registers a creator that ignores its arguments and default-constructs T.
template <class T>
void Plain(const char* name) {
  TConvertSessionObjectFactory::RegisterUIClass(
      name, [](const TUIClassArgs&) -> std::unique_ptr<TObject> { return std::make_unique<T>(); });
}

// Passes the creator unchanged to the factory's registry.
void Register(const char* name, TUIClassCreator creator) {
  TConvertSessionObjectFactory::RegisterUIClass(name, std::move(creator));
}

// The top-level packages need the session's kind, so a creation call without type options raises
// here instead of dereferencing null.
const TConvertTypeOptions& TypeOf(const TUIClassArgs& args) {
  if (!args.TypeOptions) throw Exception("A wizard package needs the session's kind");
  return *args.TypeOptions;
}

// Converts the factory's inner object to a TUIPackage through TakeAs; the result is moved into the
// wrapping package.
std::unique_ptr<TUIPackage> Package(std::unique_ptr<TObject> object) {
  return TakeAs<TUIPackage>(std::move(object), "TUIPackage");
}

}  // namespace

void RegisterWizardControlClasses() {
  // Packages.
  Register("ConvertUIPackage", [](const TUIClassArgs& a) -> std::unique_ptr<TObject> {
    return std::make_unique<TConvertUIPackage>(TypeOf(a));
  });
  Register("BatchConvertUIPackage", [](const TUIClassArgs& a) -> std::unique_ptr<TObject> {
    return std::make_unique<TBatchConvertUIPackage>(TypeOf(a));
  });
  Register("NItemSourceSetUIPackage", [](const TUIClassArgs& a) -> std::unique_ptr<TObject> {
    // The inner source-set choice package is resolved from a.TypeName when this runs, and the
    // wrapper also receives a.SetType.
    return std::make_unique<TNItemSourceSetUIPackage>(
        Package(GlobalSessionObjectFactory().NewSourceSetChoiceUIPackage(a.TypeName)), a.SetType);
  });
  Register("NItemDestSetUIPackage", [](const TUIClassArgs& a) -> std::unique_ptr<TObject> {
    return std::make_unique<TNItemDestSetUIPackage>(
        Package(GlobalSessionObjectFactory().NewDestSetContainUIPackage(a.TypeName)));
  });
  Register("ShowDataSourceUIPackage", [](const TUIClassArgs& a) -> std::unique_ptr<TObject> {
    return std::make_unique<TShowDataSourceUIPackage>(
        Package(GlobalSessionObjectFactory().NewSourceUIPackage(a.TypeName)));
  });
  Plain<TTableSourceUIPackage>("TableSourceUIPackage");
  Plain<TQuerySourceUIPackage>("QuerySourceUIPackage");
  Plain<TSchemaChoiceUIPackage>("SchemaChoiceUIPackage");
  Plain<TMongoCollectionDestUIPackage>("MongoCollectionDestUIPackage");
  Plain<TMongoCollectionsContainUIPackage>("MongoCollectionsContainUIPackage");
  Plain<TFieldMapUIPackage>("FieldMapUIPackage");
  Plain<TItemMapUIPackage>("ItemMapUIPackage");
  // The item map part under this name binds nothing, because it is the empty TPartUIPackage.
  Plain<TPartUIPackage>("NullItemMapUIPackage");
  Plain<TGridPreviewUIPackage>("GridPreviewUIPackage");
  Plain<TConvertExecuteUIPackage>("ConvertExecuteUIPackage");
  Plain<TNItemConvertExecuteUIPackage>("NItemConvertExecuteUIPackage");

  // Controllers.
  Register("ShowDataSourceController", [](const TUIClassArgs& a) -> std::unique_ptr<TObject> {
    // These controllers take the type name from the creation arguments; the N-item source set also
    // takes the set type.
    return std::make_unique<TShowDataSourceController>(a.TypeName);
  });
  Register("1ItemSourceSetController", [](const TUIClassArgs& a) -> std::unique_ptr<TObject> {
    return std::make_unique<T1ItemSourceSetController>(a.TypeName);
  });
  Register("NItemSourceSetController", [](const TUIClassArgs& a) -> std::unique_ptr<TObject> {
    return std::make_unique<TNItemSourceSetController>(a.TypeName, a.SetType);
  });
  Register("1ItemDestSetController", [](const TUIClassArgs& a) -> std::unique_ptr<TObject> {
    return std::make_unique<T1ItemDestSetController>(a.TypeName);
  });
  Register("NItemDestSetController", [](const TUIClassArgs& a) -> std::unique_ptr<TObject> {
    return std::make_unique<TNItemDestSetController>(a.TypeName);
  });
  Plain<TTableSourceController>("TableSourceController");
  Plain<TQuerySourceController>("QuerySourceController");
  Plain<TSchemaChoiceController>("SchemaChoiceController");
  Plain<TMongoCollectionDestController>("MongoCollectionDestController");
  Plain<TMongoCollectionsContainController>("MongoCollectionsContainController");
  Plain<TMongoCollectionFieldMapController>("MongoCollectionFieldMapController");
  Plain<TNullFieldMapController>("NullFieldMapController");
  Plain<TNToNItemMapController>("NToNItemMapController");
  Plain<TNullItemMapController>("NullItemMapController");
  Plain<TTableItemMapSourceColumnController>("TableItemMapSourceColumnController");
  Plain<TMongoCollectionItemMapDestColumnController>("MongoCollectionItemMapDestColumnController");
  Plain<TMongoCollectionItemMapFiledsConfigColumnController>(
      "MongoCollectionItemMapFiledsConfigColumnController");
  // The preview under this name is a TNullController, built like the other plain types.
  Plain<TNullController>("NullPreviewController");
  Plain<TConvertSessionExecuteController>("ConvertSessionExecuteController");
  Plain<TNItemConvertSessionExecuteController>("NItemConvertSessionExecuteController");
}

}  // namespace vod

/*
 * Configures the session factory for one product: table and query sources converted into
 * collection destinations. The constructor registers the session classes and then runs Initialize.
 * The Register overrides bind file extensions, file settings and the class names for each item
 * type and role. Further overrides choose dialog class names and create the column-map and
 * field-map options and controllers.
 */
#include "session/product/BrannocSessionObjectFactory.h"

#include "app/base/RttiUtil.h"
#include "engine/ConvertItem.h"
#include "engine/ConvertSessionExecutor.h"
#include "engine/LogConvertOutputer.h"
#include "session/ItemMapDestColumnOptions.h"
#include "session/ItemMapSourceColumnOptions.h"
#include "session/SessionRegistration.h"

namespace vod {

TBrannocSessionObjectFactory::TBrannocSessionObjectFactory() {
  // RegisterSessionClasses is idempotent, so creating several factories registers nothing twice;
  // it runs before Initialize.
  RegisterSessionClasses();
  Initialize();
}

std::unique_ptr<TConvertSessionExecutor> TBrannocSessionObjectFactory::CreateExecutor() {
  return std::make_unique<TConvertSessionExecutor>();
}

std::unique_ptr<TLogConvertOutputer> TBrannocSessionObjectFactory::CreateOutputer(
    const std::string& /*fileName*/, const std::string& logFile) {
  auto outputer = std::make_unique<TLogConvertOutputer>();
  outputer->SetLogFile(logFile);
  return outputer;
}

std::unique_ptr<TConvertItemBase> TBrannocSessionObjectFactory::NewConvertItem() {
  return std::make_unique<TConvertItem>();
}

void TBrannocSessionObjectFactory::RegisterExtensions() {
  // Four extensions, one per session kind: a single table or query to one collection, a set of
  // tables to one collection, and a set of tables to a set of collections.
  RegisterExtension(".uld", "TableToMongoCollection");
  RegisterExtension(".ulq", "QueryToMongoCollection");
  RegisterExtension(".uls", "TableSetToMongoCollection");
  RegisterExtension(".ula", "TableSetToMongoCollectionSet");
}

void TBrannocSessionObjectFactory::RegisterFileSettings() {
  // Each kind gets its own recent-list name, a file-dialog filter whose part after the bar is the
  // extension pattern, and the extension without its dot; all four share the same last value.
  RegisterFileSetting(
      "TableToMongoCollection",
      {"TableToCollectionSessions", "Table To Collection Session(*.uld)|*.uld", "uld", "Convert"});
  RegisterFileSetting(
      "QueryToMongoCollection",
      {"QueryToCollectionSessions", "Query To Collection Session(*.ulq)|*.ulq", "ulq", "Convert"});
  RegisterFileSetting("TableSetToMongoCollectionSet",
                      {"TablesToCollectionsSessions", "Tables To Collections Session(*.ula)|*.ula",
                       "ula", "Convert"});
  RegisterFileSetting("TableSetToMongoCollection",
                      {"SimilarTablesToCollectionSessions",
                       "Similar Tables To 1 Collection Session(*.uls)|*.uls", "uls", "Convert"});
}

void TBrannocSessionObjectFactory::RegisterTypeClasses() {
  // Each source type maps three roles to class names. The _Origin types and the plain types share
  // their options classes but differ in UI package and controller, and only Table has set-choice
  // classes registered here.
  RegisterSourceClass("Table_Origin", roles::SourceUIPackage, "TableSourceUIPackage");
  RegisterSourceClass("Table_Origin", roles::SourceOptions, "TableSourceOptions");
  RegisterSourceClass("Table_Origin", roles::SourceController, "TableSourceController");
  RegisterSourceClass("Query_Origin", roles::SourceUIPackage, "QuerySourceUIPackage");
  RegisterSourceClass("Query_Origin", roles::SourceOptions, "QuerySourceOptions");
  RegisterSourceClass("Query_Origin", roles::SourceController, "QuerySourceController");
  RegisterSourceClass("Table", roles::SourceUIPackage, "ShowDataSourceUIPackage");
  RegisterSourceClass("Table", roles::SourceOptions, "TableSourceOptions");
  RegisterSourceClass("Table", roles::SourceController, "ShowDataSourceController");
  RegisterSourceClass("Query", roles::SourceUIPackage, "ShowDataSourceUIPackage");
  RegisterSourceClass("Query", roles::SourceOptions, "QuerySourceOptions");
  RegisterSourceClass("Query", roles::SourceController, "ShowDataSourceController");
  RegisterSourceClass("Table", roles::SourceSetChoiceUIPackage, "SchemaChoiceUIPackage");
  RegisterSourceClass("Table", roles::SourceSetChoiceOptions, "SchemaChoiceOptions");
  RegisterSourceClass("Table", roles::SourceSetChoiceController, "SchemaChoiceController");

  // The single destination type gets the three single-item roles and the three set-contain roles.
  RegisterDestClass("MongoCollection", roles::DestUIPackage, "MongoCollectionDestUIPackage");
  RegisterDestClass("MongoCollection", roles::DestOptions, "MongoCollectionDestOptions");
  RegisterDestClass("MongoCollection", roles::DestController, "MongoCollectionDestController");
  RegisterDestClass("MongoCollection", roles::DestSetContainUIPackage,
                    "MongoCollectionsContainUIPackage");
  RegisterDestClass("MongoCollection", roles::DestSetContainOptions,
                    "MongoCollectionsContainOptions");
  RegisterDestClass("MongoCollection", roles::DestSetContainController,
                    "MongoCollectionsContainController");
}

std::string TBrannocSessionObjectFactory::ProductDialogClass(const std::string& itemType,
                                                             const std::string& dialogType) const {
  // Examples: ("Query", "Summary") gives SimpleSummaryDlg, and ("TableSet", "Source") matches
  // nothing and gives an empty name. Under Convert, any item type picks OutputAllDlg or OutputDlg
  // by IsSetType.
  if (dialogType == "Source") {
    if (itemType == "Table") return "OpenTableDlg";
    if (itemType == "Query") return "OpenQueryDlg";
  } else if (dialogType == "SourceSet") {
    if (itemType == "TableSet") return "SelectSourceDBSchemaDlg";
  } else if (dialogType == "Dest") {
    if (itemType == "MongoCollection") return "SetMongoCollectionDlg";
  } else if (dialogType == "DestSet") {
    if (itemType == "MongoCollectionSet") return "DestMongoCollectionListDlg";
  } else if (dialogType == "Summary") {
    return itemType == "Table" ? "PreviewSummaryDlg" : "SimpleSummaryDlg";
  } else if (dialogType == "Convert") {
    return IsSetType(itemType) ? "OutputAllDlg" : "OutputDlg";
  }
  return "";
}

std::unique_ptr<TItemMapSourceColumnOptions>
TBrannocSessionObjectFactory::NewItemMapSourceColumnOptions(const std::string& /*sourceType*/) {
  // sourceType is ignored, so every source gets the table variant, created by its qualified class
  // name; the destination variant below works the same way.
  return TRttiUtil::CreateAs<TItemMapSourceColumnOptions>(
      TRttiUtil::QualifiedName("TableItemMapSourceColumnOptions"));
}

std::unique_ptr<TItemMapDestColumnOptions>
TBrannocSessionObjectFactory::NewItemMapDestColumnOptions(const std::string& /*destType*/) {
  return TRttiUtil::CreateAs<TItemMapDestColumnOptions>(
      TRttiUtil::QualifiedName("MongoCollectionItemMapDestColumnOptions"));
}

std::unique_ptr<TObject> TBrannocSessionObjectFactory::NewItemMapSourceColumnController() {
  return CreateUIObject("TableItemMapSourceColumnController", {});
}

std::unique_ptr<TObject> TBrannocSessionObjectFactory::NewItemMapDestColumnController() {
  return CreateUIObject("MongoCollectionItemMapDestColumnController", {});
}

std::unique_ptr<TObject> TBrannocSessionObjectFactory::NewItemMapFieldsConfigColumnController() {
  return CreateUIObject("MongoCollectionItemMapFiledsConfigColumnController", {});
}

std::unique_ptr<TObject> TBrannocSessionObjectFactory::NewFieldMapController(
    const TConvertTypeOptions& typeOptions) {
  // Many-to-many maps keep the base factory's controller; other kinds get one built with the
  // destination type and the address of typeOptions.
  if (typeOptions.IsManyToMany())
    return TConvertSessionObjectFactory::NewFieldMapController(typeOptions);
  TUIClassArgs args;
  args.TypeName = typeOptions.DestType;
  args.TypeOptions = &typeOptions;
  return CreateUIObject("MongoCollectionFieldMapController", args);
}

}  // namespace vod

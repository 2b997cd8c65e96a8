/*
 * Checks the convert-session object factory that the SessionTest fixture provides. It covers how a
 * convert-type string splits into a source type, a destination type and a convert kind, and which
 * class name each type and role resolves to. It also covers how every kind-dependent New... method
 * picks its class or fails with a fixed message. User-interface classes are missing from the
 * registry unless a TFakeUIClasses object registers creators for them, and it does so only for
 * that object's lifetime. The last test checks how the global factory pointer is set, read and
 * cleared.
 */
#include <gtest/gtest.h>

#include "SessionTestFixture.h"
#include "app/base/Exception.h"
#include "session/ConvertTypeOptions.h"
#include "session/ItemMapOptions.h"
#include "session/SessionObjectFactory.h"
#include "session/SourceSetOptions.h"

namespace vod::test {
namespace {

// Runs f and returns the message of the exception it raises (empty when it raises none).
template <class F>
std::string ErrorOf(F&& f) {
  // Only std::exception and its subclasses are caught; anything else escapes and fails the test.
  // An exception with an empty message is indistinguishable from no exception here.
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// A user-interface object that only tells what it was created as.
class TFakeUIObject : public TObject {
 public:
  // Keeps the requested class name and the arguments the factory passed, so a test can check both
  // what was built and with which TypeName and SetType.
  TFakeUIObject(std::string className, TUIClassArgs args)
      : ClassNameText(std::move(className)), Args(std::move(args)) {}
  std::string ClassNameText;
  TUIClassArgs Args;
};

// Registers a fake creator for every user-interface class name the factory may ask for.
class TFakeUIClasses {
 public:
  // Each lambda captures its own std::string copy of the name, so every creator reports the name
  // it was registered under rather than the last one in the loop.
  TFakeUIClasses() {
    for (const char* name : kNames) {
      const std::string className = name;
      TConvertSessionObjectFactory::RegisterUIClass(className, [className](const TUIClassArgs& a) {
        return std::make_unique<TFakeUIObject>(className, a);
      });
    }
  }
  // Unregistering every name on destruction returns the registry to the state
  // UserInterfaceClassesAreNotKnownYet depends on, where asking for a user-interface class fails.
  ~TFakeUIClasses() {
    for (const char* name : kNames) TConvertSessionObjectFactory::UnregisterUIClass(name);
  }
  // A copy's destructor would unregister the same names a second time, so copying is forbidden.
  TFakeUIClasses(const TFakeUIClasses&) = delete;
  TFakeUIClasses& operator=(const TFakeUIClasses&) = delete;

  // Every user-interface class reached by the tests below must be listed. A name left out makes
  // the factory fail with the registry's "Can not find class type" error instead of returning a
  // TFakeUIObject.
  static constexpr const char* kNames[] = {"ShowDataSourceUIPackage",
                                           "ShowDataSourceController",
                                           "TableSourceUIPackage",
                                           "NItemSourceSetUIPackage",
                                           "NItemDestSetUIPackage",
                                           "MongoCollectionDestUIPackage",
                                           "BatchConvertUIPackage",
                                           "ConvertUIPackage",
                                           "NullItemMapUIPackage",
                                           "ItemMapUIPackage",
                                           "NullItemMapController",
                                           "NToNItemMapController",
                                           "FieldMapUIPackage",
                                           "NullFieldMapController",
                                           "MongoCollectionFieldMapController",
                                           "NullPreviewController",
                                           "ConvertExecuteUIPackage",
                                           "NItemConvertExecuteUIPackage",
                                           "1ItemSourceSetController",
                                           "NItemSourceSetController",
                                           "1ItemDestSetController",
                                           "NItemDestSetController",
                                           "SimpleSummaryDlg",
                                           "PreviewSummaryDlg",
                                           "OutputAllDlg",
                                           "OutputDlg"};
};

// A null result gives "(none)", so tests can assert that the factory returned no object. The
// reference dynamic_cast throws std::bad_cast if the object was not made by a fake creator.
std::string NameOf(const std::unique_ptr<TObject>& object) {
  if (!object) return "(none)";
  return dynamic_cast<const TFakeUIObject&>(*object).ClassNameText;
}

// Unlike NameOf, this dereferences without a null check, so it is only used on results the test
// expects to exist.
const TFakeUIObject& Fake(const std::unique_ptr<TObject>& object) {
  return dynamic_cast<const TFakeUIObject&>(*object);
}

// IsSetType, ItemTypeOf and ItemsWord are table-checked per type name. KindOf is then checked for
// each pairing of single and set types.
TEST(ConvertTypeOptionsTest, TypeNameRules) {
  // Each row gives a type name, whether it counts as a set, the item type taken from the text
  // before "Set", and the word used for its items.
  struct Case {
    const char* type;
    bool set;
    const char* item;
    const char* word;
  } cases[] = {{"TableSet", true, "Table", "tables"},
               {"MongoCollectionSet", true, "MongoCollection", "collections"},
               {"Table", false, "Table", "files"},
               {"tableset", false, "tableset", "files"},  // "Set" is case-sensitive
               {"SetOfThings", true, "", "files"}};
  // SCOPED_TRACE tags any failure with the type name of the row being checked.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(IsSetType(c.type), c.set);
    EXPECT_EQ(ItemTypeOf(c.type), c.item);
    EXPECT_EQ(ItemsWord(c.type), c.word);
  }
  // Single to single gives OneToOne, set to single gives ManyToOne and set to set gives
  // ManyToMany. A single source with a set destination is Invalid, which later tests show every
  // kind-dependent method rejects.
  EXPECT_EQ(KindOf("Table", "MongoCollection"), TConvertKind::OneToOne);
  EXPECT_EQ(KindOf("TableSet", "MongoCollection"), TConvertKind::ManyToOne);
  EXPECT_EQ(KindOf("TableSet", "MongoCollectionSet"), TConvertKind::ManyToMany);
  EXPECT_EQ(KindOf("Table", "MongoCollectionSet"), TConvertKind::Invalid);
}

// The one-argument constructor splits the convert type around "To": "TableSetToMongoCollectionSet"
// gives "TableSet" and "MongoCollectionSet". SourceStoreType stays empty, which Text() prints as
// an empty value at the end.
TEST(ConvertTypeOptionsTest, MadeFromConvertTypeAndCopied) {
  const TConvertTypeOptions made("TableSetToMongoCollectionSet");
  EXPECT_EQ(made.SourceType, "TableSet");
  EXPECT_EQ(made.DestType, "MongoCollectionSet");
  EXPECT_EQ(made.SourceStoreType, "");
  EXPECT_EQ(made.Text(),
            "ConvertType: TableSetToMongoCollectionSet, SourceType: TableSet, DestType: "
            "MongoCollectionSet, SourceStoreType: ");
  // The log text and the display text are the same string.
  EXPECT_EQ(made.GetLogText(), made.Text());

  // A copy fills an empty side from ConvertType and keeps a side that is set.
  const TConvertTypeOptions partial("QueryToMongoCollection", "", "Other", "x");
  // The empty SourceType is filled with "Query" from the convert type, while the explicit "Other"
  // and "x" pass through unchanged.
  const auto copy = partial.Copy();
  EXPECT_EQ(copy->SourceType, "Query");
  EXPECT_EQ(copy->DestType, "Other");
  EXPECT_EQ(copy->SourceStoreType, "x");

  // Same only when all four strings are equal, case included.
  EXPECT_TRUE(made.SameAs(*made.Copy()));
  // Only the case of one letter of DestType differs, which is enough to make SameAs false.
  TConvertTypeOptions other("TableSetToMongoCollectionSet");
  other.DestType = "mongoCollectionSet";
  EXPECT_FALSE(made.SameAs(other));
}

// TEST_F builds a fresh fixture for every test, so registrations added inside one test do not
// reach the next.
class SessionFactoryTest : public SessionTest {};

// Pins the product's registration tables: extensions, file settings in registration order, and the
// class names for each source and destination role.
TEST_F(SessionFactoryTest, RegistrationTablesOfTheProduct) {
  // std::map sorts by key, so this comparison does not depend on the order in which extensions
  // were registered.
  const std::map<std::string, std::string> extensions = {{".uld", "TableToMongoCollection"},
                                                         {".ulq", "QueryToMongoCollection"},
                                                         {".uls", "TableSetToMongoCollection"},
                                                         {".ula", "TableSetToMongoCollectionSet"}};
  EXPECT_EQ(factory_->Extensions(), extensions);

  const auto& settings = factory_->FileSettings();
  // FileSettings keeps registration order, and that order differs from both the extension order
  // and the alphabetical order.
  ASSERT_EQ(settings.size(), 4u);
  EXPECT_EQ(settings[0].first, "TableToMongoCollection");
  EXPECT_EQ(settings[1].first, "QueryToMongoCollection");
  EXPECT_EQ(settings[2].first, "TableSetToMongoCollectionSet");
  EXPECT_EQ(settings[3].first, "TableSetToMongoCollection");
  // Each setting holds a recent-list name, a file-dialog filter, the default extension without a
  // dot, and the section name "Convert".
  EXPECT_EQ(factory_->GetFileSetting("TableToMongoCollection"),
            (TSessionFileSetting{"TableToCollectionSessions",
                                 "Table To Collection Session(*.uld)|*.uld", "uld", "Convert"}));
  EXPECT_EQ(factory_->GetFileSetting("QueryToMongoCollection"),
            (TSessionFileSetting{"QueryToCollectionSessions",
                                 "Query To Collection Session(*.ulq)|*.ulq", "ulq", "Convert"}));
  EXPECT_EQ(factory_->GetFileSetting("TableSetToMongoCollectionSet"),
            (TSessionFileSetting{"TablesToCollectionsSessions",
                                 "Tables To Collections Session(*.ula)|*.ula", "ula", "Convert"}));
  EXPECT_EQ(factory_->GetFileSetting("TableSetToMongoCollection"),
            (TSessionFileSetting{"SimilarTablesToCollectionSessions",
                                 "Similar Tables To 1 Collection Session(*.uls)|*.uls", "uls",
                                 "Convert"}));
  // The convert-type lookup is case-sensitive: a lowercase name gets a default-constructed setting
  // rather than an error.
  EXPECT_EQ(factory_->GetFileSetting("tabletomongocollection"), TSessionFileSetting{});

  // The "_Origin" rows hold the real source pages, while plain "Table" and "Query" map their UI
  // package and controller to the ShowData wrappers and keep their own options class. The
  // lowercase "table" row shows that source types are matched regardless of case.
  const struct {
    const char* type;
    const char* role;
    const char* className;
  } sources[] = {{"Table_Origin", "SourceUIPackage", "TableSourceUIPackage"},
                 {"Table_Origin", "SourceOptions", "TableSourceOptions"},
                 {"Table_Origin", "SourceController", "TableSourceController"},
                 {"Query_Origin", "SourceUIPackage", "QuerySourceUIPackage"},
                 {"Query_Origin", "SourceOptions", "QuerySourceOptions"},
                 {"Query_Origin", "SourceController", "QuerySourceController"},
                 {"Table", "SourceUIPackage", "ShowDataSourceUIPackage"},
                 {"Table", "SourceOptions", "TableSourceOptions"},
                 {"Table", "SourceController", "ShowDataSourceController"},
                 {"Query", "SourceUIPackage", "ShowDataSourceUIPackage"},
                 {"Query", "SourceOptions", "QuerySourceOptions"},
                 {"Query", "SourceController", "ShowDataSourceController"},
                 {"table", "SourceSetChoiceUIPackage", "SchemaChoiceUIPackage"},
                 {"Table", "SourceSetChoiceOptions", "SchemaChoiceOptions"},
                 {"Table", "SourceSetChoiceController", "SchemaChoiceController"}};
  for (const auto& row : sources)
    EXPECT_EQ(factory_->GetSourceTypeClass(row.type, row.role), row.className)
        << row.type << "/" << row.role;
  // The same destination type resolves every role. The "DestSetContain" roles name the classes for
  // a set of collections.
  const struct {
    const char* role;
    const char* className;
  } dests[] = {{"DestUIPackage", "MongoCollectionDestUIPackage"},
               {"DestOptions", "MongoCollectionDestOptions"},
               {"DestController", "MongoCollectionDestController"},
               {"DestSetContainUIPackage", "MongoCollectionsContainUIPackage"},
               {"DestSetContainOptions", "MongoCollectionsContainOptions"},
               {"DestSetContainController", "MongoCollectionsContainController"}};
  // The streamed role names the failing row in the test output.
  for (const auto& row : dests)
    EXPECT_EQ(factory_->GetDestTypeClass("MongoCollection", row.role), row.className) << row.role;
}

// IsSessionFile needs an exact, case-sensitive extension with its dot, so "a.ULD" and a bare "uld"
// are refused. ConvertTypeOfExtension ignores case and returns "" for an unregistered extension.
TEST_F(SessionFactoryTest, ExtensionsAndFileTypes) {
  EXPECT_TRUE(factory_->IsSessionFile("a.uld"));
  EXPECT_TRUE(factory_->IsSessionFile("/x/y/b.ula"));
  EXPECT_FALSE(factory_->IsSessionFile("a.ULD"));
  EXPECT_FALSE(factory_->IsSessionFile("a.txt"));
  EXPECT_FALSE(factory_->IsSessionFile("uld"));
  EXPECT_EQ(factory_->ConvertTypeOfExtension(".ULD"), "TableToMongoCollection");
  EXPECT_EQ(factory_->ConvertTypeOfExtension(".Uls"), "TableSetToMongoCollection");
  EXPECT_EQ(factory_->ConvertTypeOfExtension(".csv"), "");
  // IsFileType is static and is true for each listed file-like source type. It is false for a
  // database type such as "Table".
  for (const char* type : {"Txt", "Csv", "Tsv", "Ini", "Excel", "Xml", "Json", "Rdf"})
    EXPECT_TRUE(TConvertSessionObjectFactory::IsFileType(type)) << type;
  EXPECT_FALSE(TConvertSessionObjectFactory::IsFileType("Table"));
  EXPECT_FALSE(factory_->SupportsNullIf());
}

// Role lookups fail with messages that name the method, the failure and the type/role pair. An
// unknown role name gives "TryGetValue False"; a standard role with no class for the type gives
// "Result Empty".
TEST_F(SessionFactoryTest, RoleLookupErrors) {
  EXPECT_EQ(ErrorOf([&] { factory_->GetSourceTypeClass("Table", "NoSuchRole"); }),
            "TConvertSessionObjectFactory.GetSourceTypeClass TryGetValue False Error "
            "SourceType/ClassType: Table/NoSuchRole");
  // NewSourceOptions goes through GetSourceTypeClass with the "SourceOptions" role, so its failure
  // carries that method's name.
  EXPECT_EQ(ErrorOf([&] { factory_->NewSourceOptions("Csv"); }),
            "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error "
            "SourceType/ClassType: Csv/SourceOptions");
  EXPECT_EQ(ErrorOf([&] { factory_->GetDestTypeClass("MongoCollection", "FileExportOptions"); }),
            "TConvertSessionObjectFactory.GetDestTypeClass TryGetValue False Error "
            "DestType/ClassType: MongoCollection/FileExportOptions");
  EXPECT_EQ(ErrorOf([&] { factory_->NewDestOptions("Table"); }),
            "TConvertSessionObjectFactory.GetDestTypeClass Result Empty Error "
            "DestType/ClassType: Table/DestOptions");
  // "Csv" and "Tsv" are looked up under "Txt".
  factory_->RegisterSourceClass("Txt", "SourceOptions", "TableSourceOptions");
  EXPECT_EQ(factory_->GetSourceTypeClass("Tsv", "SourceOptions"), "TableSourceOptions");
  // The folding onto "Txt" also ignores case: "csv" resolves like "Tsv".
  EXPECT_EQ(factory_->GetSourceTypeClass("csv", "SourceOptions"), "TableSourceOptions");
}

// Option models are created through the registry from the registered class name. The fixture's
// registry maps these names to test classes such as TTestTableSourceOptions.
TEST_F(SessionFactoryTest, ModelsAreCreatedByQualifiedName) {
  auto table = factory_->NewSourceOptions("Table");
  EXPECT_EQ(table->ClassName(), "TTestTableSourceOptions");
  // The lowercase "query" resolves because source-type lookup ignores case.
  auto query = factory_->NewSourceOptions("query");
  EXPECT_EQ(query->ClassName(), "TTestQuerySourceOptions");
  EXPECT_EQ(factory_->NewSourceSetChoiceOptions("Table")->ClassName(), "TTestSchemaChoiceOptions");
  EXPECT_EQ(factory_->NewDestOptions("MongoCollection")->ClassName(), "TTestCollectionDestOptions");
  EXPECT_EQ(factory_->NewDestSetContainOptions("MongoCollection")->ClassName(),
            "TTestCollectionsContainOptions");
  // The item-map column options are chosen from the set types: "TableSet" and "MongoCollectionSet"
  // select their item-type classes.
  EXPECT_EQ(factory_->NewItemMapSourceColumnOptions("TableSet")->ClassName(),
            "TTableItemMapSourceColumnOptions");
  EXPECT_EQ(factory_->NewItemMapDestColumnOptions("MongoCollectionSet")->ClassName(),
            "TTestCollectionItemMapDestColumnOptions");

  // A class of the wrong kind registered for a role fails with the registry's cast error.
  factory_->RegisterSourceClass("Broken", "SourceOptions", "SchemaChoiceOptions");
  // The created object must cast to the role's base class. A class that exists but is of the wrong
  // kind fails with a message naming the real type.
  EXPECT_EQ(ErrorOf([&] { factory_->NewSourceOptions("Broken"); }),
            "Cast Error: TObject to TSourceOptions, Real type: TTestSchemaChoiceOptions");
  // A role entry whose class is not known to the registry.
  factory_->RegisterSourceClass("Ghost", "SourceOptions", "GhostSourceOptions");
  // The registry is asked for a name built from the registered one, as the message shows.
  // "GhostSourceOptions" becomes "UGhostSourceOptions.TGhostSourceOptions".
  EXPECT_EQ(ErrorOf([&] { factory_->NewSourceOptions("Ghost"); }),
            "Can not find class type: UGhostSourceOptions.TGhostSourceOptions");
}

// For each valid kind, checks the source-set, destination-set and item-map classes, the SetType
// passed to the source options, and the six models of a new session.
TEST_F(SessionFactoryTest, SetsAndItemMapsByKind) {
  struct Case {
    const char* convertType;
    const char* sourceSet;
    const char* destSet;
    const char* itemMap;
    const char* setType;
  } cases[] = {
      {"TableToMongoCollection", "T1ItemSourceSetOptions", "T1ItemDestSetOptions",
       "T1To1ItemMapOptions", "SetType1To1"},
      {"QueryToMongoCollection", "T1ItemSourceSetOptions", "T1ItemDestSetOptions",
       "T1To1ItemMapOptions", "SetType1To1"},
      {"TableSetToMongoCollection", "TNItemSourceSetOptions", "T1ItemDestSetOptions",
       "TNTo1ItemMapOptions", "SetTypeNTo1"},
      {"TableSetToMongoCollectionSet", "TNItemSourceSetOptions", "TNItemDestSetOptions",
       "TNToNItemMapOptions", "SetTypeNToN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.convertType);
    const TConvertTypeOptions type(c.convertType);
    auto sourceSet = factory_->NewSourceSetOptions(type);
    EXPECT_EQ(sourceSet->ClassName(), c.sourceSet);
    // SetType is written into the source options held by the set, so the single source page knows
    // which kind it serves.
    EXPECT_EQ(sourceSet->SourceOptions().SetType, c.setType);
    EXPECT_EQ(factory_->NewDestSetOptions(type)->ClassName(), c.destSet);
    EXPECT_EQ(factory_->NewItemMapOptions(type)->ClassName(), c.itemMap);

    // NewSession takes its section name from the file setting and its default extension from the
    // setting of the same convert type.
    auto session = factory_->NewSession(type);
    EXPECT_EQ(session->TypeOptions().ConvertType, c.convertType);
    EXPECT_EQ(session->SectionName, "Convert");
    EXPECT_EQ(session->DefaultExt, factory_->GetFileSetting(c.convertType).DefaultExt);
    // Models 1 to 5 are checked by position, so reordering the session's models breaks this test.
    // Model 0 is not checked.
    ASSERT_EQ(session->Models().size(), 6u);
    EXPECT_EQ(session->Models()[1]->ClassName(), c.sourceSet);
    EXPECT_EQ(session->Models()[2]->ClassName(), c.destSet);
    EXPECT_EQ(session->Models()[3]->ClassName(), c.itemMap);
    EXPECT_EQ(session->Models()[4]->ClassName(), "TConvertRowsSelectOptions");
    EXPECT_EQ(session->Models()[5]->ClassName(), "TConvertMiscOptions");
  }
  // The set item types come from the text before "Set".
  auto nItem = factory_->NewSourceSetOptions(TConvertTypeOptions("TableSetToMongoCollection"));
  // "TableSetToMongoCollection" gives the item type "Table", which is the source type with "Set"
  // removed.
  EXPECT_EQ(nItem->ItemType(), "Table");
}

// "TableToMongoCollectionSet" is the Invalid kind: one table into a set of collections.
TEST_F(SessionFactoryTest, InvalidKindFailsInEveryOperationThatChoosesByKind) {
  const TConvertTypeOptions invalid("TableToMongoCollectionSet");
  const std::string record = invalid.Text();
  const std::string prefix = "TConvertSessionObjectFactory.";
  // Every message is the factory prefix, the method name and the record's full Text(), so the
  // whole record appears in the error.
  const std::string suffix = " Error ConvertTypeOptions: " + record;
  EXPECT_EQ(ErrorOf([&] { factory_->NewSourceSetOptions(invalid); }),
            prefix + "NewSourceSetOptions" + suffix);
  EXPECT_EQ(ErrorOf([&] { factory_->NewDestSetOptions(invalid); }),
            prefix + "NewDestSetOptions" + suffix);
  EXPECT_EQ(ErrorOf([&] { factory_->NewItemMapOptions(invalid); }),
            prefix + "NewItemMapOptions" + suffix);
  EXPECT_EQ(ErrorOf([&] { factory_->NewSourceAreaUIPackage(invalid); }),
            prefix + "NewSourceAreaUIPackage" + suffix);
  EXPECT_EQ(ErrorOf([&] { factory_->NewDestAreaUIPackage(invalid); }),
            prefix + "NewDestAreaUIPackage" + suffix);
  EXPECT_EQ(ErrorOf([&] { factory_->NewSourceSetController(invalid); }),
            prefix + "NewSourceSetController" + suffix);
  EXPECT_EQ(ErrorOf([&] { factory_->NewDestSetController(invalid); }),
            prefix + "NewDestSetController" + suffix);
  EXPECT_EQ(ErrorOf([&] { factory_->NewExecuteUIPackage(invalid); }),
            prefix + "NewExecuteUIPackage" + suffix);
  EXPECT_EQ(ErrorOf([&] { factory_->NewExcuteController(invalid); }),
            prefix + "NewExcuteController" + suffix);
  EXPECT_EQ(ErrorOf([&] { factory_->NewItemMapUIPackage(invalid); }),
            prefix + "NewItemMapUIPackage" + suffix);
  // NewItemMapController is the one method here that returns null instead of throwing.
  EXPECT_EQ(factory_->NewItemMapController(invalid), nullptr);
  // A session of that kind is never built.
  EXPECT_EQ(ErrorOf([&] { factory_->NewSession(invalid); }),
            prefix + "NewSourceSetOptions" + suffix);

  // A many-to-many kind whose destination is not a known set type has no field-map controller.
  const TConvertTypeOptions odd("X", "TableSet", "FolderSet");
  EXPECT_EQ(ErrorOf([&] { factory_->NewFieldMapController(odd); }),
            prefix + "NewFieldMapController Error ConvertTypeOptions: " + odd.Text());
}

// Without TFakeUIClasses, each user-interface request fails inside the registry, and the message
// shows the U/T-qualified name that was looked up.
TEST_F(SessionFactoryTest, UserInterfaceClassesAreNotKnownYet) {
  // Until the user interface registers its classes, asking for one gives the registry's error.
  EXPECT_EQ(ErrorOf([&] { factory_->NewSourceUIPackage("Table"); }),
            "Can not find class type: UShowDataSourceUIPackage.TShowDataSourceUIPackage");
  EXPECT_EQ(ErrorOf([&] { factory_->NewDestController("MongoCollection"); }),
            "Can not find class type: "
            "UMongoCollectionDestController.TMongoCollectionDestController");
  EXPECT_EQ(ErrorOf([&] {
              factory_->NewConvertUIPackage(TConvertTypeOptions("TableToMongoCollection"));
            }),
            "Can not find class type: UConvertUIPackage.TConvertUIPackage");
  // CreateDialog resolves "Table"/"Source" to OpenTableDlg before the registry fails on it.
  EXPECT_EQ(ErrorOf([&] { factory_->CreateDialog("Table", "Source"); }),
            "Can not find class type: UOpenTableDlg.TOpenTableDlg");
}

// Checks which user-interface class each factory method picks per kind, and which arguments it
// passes. The fakes stay registered until the end of this test.
TEST_F(SessionFactoryTest, UserInterfaceChoicesByKind) {
  TFakeUIClasses fakes;
  const TConvertTypeOptions table("TableToMongoCollection");
  const TConvertTypeOptions similar("TableSetToMongoCollection");
  const TConvertTypeOptions many("TableSetToMongoCollectionSet");

  // The data-showing wrapper is created for the type's "_Origin" entry.
  auto wrapper = factory_->NewSourceUIPackage("Table");
  EXPECT_EQ(Fake(wrapper).ClassNameText, "ShowDataSourceUIPackage");
  EXPECT_EQ(Fake(wrapper).Args.TypeName, "Table_Origin");
  EXPECT_EQ(factory_->GetSourceTypeClass(Fake(wrapper).Args.TypeName, "SourceUIPackage"),
            "TableSourceUIPackage");
  EXPECT_EQ(Fake(factory_->NewSourceController("Query")).Args.TypeName, "Query_Origin");

  // One-to-one uses the single source page. Both set kinds use NItemSourceSetUIPackage, given the
  // item type "Table" and that kind's SetType.
  EXPECT_EQ(NameOf(factory_->NewSourceAreaUIPackage(table)), "ShowDataSourceUIPackage");
  auto nTo1 = factory_->NewSourceAreaUIPackage(similar);
  EXPECT_EQ(NameOf(nTo1), "NItemSourceSetUIPackage");
  EXPECT_EQ(Fake(nTo1).Args.TypeName, "Table");
  EXPECT_EQ(Fake(nTo1).Args.SetType, "SetTypeNTo1");
  EXPECT_EQ(Fake(factory_->NewSourceAreaUIPackage(many)).Args.SetType, "SetTypeNToN");

  // Many-to-one still has a single destination page; only many-to-many gets the set page, with
  // item type "MongoCollection".
  EXPECT_EQ(NameOf(factory_->NewDestAreaUIPackage(similar)), "MongoCollectionDestUIPackage");
  auto destSet = factory_->NewDestAreaUIPackage(many);
  EXPECT_EQ(NameOf(destSet), "NItemDestSetUIPackage");
  EXPECT_EQ(Fake(destSet).Args.TypeName, "MongoCollection");

  // Set controllers follow each side separately: a single side gets the "1Item" controller and a
  // set side gets the "NItem" one. For example, many-to-one gives an NItem source controller and a
  // 1Item destination controller.
  EXPECT_EQ(NameOf(factory_->NewSourceSetController(table)), "1ItemSourceSetController");
  EXPECT_EQ(NameOf(factory_->NewSourceSetController(similar)), "NItemSourceSetController");
  EXPECT_EQ(NameOf(factory_->NewDestSetController(similar)), "1ItemDestSetController");
  EXPECT_EQ(NameOf(factory_->NewDestSetController(many)), "NItemDestSetController");
  // Only many-to-many switches to the batch convert page, while one-to-one and many-to-one differ
  // only in the execute page.
  EXPECT_EQ(NameOf(factory_->NewConvertUIPackage(table)), "ConvertUIPackage");
  EXPECT_EQ(NameOf(factory_->NewConvertUIPackage(many)), "BatchConvertUIPackage");
  EXPECT_EQ(NameOf(factory_->NewExecuteUIPackage(table)), "ConvertExecuteUIPackage");
  EXPECT_EQ(NameOf(factory_->NewExecuteUIPackage(similar)), "NItemConvertExecuteUIPackage");
  // Item maps matter only when both sides are sets. Many-to-one gets the null item-map page, and
  // the table session gets the null controller.
  EXPECT_EQ(NameOf(factory_->NewItemMapUIPackage(similar)), "NullItemMapUIPackage");
  EXPECT_EQ(NameOf(factory_->NewItemMapUIPackage(many)), "ItemMapUIPackage");
  EXPECT_EQ(NameOf(factory_->NewItemMapController(table)), "NullItemMapController");
  EXPECT_EQ(NameOf(factory_->NewItemMapController(many)), "NToNItemMapController");

  // Field-map and preview pages: the table session gets the field-map page, the many-to-many
  // session neither page.
  EXPECT_EQ(NameOf(factory_->NewFieldMapUIPackage(table)), "FieldMapUIPackage");
  EXPECT_EQ(NameOf(factory_->NewFieldMapUIPackage(many)), "(none)");
  EXPECT_EQ(NameOf(factory_->NewPreviewUIPackage(table)), "(none)");
  EXPECT_EQ(NameOf(factory_->NewPreviewUIPackage(many)), "(none)");
  EXPECT_EQ(NameOf(factory_->NewPreviewController(table)), "NullPreviewController");
  // Both sessions with a single destination get the collection field-map controller; many-to-many
  // gets the null one.
  EXPECT_EQ(NameOf(factory_->NewFieldMapController(table)), "MongoCollectionFieldMapController");
  EXPECT_EQ(NameOf(factory_->NewFieldMapController(similar)), "MongoCollectionFieldMapController");
  EXPECT_EQ(NameOf(factory_->NewFieldMapController(many)), "NullFieldMapController");
}

// Dialog forms are chosen by item type and dialog type. Summary and Convert dialogs depend on the
// item type: Table gives PreviewSummaryDlg and OutputDlg, while MongoCollection and TableSet give
// SimpleSummaryDlg and OutputAllDlg.
TEST_F(SessionFactoryTest, DialogsByPageKind) {
  const struct {
    const char* itemType;
    const char* dialogType;
    const char* form;
  } cases[] = {{"Table", "Source", "OpenTableDlg"},
               {"Query", "Source", "OpenQueryDlg"},
               {"TableSet", "SourceSet", "SelectSourceDBSchemaDlg"},
               {"MongoCollection", "Dest", "SetMongoCollectionDlg"},
               {"MongoCollectionSet", "DestSet", "DestMongoCollectionListDlg"},
               {"Table", "Summary", "PreviewSummaryDlg"},
               {"MongoCollection", "Summary", "SimpleSummaryDlg"},
               {"TableSet", "Convert", "OutputAllDlg"},
               {"Table", "Convert", "OutputDlg"}};
  // DialogClassName only resolves the name and needs no registered user-interface class.
  for (const auto& c : cases)
    EXPECT_EQ(factory_->DialogClassName(c.itemType, c.dialogType), c.form)
        << c.itemType << "/" << c.dialogType;
  // A pair with no entry fails in CreateDialog with a message naming the pair; "Table" has no
  // "Preview" dialog either.
  EXPECT_EQ(ErrorOf([&] { factory_->CreateDialog("TableSet", "Source"); }),
            "Error ItemType/DlgType: TableSet/Source");
  EXPECT_EQ(ErrorOf([&] { factory_->CreateDialog("Table", "Preview"); }),
            "Error ItemType/DlgType: Table/Preview");
  // A form registered with the framework answers when the product has none.
  factory_->RegisterForm("TableSet", "Source", "SimpleSummaryDlg");
  // The fakes are needed from here on only because CreateDialog actually constructs the form.
  TFakeUIClasses fakes;
  EXPECT_EQ(NameOf(factory_->CreateDialog("TableSet", "Source")), "SimpleSummaryDlg");
  // Adding the framework form leaves the product's own entries answering as before.
  EXPECT_EQ(NameOf(factory_->CreateDialog("MongoCollection", "Summary")), "SimpleSummaryDlg");
}

// Checks the global factory pointer: cleared, reported missing with a fixed message, set, and
// cleared again when its factory is destroyed.
TEST_F(SessionFactoryTest, GlobalFactory) {
  // Setting null makes HasGlobalSessionObjectFactory false and makes the accessor throw.
  SetGlobalSessionObjectFactory(nullptr);
  EXPECT_FALSE(HasGlobalSessionObjectFactory());
  EXPECT_EQ(ErrorOf([] { GlobalSessionObjectFactory(); }),
            "TConvertSessionObjectFactory not create.");
  SetGlobalSessionObjectFactory(factory_.get());
  // The accessor returns the registered object itself, not a copy.
  EXPECT_EQ(&GlobalSessionObjectFactory(), factory_.get());
  factory_.reset();  // a destroyed factory is no longer the global one
  EXPECT_FALSE(HasGlobalSessionObjectFactory());
}

}  // namespace
}  // namespace vod::test

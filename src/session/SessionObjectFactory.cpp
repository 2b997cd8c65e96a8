/*
 * Builds the objects of a conversion session from registered names. Lookup tables map a source or
 * destination type plus a role to a class name, an extension to a convert type, a convert type to
 * session file settings, and an item type plus a dialog type to a dialog class. Models are created
 * by run-time type lookup of the qualified class name. User-interface objects first try a creator
 * from a process-wide, mutex-guarded table and fall back to the same lookup. Methods that work by
 * kind switch on the convert kind and raise an error that names the type options when the kind is
 * invalid. A process-wide pointer, not owned, names the current factory.
 */
#include "session/SessionObjectFactory.h"

#include <mutex>

#include "app/base/Exception.h"
#include "app/base/Folders.h"
#include "app/base/IniFile.h"
#include "app/base/RttiUtil.h"
#include "app/base/TextUtils.h"
#include "session/ConvertSession.h"
#include "session/DestOptions.h"
#include "session/DestSetContainOptions.h"
#include "session/DestSetOptions.h"
#include "session/ItemMapDestColumnOptions.h"
#include "session/ItemMapOptions.h"
#include "session/ItemMapSourceColumnOptions.h"
#include "session/SourceOptions.h"
#include "session/SourceSetChoiceOptions.h"
#include "session/SourceSetOptions.h"

namespace vod {
namespace {

// This is the prefix of factory error texts, for example
// "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType:
// Csv/<role>".
const char* const FactoryName = "TConvertSessionObjectFactory.";

// Function-local statics are built on first use, so a registration made during another static
// initializer finds them ready.
std::mutex& UIClassMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::string, TUIClassCreator>& UIClasses() {
  static std::map<std::string, TUIClassCreator> classes;
  return classes;
}

// The pointed-to factory is not owned; the destructor clears the pointer when it names the
// instance being destroyed.
TConvertSessionObjectFactory*& GlobalFactory() {
  static TConvertSessionObjectFactory* factory = nullptr;
  return factory;
}

// "Csv" and "Tsv" share the classes of "Txt".
std::string LookupType(const std::string& type) {
  // The comparison ignores case, so "csv" also maps to "Txt", while any other type is looked up as
  // given.
  if (SameText(type, "Csv") || SameText(type, "Tsv")) return "Txt";
  return type;
}

std::string FindTypeClass(
    const std::map<std::string, TConvertSessionObjectFactory::TTypeClassList>& roles,
    const std::string& type, const std::string& role, const char* operation, const char* side) {
  // Two failures are told apart: the role has no list at all, or no entry of the looked-up type
  // has a non-empty class name.
  const auto found = roles.find(role);
  if (found == roles.end())
    throw Exception(std::string(FactoryName) + operation + " TryGetValue False Error " + side +
                    "/ClassType: " + type + "/" + role);
  const std::string lookup = LookupType(type);
  // Within a role the first matching registration with a class name wins, so a later registration
  // of the same type and role is never found.
  for (const auto& [itemType, className] : found->second)
    if (SameText(itemType, lookup) && !className.empty()) return className;
  throw Exception(std::string(FactoryName) + operation + " Result Empty Error " + side +
                  "/ClassType: " + type + "/" + role);
}

// Marked noreturn so that the switch-based methods can end with this call instead of a return.
[[noreturn]] void KindError(const char* operation, const TConvertTypeOptions& typeOptions) {
  throw Exception(std::string(FactoryName) + operation +
                  " Error ConvertTypeOptions: " + typeOptions.Text());
}

template <class Base>
std::unique_ptr<Base> CreateModel(const std::string& className) {
  return TRttiUtil::CreateAs<Base>(TRttiUtil::QualifiedName(className));
}

TUIClassArgs ArgsFor(const std::string& type, const TConvertTypeOptions* typeOptions = nullptr) {
  TUIClassArgs args;
  args.TypeName = type;
  args.TypeOptions = typeOptions;
  return args;
}

}  // namespace

TConvertSessionObjectFactory::TConvertSessionObjectFactory() = default;
TConvertSessionObjectFactory::~TConvertSessionObjectFactory() {
  // The pointer is cleared only when it names this instance, so destroying another factory leaves
  // the registered one in place.
  if (GlobalFactory() == this) GlobalFactory() = nullptr;
}

void TConvertSessionObjectFactory::Initialize() {
  RegisterExtensions();
  RegisterFileSettings();
  RegisterForms();
  RegisterTypeClasses();
}

// Files and sessions.

bool TConvertSessionObjectFactory::IsSessionFile(const std::string& fileName) const {
  const std::string ext = ExtractFileExt(fileName);
  // This lookup is by exact map key, unlike ConvertTypeOfExtension, which compares without case;
  // an empty extension is never a session file.
  return !ext.empty() && extensions_.count(ext) > 0;
}

std::unique_ptr<TConvertTypeOptions> TConvertSessionObjectFactory::RecognizeTypeOptions(
    const std::string& fileName) const {
  static const std::pair<const char*, const char*> markers[] = {{"[load]", "Load"},
                                                                {"[unload]", "Unload"},
                                                                {"[import]", "Import"},
                                                                {"[export]", "Export"},
                                                                {"[convert]", "Convert"}};
  const std::string path = ExpandFileName(fileName);
  if (FileExists(path)) {
    // The whole file is lowercased, so the section markers match in any case.
    const std::string text = LowerCase(ReadWholeFile(path));
    for (const auto& [marker, section] : markers) {
      // Markers are tried in the listed order, and only the first one found is used. Its section
      // must give both SourceType and DestType; otherwise the loop stops and the type comes from
      // the extension.
      if (text.find(marker) == std::string::npos) continue;
      auto fromFile = std::make_unique<TConvertTypeOptions>();
      fromFile->LoadFromFile(path, section);
      if (!fromFile->SourceType.empty() && !fromFile->DestType.empty()) return fromFile;
      break;
    }
  }
  // The fallback is built from the convert type registered for the file's extension, or from an
  // empty string when none matches.
  return std::make_unique<TConvertTypeOptions>(ConvertTypeOfExtension(ExtractFileExt(path)));
}

void TConvertSessionObjectFactory::CheckSessionFile(const std::string& fileName,
                                                    const TConvertTypeOptions& typeOptions) const {
  const std::string path = ExpandFileName(fileName);
  const std::string quoted = "The session file \"" + fileName + "\"";
  const std::string text = ReadWholeFile(path);
  // A file holding only blanks counts as empty.
  if (Trim(text).empty()) throw Exception(quoted + " is empty.");
  // The first two bytes are checked in both orders, as the message states.
  if (text.size() >= 2 && ((static_cast<unsigned char>(text[0]) == 0xFF &&
                            static_cast<unsigned char>(text[1]) == 0xFE) ||
                           (static_cast<unsigned char>(text[0]) == 0xFE &&
                            static_cast<unsigned char>(text[1]) == 0xFF)))
    throw Exception(quoted + " is UTF-16 text; session files are UTF-8 text.");
  // Any NUL byte marks the content as not text.
  if (text.find('\0') != std::string::npos) throw Exception(quoted + " is not a text file.");
  const std::string& convertType = typeOptions.ConvertType;
  bool known = false;
  // An empty ConvertType skips this check, while a non-empty one must have a registered file
  // setting.
  for (const auto& [type, setting] : fileSettings_) known = known || type == convertType;
  if (!convertType.empty() && !known)
    throw Exception(quoted + " names an unknown session kind: ConvertType=" + convertType + ".");
  std::string section = GetFileSetting(convertType).SectionName;
  // Without a registered section name the "Convert" section is required, and section names are
  // compared without case.
  if (section.empty()) section = "Convert";
  bool found = false;
  for (const std::string& name : TMyIniFile(path).ReadSections())
    found = found || SameText(name, section);
  if (!found)
    throw Exception(quoted + " has no section [" + section + "]: it is not a session file.");
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::CreateSession(
    const std::string& fileName) {
  std::unique_ptr<TConvertTypeOptions> typeOptions = RecognizeTypeOptions(fileName);
  // The file is checked before anything is built, so an unusable file raises one of
  // CheckSessionFile's messages and no session is created.
  CheckSessionFile(fileName, *typeOptions);
  // Older file-destination kinds name their file type in the "Unload" section.
  if (typeOptions->DestType == "SelectFile" || typeOptions->DestType == "SelectFileSet") {
    auto ini = OpenIniFile(fileName);
    // The DestType key is read first, and FileType is read only when DestType is empty or still
    // "SelectFile". For example, "SelectFileSet" with FileType "csv" becomes "TxtSet".
    std::string fileType = ini->ReadString("Unload", "DestType", "");
    if (fileType.empty() || fileType == "SelectFile")
      fileType = ini->ReadString("Unload", "FileType", "");
    // Only "CSV", in any case, is mapped to "Txt" here.
    if (UpperCase(fileType) == "CSV") fileType = "Txt";
    typeOptions->DestType = typeOptions->DestType == "SelectFileSet" ? fileType + "Set" : fileType;
  }
  std::unique_ptr<TConvertSession> session = NewSession(*typeOptions);
  // The session is loaded only after NewSession has applied the file setting for its convert type.
  session->LoadFromFile(fileName);
  return session;
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::NewSession(
    const TConvertTypeOptions& typeOptions) {
  // The session gets its own copy of the four type fields, so the caller may drop its options
  // after the call.
  auto copy =
      std::make_unique<TConvertTypeOptions>(typeOptions.ConvertType, typeOptions.SourceType,
                                            typeOptions.DestType, typeOptions.SourceStoreType);
  auto session = std::make_unique<TConvertSession>(*this, std::move(copy));
  // An unregistered convert type applies an all-empty setting.
  session->ApplyFileSetting(GetFileSetting(typeOptions.ConvertType));
  return session;
}

// Tables.

void TConvertSessionObjectFactory::RegisterSourceClass(const std::string& type,
                                                       const std::string& role,
                                                       const std::string& className) {
  // Registrations append and never replace one made earlier for the same type and role.
  sourceRoles_[role].emplace_back(type, className);
}

void TConvertSessionObjectFactory::RegisterDestClass(const std::string& type,
                                                     const std::string& role,
                                                     const std::string& className) {
  destRoles_[role].emplace_back(type, className);
}

std::string TConvertSessionObjectFactory::GetSourceTypeClass(const std::string& type,
                                                             const std::string& role) const {
  return FindTypeClass(sourceRoles_, type, role, "GetSourceTypeClass", "SourceType");
}

std::string TConvertSessionObjectFactory::GetDestTypeClass(const std::string& type,
                                                           const std::string& role) const {
  return FindTypeClass(destRoles_, type, role, "GetDestTypeClass", "DestType");
}

void TConvertSessionObjectFactory::RegisterExtension(const std::string& ext,
                                                     const std::string& convertType) {
  // Registering an extension again replaces its convert type.
  extensions_[ext] = convertType;
}

void TConvertSessionObjectFactory::RegisterFileSetting(const std::string& convertType,
                                                       const TSessionFileSetting& setting) {
  // Settings keep their registration order; a repeated convert type is overwritten in place.
  for (auto& [type, existing] : fileSettings_) {
    if (type == convertType) {
      existing = setting;
      return;
    }
  }
  fileSettings_.emplace_back(convertType, setting);
}

void TConvertSessionObjectFactory::RegisterForm(const std::string& itemType,
                                                const std::string& dialogType,
                                                const std::string& className) {
  // A repeated item type and dialog type pair keeps the last class registered.
  forms_[{itemType, dialogType}] = className;
}

TSessionFileSetting TConvertSessionObjectFactory::GetFileSetting(
    const std::string& convertType) const {
  for (const auto& [type, setting] : fileSettings_)
    if (type == convertType) return setting;
  return {};
}

std::string TConvertSessionObjectFactory::ConvertTypeOfExtension(const std::string& ext) const {
  // The comparison ignores case; an unknown extension gives an empty convert type.
  for (const auto& [known, convertType] : extensions_)
    if (SameText(known, ext)) return convertType;
  return "";
}

bool TConvertSessionObjectFactory::IsFileType(const std::string& type) {
  // The type must match one of the listed names exactly, including case.
  static const char* const types[] = {"Txt", "Csv", "Tsv", "Ini", "Excel", "Xml", "Json", "Rdf"};
  for (const char* fileType : types)
    if (type == fileType) return true;
  return false;
}

// Options by role.

std::unique_ptr<TSourceOptions> TConvertSessionObjectFactory::NewSourceOptions(
    const std::string& type) {
  // Raises the factory's lookup errors when the type or role has no registered class.
  return CreateModel<TSourceOptions>(GetSourceTypeClass(type, roles::SourceOptions));
}

std::unique_ptr<TSourceSetChoiceOptions> TConvertSessionObjectFactory::NewSourceSetChoiceOptions(
    const std::string& type) {
  return CreateModel<TSourceSetChoiceOptions>(
      GetSourceTypeClass(type, roles::SourceSetChoiceOptions));
}

std::unique_ptr<TDestOptions> TConvertSessionObjectFactory::NewDestOptions(
    const std::string& type) {
  return CreateModel<TDestOptions>(GetDestTypeClass(type, roles::DestOptions));
}

std::unique_ptr<TDestSetContainOptions> TConvertSessionObjectFactory::NewDestSetContainOptions(
    const std::string& type) {
  return CreateModel<TDestSetContainOptions>(GetDestTypeClass(type, roles::DestSetContainOptions));
}

// Models by kind.

std::unique_ptr<TSourceSetOptions> TConvertSessionObjectFactory::NewSourceSetOptions(
    const TConvertTypeOptions& typeOptions) {
  // ManyToOne and ManyToMany both use the many-item source set and differ only in the set type
  // passed to it; the item type is derived from the source type by ItemTypeOf.
  switch (typeOptions.Kind()) {
    case TConvertKind::OneToOne:
      return std::make_unique<T1ItemSourceSetOptions>(*this, typeOptions.SourceType);
    case TConvertKind::ManyToOne:
      return std::make_unique<TNItemSourceSetOptions>(*this, ItemTypeOf(typeOptions.SourceType),
                                                      SetTypeNTo1);
    case TConvertKind::ManyToMany:
      return std::make_unique<TNItemSourceSetOptions>(*this, ItemTypeOf(typeOptions.SourceType),
                                                      SetTypeNToN);
    case TConvertKind::Invalid:
      break;
  }
  KindError("NewSourceSetOptions", typeOptions);
}

std::unique_ptr<TDestSetOptions> TConvertSessionObjectFactory::NewDestSetOptions(
    const TConvertTypeOptions& typeOptions) {
  // ManyToOne shares the one-item destination set with OneToOne and passes the full destination
  // type.
  switch (typeOptions.Kind()) {
    case TConvertKind::OneToOne:
    case TConvertKind::ManyToOne:
      return std::make_unique<T1ItemDestSetOptions>(*this, typeOptions.DestType);
    case TConvertKind::ManyToMany:
      return std::make_unique<TNItemDestSetOptions>(*this, ItemTypeOf(typeOptions.DestType));
    case TConvertKind::Invalid:
      break;
  }
  KindError("NewDestSetOptions", typeOptions);
}

std::unique_ptr<TItemMapOptions> TConvertSessionObjectFactory::NewItemMapOptions(
    const TConvertTypeOptions& typeOptions) {
  switch (typeOptions.Kind()) {
    case TConvertKind::OneToOne:
      return std::make_unique<T1To1ItemMapOptions>();
    case TConvertKind::ManyToOne:
      return std::make_unique<TNTo1ItemMapOptions>();
    case TConvertKind::ManyToMany:
      // Only the many-to-many map takes the factory and the type options, which it needs to make
      // its column objects.
      return std::make_unique<TNToNItemMapOptions>(*this, typeOptions);
    case TConvertKind::Invalid:
      break;
  }
  KindError("NewItemMapOptions", typeOptions);
}

// User-interface objects by role.

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceRoleObject(
    const std::string& type, const std::string& role) {
  // For example, type "Excel" whose class is one of the two data-showing wrappers is created with
  // the type name "Excel_Origin", and every other class with "Excel".
  const std::string className = GetSourceTypeClass(type, role);
  // The data-showing wrapper looks up the type's own package or controller under type + "_Origin".
  if (className == "ShowDataSourceUIPackage" || className == "ShowDataSourceController")
    return CreateUIObject(className, ArgsFor(type + "_Origin"));
  return CreateUIObject(className, ArgsFor(type));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestRoleObject(const std::string& type,
                                                                         const std::string& role) {
  // Every destination class, also the file and folder classes that other products register, is
  // created with the type name as its argument.
  return CreateUIObject(GetDestTypeClass(type, role), ArgsFor(type));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceUIPackage(const std::string& type) {
  return NewSourceRoleObject(type, roles::SourceUIPackage);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceController(
    const std::string& type) {
  return NewSourceRoleObject(type, roles::SourceController);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceSetChoiceUIPackage(
    const std::string& type) {
  return NewSourceRoleObject(type, roles::SourceSetChoiceUIPackage);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceSetChoiceController(
    const std::string& type) {
  return NewSourceRoleObject(type, roles::SourceSetChoiceController);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestUIPackage(const std::string& type) {
  return NewDestRoleObject(type, roles::DestUIPackage);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestController(const std::string& type) {
  return NewDestRoleObject(type, roles::DestController);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestSetContainUIPackage(
    const std::string& type) {
  return NewDestRoleObject(type, roles::DestSetContainUIPackage);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestSetContainController(
    const std::string& type) {
  return NewDestRoleObject(type, roles::DestSetContainController);
}

// User-interface objects by kind.

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewConvertUIPackage(
    const TConvertTypeOptions& typeOptions) {
  // A many-to-many conversion gets the batch package, and every other kind gets the plain one,
  // including an invalid kind, which is not checked here.
  const char* name = typeOptions.IsManyToMany() ? "BatchConvertUIPackage" : "ConvertUIPackage";
  return CreateUIObject(name, ArgsFor("", &typeOptions));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewViewConfiguration(
    TConvertSession& session, TObject& package) {
  TUIClassArgs args;
  args.TypeOptions = &session.TypeOptions();
  args.Session = &session;
  args.Package = &package;
  return CreateUIObject("ConvertSessionViewConfiguration", args);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceAreaUIPackage(
    const TConvertTypeOptions& typeOptions) {
  // The arguments are prepared before the switch, but OneToOne does not use them and goes through
  // the role lookup with the full source type.
  TUIClassArgs args = ArgsFor(ItemTypeOf(typeOptions.SourceType), &typeOptions);
  switch (typeOptions.Kind()) {
    case TConvertKind::OneToOne:
      return NewSourceUIPackage(typeOptions.SourceType);
    case TConvertKind::ManyToOne:
      args.SetType = SetTypeNTo1;
      return CreateUIObject("NItemSourceSetUIPackage", args);
    case TConvertKind::ManyToMany:
      args.SetType = SetTypeNToN;
      return CreateUIObject("NItemSourceSetUIPackage", args);
    case TConvertKind::Invalid:
      break;
  }
  KindError("NewSourceAreaUIPackage", typeOptions);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestAreaUIPackage(
    const TConvertTypeOptions& typeOptions) {
  switch (typeOptions.Kind()) {
    case TConvertKind::OneToOne:
    case TConvertKind::ManyToOne:
      return NewDestUIPackage(typeOptions.DestType);
    case TConvertKind::ManyToMany:
      return CreateUIObject("NItemDestSetUIPackage",
                            ArgsFor(ItemTypeOf(typeOptions.DestType), &typeOptions));
    case TConvertKind::Invalid:
      break;
  }
  KindError("NewDestAreaUIPackage", typeOptions);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceSetController(
    const TConvertTypeOptions& typeOptions) {
  TUIClassArgs args = ArgsFor(ItemTypeOf(typeOptions.SourceType), &typeOptions);
  switch (typeOptions.Kind()) {
    case TConvertKind::OneToOne:
      // OneToOne passes the full source type, while the other kinds keep the item type set above.
      args.TypeName = typeOptions.SourceType;
      return CreateUIObject("1ItemSourceSetController", args);
    case TConvertKind::ManyToOne:
      args.SetType = SetTypeNTo1;
      return CreateUIObject("NItemSourceSetController", args);
    case TConvertKind::ManyToMany:
      args.SetType = SetTypeNToN;
      return CreateUIObject("NItemSourceSetController", args);
    case TConvertKind::Invalid:
      break;
  }
  KindError("NewSourceSetController", typeOptions);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestSetController(
    const TConvertTypeOptions& typeOptions) {
  switch (typeOptions.Kind()) {
    case TConvertKind::OneToOne:
    case TConvertKind::ManyToOne:
      // The one-item controller gets the full destination type, and the many-item controller gets
      // the item type.
      return CreateUIObject("1ItemDestSetController", ArgsFor(typeOptions.DestType, &typeOptions));
    case TConvertKind::ManyToMany:
      return CreateUIObject("NItemDestSetController",
                            ArgsFor(ItemTypeOf(typeOptions.DestType), &typeOptions));
    case TConvertKind::Invalid:
      break;
  }
  KindError("NewDestSetController", typeOptions);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewExecuteUIPackage(
    const TConvertTypeOptions& typeOptions) {
  switch (typeOptions.Kind()) {
    case TConvertKind::OneToOne:
      // Only one-to-one uses the single-item execute package; both multi-item kinds share the
      // N-item one.
      return CreateUIObject("ConvertExecuteUIPackage", ArgsFor("", &typeOptions));
    case TConvertKind::ManyToOne:
    case TConvertKind::ManyToMany:
      return CreateUIObject("NItemConvertExecuteUIPackage", ArgsFor("", &typeOptions));
    case TConvertKind::Invalid:
      break;
  }
  KindError("NewExecuteUIPackage", typeOptions);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewExcuteController(
    const TConvertTypeOptions& typeOptions) {
  switch (typeOptions.Kind()) {
    case TConvertKind::OneToOne:
      return CreateUIObject("ConvertSessionExecuteController", ArgsFor("", &typeOptions));
    case TConvertKind::ManyToOne:
    case TConvertKind::ManyToMany:
      return CreateUIObject("NItemConvertSessionExecuteController", ArgsFor("", &typeOptions));
    case TConvertKind::Invalid:
      break;
  }
  KindError("NewExcuteController", typeOptions);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewItemMapUIPackage(
    const TConvertTypeOptions& typeOptions) {
  switch (typeOptions.Kind()) {
    case TConvertKind::OneToOne:
    case TConvertKind::ManyToOne:
      return CreateUIObject("NullItemMapUIPackage", ArgsFor("", &typeOptions));
    case TConvertKind::ManyToMany:
      return CreateUIObject("ItemMapUIPackage", ArgsFor("", &typeOptions));
    case TConvertKind::Invalid:
      break;
  }
  KindError("NewItemMapUIPackage", typeOptions);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewItemMapController(
    const TConvertTypeOptions& typeOptions) {
  switch (typeOptions.Kind()) {
    case TConvertKind::OneToOne:
    case TConvertKind::ManyToOne:
      // One-to-one and many-to-one have no item map, so they get the null controller.
      return CreateUIObject("NullItemMapController", ArgsFor("", &typeOptions));
    case TConvertKind::ManyToMany:
      return CreateUIObject("NToNItemMapController", ArgsFor("", &typeOptions));
    case TConvertKind::Invalid:
      break;
  }
  return nullptr;
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewPreviewUIPackage(
    const TConvertTypeOptions& typeOptions) {
  // Only a "Table" destination has a preview package, and other types get null. The controller
  // below gives other types the null preview controller instead.
  if (typeOptions.DestType != "Table") return nullptr;
  return CreateUIObject("GridPreviewUIPackage", ArgsFor(typeOptions.DestType, &typeOptions));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewPreviewController(
    const TConvertTypeOptions& typeOptions) {
  const char* name =
      typeOptions.DestType == "Table" ? "GridPreviewController" : "NullPreviewController";
  return CreateUIObject(name, ArgsFor(typeOptions.DestType, &typeOptions));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewFieldMapUIPackage(
    const TConvertTypeOptions& typeOptions) {
  // The two set destinations get no field-map package.
  if (typeOptions.DestType == "MongoCollectionSet" || typeOptions.DestType == "TableSet")
    return nullptr;
  return CreateUIObject("FieldMapUIPackage", ArgsFor(typeOptions.DestType, &typeOptions));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewFieldMapController(
    const TConvertTypeOptions& typeOptions) {
  // In a many-to-many conversion only the two set destinations are accepted, and they get the null
  // field-map controller. Any other destination raises KindError.
  if (typeOptions.IsManyToMany()) {
    if (typeOptions.DestType == "MongoCollectionSet" || typeOptions.DestType == "TableSet")
      return CreateUIObject("NullFieldMapController", ArgsFor(typeOptions.DestType, &typeOptions));
    KindError("NewFieldMapController", typeOptions);
  }
  return CreateUIObject("FieldMapController", ArgsFor(typeOptions.DestType, &typeOptions));
}

// Dialogs.

std::string TConvertSessionObjectFactory::ProductDialogClass(
    const std::string& /*itemType*/, const std::string& /*dialogType*/) const {
  return "";
}

std::string TConvertSessionObjectFactory::DialogClassName(const std::string& itemType,
                                                          const std::string& dialogType) const {
  // ProductDialogClass is asked first; in this class it returns empty, so the forms_ table
  // decides.
  std::string className = ProductDialogClass(itemType, dialogType);
  if (className.empty()) {
    const auto found = forms_.find({itemType, dialogType});
    if (found != forms_.end()) className = found->second;
  }
  // For example, an unknown pair gives "Error ItemType/DlgType: Table/<dialog type>".
  if (className.empty()) throw Exception("Error ItemType/DlgType: " + itemType + "/" + dialogType);
  return className;
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::CreateDialog(const std::string& itemType,
                                                                    const std::string& dialogType) {
  return CreateUIObject(DialogClassName(itemType, dialogType), ArgsFor(itemType));
}

// User-interface classes.

void TConvertSessionObjectFactory::RegisterUIClass(const std::string& className,
                                                   TUIClassCreator creator) {
  std::lock_guard lock(UIClassMutex());
  UIClasses()[className] = std::move(creator);
}

void TConvertSessionObjectFactory::UnregisterUIClass(const std::string& className) {
  std::lock_guard lock(UIClassMutex());
  UIClasses().erase(className);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::CreateUIObject(const std::string& className,
                                                                      const TUIClassArgs& args) {
  // The creator is copied under the lock and called after the lock is released, so a creator may
  // itself create or register classes without blocking on the non-recursive mutex.
  TUIClassCreator creator;
  {
    std::lock_guard lock(UIClassMutex());
    const auto found = UIClasses().find(className);
    if (found != UIClasses().end()) creator = found->second;
  }
  if (creator) return creator(args);
  // Names without a registered creator fall back to run-time type lookup, and args are not passed
  // on in that case.
  return TRttiUtil::CreateObject(TRttiUtil::QualifiedName(className));
}

// The process-wide factory.

TConvertSessionObjectFactory& GlobalSessionObjectFactory() {
  // Raises until SetGlobalSessionObjectFactory has set a factory.
  if (!GlobalFactory()) throw Exception("TConvertSessionObjectFactory not create.");
  return *GlobalFactory();
}

bool HasGlobalSessionObjectFactory() {
  return GlobalFactory() != nullptr;
}

void SetGlobalSessionObjectFactory(TConvertSessionObjectFactory* factory) {
  // Takes no ownership, and passing null clears the registration.
  GlobalFactory() = factory;
}

}  // namespace vod

#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/base/Object.h"
#include "session/ConvertTypeOptions.h"
#include "session/SessionFileSetting.h"

namespace vod {

class TConvertItemBase;
class TConvertSession;
class TConvertSessionExecutor;
class TLogConvertOutputer;
class TSourceOptions;
class TSourceSetChoiceOptions;
class TSourceSetOptions;
class TDestOptions;
class TDestSetContainOptions;
class TDestSetOptions;
class TItemMapOptions;
class TItemMapSourceColumnOptions;
class TItemMapDestColumnOptions;

// Roles of the source and destination role tables.
namespace roles {
inline constexpr const char* SourceUIPackage = "SourceUIPackage";
inline constexpr const char* SourceOptions = "SourceOptions";
inline constexpr const char* SourceController = "SourceController";
inline constexpr const char* SourceSetChoiceUIPackage = "SourceSetChoiceUIPackage";
inline constexpr const char* SourceSetChoiceOptions = "SourceSetChoiceOptions";
inline constexpr const char* SourceSetChoiceController = "SourceSetChoiceController";
inline constexpr const char* DestUIPackage = "DestUIPackage";
inline constexpr const char* DestOptions = "DestOptions";
inline constexpr const char* DestController = "DestController";
inline constexpr const char* DestSetContainUIPackage = "DestSetContainUIPackage";
inline constexpr const char* DestSetContainOptions = "DestSetContainOptions";
inline constexpr const char* DestSetContainController = "DestSetContainController";
inline constexpr const char* FileExportUIPackage = "FileExportUIPackage";
inline constexpr const char* FileExportOptions = "FileExportOptions";
inline constexpr const char* FileExportController = "FileExportController";
}  // namespace roles

// What a user-interface class (page package, controller, view configuration, dialog) is built
// for. The user-interface layer registers a creator per class name; the factory fills the fields
// that apply to the object asked for.
struct TUIClassArgs {
  std::string TypeName;  // the source or destination type (item type for set packages)
  std::string SetType;   // SetTypeNTo1 / SetTypeNToN for many-item source packages
  const TConvertTypeOptions* TypeOptions = nullptr;
  TConvertSession* Session = nullptr;
  TObject* Package = nullptr;
};
using TUIClassCreator = std::function<std::unique_ptr<TObject>(const TUIClassArgs&)>;

// Root of the session object factories. The executor and the outputer belong to the engine, which
// sits above the session library: the product's factory makes them (session/product).
class TSessionObjectFactory : public TObject {
 public:
  // The extension (with its dot) equals one of the registered extensions (case-sensitive).
  virtual bool IsSessionFile(const std::string& fileName) const = 0;
  // A session of the file's kind, loaded from the file.
  virtual std::unique_ptr<TConvertSession> CreateSession(const std::string& fileName) = 0;
  // An executor for the sessions of this factory.
  virtual std::unique_ptr<TConvertSessionExecutor> CreateExecutor() = 0;
  // An outputer that writes the run's lines to logFile.
  virtual std::unique_ptr<TLogConvertOutputer> CreateOutputer(const std::string& fileName,
                                                              const std::string& logFile) = 0;
};

// The registration tables and the choosing rules by kind. Model classes are created through the
// class registry by their qualified names ("U" + name + ".T" + name); user-interface classes
// through the creators registered with RegisterUIClass, else through the class registry (which
// fails with "Can not find class type: " + qualified name while no such class is known).
class TConvertSessionObjectFactory : public TSessionObjectFactory {
 public:
  using TTypeClassList = std::vector<std::pair<std::string, std::string>>;  // type, class name

  ~TConvertSessionObjectFactory() override;

  bool IsSessionFile(const std::string& fileName) const override;
  // Checks the file (CheckSessionFile), builds the session of its kind and loads it.
  std::unique_ptr<TConvertSession> CreateSession(const std::string& fileName) override;
  // Raises Exception naming what is wrong when the file cannot be the session typeOptions says:
  // empty, UTF-16 text, not text at all, an unknown ConvertType, or no section of its kind
  // ("Convert").
  void CheckSessionFile(const std::string& fileName, const TConvertTypeOptions& typeOptions) const;

  // The convert item a new session owns; the engine's item in the product's factory.
  virtual std::unique_ptr<TConvertItemBase> NewConvertItem() = 0;

  // The dialog form for one page kind: the product's form, else the framework's (the forms
  // table), else "Error ItemType/DlgType: " + itemType + "/" + dialogType.
  std::unique_ptr<TObject> CreateDialog(const std::string& itemType, const std::string& dialogType);
  // The class name CreateDialog uses (without "T"), or the error above.
  std::string DialogClassName(const std::string& itemType, const std::string& dialogType) const;

  virtual std::unique_ptr<TItemMapSourceColumnOptions> NewItemMapSourceColumnOptions(
      const std::string& sourceType) = 0;
  virtual std::unique_ptr<TItemMapDestColumnOptions> NewItemMapDestColumnOptions(
      const std::string& destType) = 0;
  virtual std::unique_ptr<TObject> NewItemMapSourceColumnController() = 0;
  virtual std::unique_ptr<TObject> NewItemMapDestColumnController() = 0;
  virtual std::unique_ptr<TObject> NewItemMapFieldsConfigColumnController() = 0;
  // Many-to-many kinds: TNullFieldMapController when DestType is "MongoCollectionSet" or
  // "TableSet", else an error; the product answers the other kinds.
  virtual std::unique_ptr<TObject> NewFieldMapController(const TConvertTypeOptions& typeOptions);
  // Whether field-map pages show the null-marker column.
  virtual bool SupportsNullIf() const { return true; }

  // Role tables.
  void RegisterSourceClass(const std::string& type, const std::string& role,
                           const std::string& className);
  void RegisterDestClass(const std::string& type, const std::string& role,
                         const std::string& className);
  std::string GetSourceTypeClass(const std::string& type, const std::string& role) const;
  std::string GetDestTypeClass(const std::string& type, const std::string& role) const;
  void RegisterExtension(const std::string& ext, const std::string& convertType);
  void RegisterFileSetting(const std::string& convertType, const TSessionFileSetting& setting);
  void RegisterForm(const std::string& itemType, const std::string& dialogType,
                    const std::string& className);

  // The setting registered for convertType, or an empty record.
  TSessionFileSetting GetFileSetting(const std::string& convertType) const;
  // The ConvertType of an extension with its dot (case-insensitive), or empty.
  std::string ConvertTypeOfExtension(const std::string& ext) const;
  static bool IsFileType(const std::string& type);
  static std::string ItemsWord(const std::string& setType) { return vod::ItemsWord(setType); }

  // The kind of a session file: the type record of its first section marker ("[load]",
  // "[unload]", "[import]", "[export]", "[convert]") when it names both SourceType and DestType,
  // otherwise made from the extension table.
  std::unique_ptr<TConvertTypeOptions> RecognizeTypeOptions(const std::string& fileName) const;

  // An empty session of this kind with the kind's file setting applied.
  std::unique_ptr<TConvertSession> NewSession(const TConvertTypeOptions& typeOptions);

  // Options by role.
  std::unique_ptr<TSourceOptions> NewSourceOptions(const std::string& type);
  std::unique_ptr<TSourceSetChoiceOptions> NewSourceSetChoiceOptions(const std::string& type);
  std::unique_ptr<TDestOptions> NewDestOptions(const std::string& type);
  std::unique_ptr<TDestSetContainOptions> NewDestSetContainOptions(const std::string& type);

  // Models by kind.
  std::unique_ptr<TSourceSetOptions> NewSourceSetOptions(const TConvertTypeOptions& typeOptions);
  std::unique_ptr<TDestSetOptions> NewDestSetOptions(const TConvertTypeOptions& typeOptions);
  std::unique_ptr<TItemMapOptions> NewItemMapOptions(const TConvertTypeOptions& typeOptions);

  // User-interface objects by role.
  std::unique_ptr<TObject> NewSourceUIPackage(const std::string& type);
  std::unique_ptr<TObject> NewSourceController(const std::string& type);
  std::unique_ptr<TObject> NewSourceSetChoiceUIPackage(const std::string& type);
  std::unique_ptr<TObject> NewSourceSetChoiceController(const std::string& type);
  std::unique_ptr<TObject> NewDestUIPackage(const std::string& type);
  std::unique_ptr<TObject> NewDestController(const std::string& type);
  std::unique_ptr<TObject> NewDestSetContainUIPackage(const std::string& type);
  std::unique_ptr<TObject> NewDestSetContainController(const std::string& type);

  // User-interface objects by kind. A null result means "no page" (an empty page package).
  std::unique_ptr<TObject> NewConvertUIPackage(const TConvertTypeOptions& typeOptions);
  std::unique_ptr<TObject> NewViewConfiguration(TConvertSession& session, TObject& package);
  std::unique_ptr<TObject> NewSourceAreaUIPackage(const TConvertTypeOptions& typeOptions);
  std::unique_ptr<TObject> NewDestAreaUIPackage(const TConvertTypeOptions& typeOptions);
  std::unique_ptr<TObject> NewSourceSetController(const TConvertTypeOptions& typeOptions);
  std::unique_ptr<TObject> NewDestSetController(const TConvertTypeOptions& typeOptions);
  std::unique_ptr<TObject> NewExecuteUIPackage(const TConvertTypeOptions& typeOptions);
  std::unique_ptr<TObject> NewExcuteController(const TConvertTypeOptions& typeOptions);
  std::unique_ptr<TObject> NewItemMapUIPackage(const TConvertTypeOptions& typeOptions);
  // Null for an invalid kind.
  std::unique_ptr<TObject> NewItemMapController(const TConvertTypeOptions& typeOptions);
  std::unique_ptr<TObject> NewPreviewUIPackage(const TConvertTypeOptions& typeOptions);
  std::unique_ptr<TObject> NewPreviewController(const TConvertTypeOptions& typeOptions);
  std::unique_ptr<TObject> NewFieldMapUIPackage(const TConvertTypeOptions& typeOptions);

  // Creators of user-interface classes by class name without "T" (registered by the user
  // interface; replaces an earlier creator of the same name).
  static void RegisterUIClass(const std::string& className, TUIClassCreator creator);
  static void UnregisterUIClass(const std::string& className);
  // The registered creator, else the class registry's object of that name.
  static std::unique_ptr<TObject> CreateUIObject(const std::string& className,
                                                 const TUIClassArgs& args);

  const std::map<std::string, std::string>& Extensions() const { return extensions_; }
  const std::vector<std::pair<std::string, TSessionFileSetting>>& FileSettings() const {
    return fileSettings_;
  }
  const std::map<std::string, TTypeClassList>& SourceRoles() const { return sourceRoles_; }
  const std::map<std::string, TTypeClassList>& DestRoles() const { return destRoles_; }

 protected:
  TConvertSessionObjectFactory();
  // Fills the tables: RegisterExtensions, RegisterFileSettings, RegisterForms,
  // RegisterTypeClasses, in this order. Called by the constructor of the product class.
  void Initialize();
  virtual void RegisterExtensions() = 0;
  virtual void RegisterFileSettings() = 0;
  virtual void RegisterForms() = 0;
  virtual void RegisterTypeClasses() = 0;
  // The product's dialog class for a page kind, or empty.
  virtual std::string ProductDialogClass(const std::string& itemType,
                                         const std::string& dialogType) const;

 private:
  std::unique_ptr<TObject> NewSourceRoleObject(const std::string& type, const std::string& role);
  std::unique_ptr<TObject> NewDestRoleObject(const std::string& type, const std::string& role);

  std::map<std::string, std::string> extensions_;  // ext with dot -> ConvertType
  std::vector<std::pair<std::string, TSessionFileSetting>> fileSettings_;
  std::map<std::pair<std::string, std::string>, std::string> forms_;  // (item, dialog) -> class
  std::map<std::string, TTypeClassList> sourceRoles_;
  std::map<std::string, TTypeClassList> destRoles_;
};

// The one session object factory of the process, set by the application object.
TConvertSessionObjectFactory& GlobalSessionObjectFactory();
bool HasGlobalSessionObjectFactory();
void SetGlobalSessionObjectFactory(TConvertSessionObjectFactory* factory);

}  // namespace vod

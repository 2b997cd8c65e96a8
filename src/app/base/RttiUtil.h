#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "app/base/Exception.h"
#include "app/base/Object.h"

namespace vod {

// Makes classes creatable by their qualified name "U<Name>.T<Name>". Registration happens during
// start-up (see RegisterAllClasses in each library); afterwards the registry is only read.
class TRttiUtil {
 public:
  using Factory = std::function<std::unique_ptr<TObject>()>;
  using ComponentFactory = std::function<std::unique_ptr<TObject>(TObject* owner)>;

  // "TableSourceOptions" -> "UTableSourceOptions.TTableSourceOptions".
  static std::string QualifiedName(const std::string& shortName);

  static void RegisterType(const std::string& qualifiedName, Factory factory);
  static void RegisterComponentType(const std::string& qualifiedName, ComponentFactory factory);
  static bool IsRegistered(const std::string& qualifiedName);

  // Registers T under "U<shortName>.T<shortName>" with its parameterless constructor.
  template <class T>
  static void Register(const std::string& shortName) {
    RegisterType(QualifiedName(shortName), [] { return std::unique_ptr<TObject>(new T()); });
  }

  // Fails with "Can not find class type: <name>" (also logged on Global at error level).
  static std::unique_ptr<TObject> CreateObject(const std::string& qualifiedName);
  static std::unique_ptr<TObject> CreateComponent(const std::string& qualifiedName, TObject* owner);

  // CreateObject, then a check that the object is a Base; fails with
  // "Cast Error: TObject to <Base>, Real type: <created class>".
  template <class Base>
  static std::unique_ptr<Base> CreateAs(const std::string& qualifiedName) {
    static_assert(std::is_base_of_v<TObject, Base>);
    std::unique_ptr<TObject> object = CreateObject(qualifiedName);
    if (auto* cast = dynamic_cast<Base*>(object.get())) {
      object.release();
      return std::unique_ptr<Base>(cast);
    }
    throw Exception(CastErrorText(TypeDisplayName(typeid(Base)), object->ClassName()));
  }

  static std::string CastErrorText(const std::string& wanted, const std::string& real);
};

}  // namespace vod

#pragma once

#include <string>
#include <typeinfo>

namespace vod {

// Root of the classes that the class registry can create by name.
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject() = default;

  // The class name without namespaces, e.g. "TTableSourceOptions".
  std::string ClassName() const;
};

// Readable name of a type without namespaces ("vod::TFoo" gives "TFoo").
std::string TypeDisplayName(const std::type_info& type);

}  // namespace vod

/*
 * Turns C++ type information into a readable class name without namespaces, for example for
 * TObject::ClassName on an object's dynamic type.
 */
#include "app/base/Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace vod {

std::string TypeDisplayName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  // Falls back to the raw mangled name when demangling fails.
  std::string name = (status == 0 && demangled) ? demangled.get() : type.name();
  // Drop namespaces (but keep template arguments intact).
  std::size_t cut = 0;
  int depth = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '<') ++depth;
    if (name[i] == '>') --depth;
    // Depth tracking ignores "::" inside template arguments, so "vod::TList<vod::TFoo>" gives
    // "TList<vod::TFoo>".
    if (depth == 0 && name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') cut = i + 2;
  }
  return name.substr(cut);
}

std::string TObject::ClassName() const {
  return TypeDisplayName(typeid(*this));
}

}  // namespace vod

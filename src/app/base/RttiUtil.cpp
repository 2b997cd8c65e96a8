/*
 * Keeps a process-wide map from qualified class name to factories and builds objects from it. Each
 * name holds a plain factory, a component factory taking an owner, or both. The two register calls
 * fill separate fields of the same entry, so registering one kind leaves the other in place, and a
 * repeated registration replaces only its own kind. Creation looks the name up under the mutex and
 * then calls the factory outside it.
 */
#include "app/base/RttiUtil.h"

#include <map>
#include <mutex>

#include "app/base/Log.h"

namespace vod {
namespace {

struct Entry {
  TRttiUtil::Factory factory;
  TRttiUtil::ComponentFactory componentFactory;
};

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::string, Entry>& Classes() {
  static std::map<std::string, Entry> classes;
  return classes;
}

// Returns a reference into the map, which stays valid after the lock is released because std::map
// nodes do not move when others are added. An unknown name is logged and then raised.
const Entry& Find(const std::string& qualifiedName) {
  {
    std::lock_guard lock(RegistryMutex());
    auto it = Classes().find(qualifiedName);
    if (it != Classes().end()) return it->second;
  }
  std::string message = "Can not find class type: " + qualifiedName;
  GlobalLogger().Error(message);
  throw Exception(message);
}

}  // namespace

std::string TRttiUtil::QualifiedName(const std::string& shortName) {
  return "U" + shortName + ".T" + shortName;
}

void TRttiUtil::RegisterType(const std::string& qualifiedName, Factory factory) {
  std::lock_guard lock(RegistryMutex());
  Classes()[qualifiedName].factory = std::move(factory);
}

void TRttiUtil::RegisterComponentType(const std::string& qualifiedName, ComponentFactory factory) {
  std::lock_guard lock(RegistryMutex());
  Classes()[qualifiedName].componentFactory = std::move(factory);
}

bool TRttiUtil::IsRegistered(const std::string& qualifiedName) {
  std::lock_guard lock(RegistryMutex());
  return Classes().count(qualifiedName) != 0;
}

std::unique_ptr<TObject> TRttiUtil::CreateObject(const std::string& qualifiedName) {
  const Entry& entry = Find(qualifiedName);
  // The parameterless factory wins here; a type registered only as a component is built with no
  // owner.
  if (entry.factory) return entry.factory();
  if (entry.componentFactory) return entry.componentFactory(nullptr);
  // Reached only for an entry whose two factories are both empty; unlike the failure in Find, this
  // one is not logged.
  throw Exception("Can not find class type: " + qualifiedName);
}

std::unique_ptr<TObject> TRttiUtil::CreateComponent(const std::string& qualifiedName,
                                                    TObject* owner) {
  const Entry& entry = Find(qualifiedName);
  // Prefers the owner-taking factory; a type registered only with Register falls back to its
  // parameterless factory, and the owner is then not passed on.
  if (entry.componentFactory) return entry.componentFactory(owner);
  if (entry.factory) return entry.factory();
  throw Exception("Can not find class type: " + qualifiedName);
}

std::string TRttiUtil::CastErrorText(const std::string& wanted, const std::string& real) {
  return "Cast Error: TObject to " + wanted + ", Real type: " + real;
}

}  // namespace vod

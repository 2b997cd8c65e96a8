/*
 * Holds the two application-wide factory pointers as plain globals without locking. The setters
 * replace them, the getters may return null, and the Require variants throw instead of returning
 * null.
 */
#include "mongo/MongoGlobals.h"

#include "app/base/Exception.h"

namespace vod {
namespace {
// Null until the application publishes a factory; the pointees are never owned here.
TMongoObjectFactory* gObjectFactory = nullptr;
TMongoConvertObjectFactory* gConvertObjectFactory = nullptr;
}  // namespace

TMongoObjectFactory* GetMongoObjectFactory() {
  return gObjectFactory;
}
void SetMongoObjectFactory(TMongoObjectFactory* factory) {
  gObjectFactory = factory;
}
TMongoConvertObjectFactory* GetMongoConvertObjectFactory() {
  return gConvertObjectFactory;
}
void SetMongoConvertObjectFactory(TMongoConvertObjectFactory* factory) {
  gConvertObjectFactory = factory;
}

TMongoObjectFactory& RequireMongoObjectFactory() {
  if (!gObjectFactory) throw Exception("The MongoDB target is not set up (no object factory).");
  return *gObjectFactory;
}

TMongoConvertObjectFactory& RequireMongoConvertObjectFactory() {
  if (!gConvertObjectFactory)
    throw Exception("The MongoDB target is not set up (no convert object factory).");
  return *gConvertObjectFactory;
}

}  // namespace vod

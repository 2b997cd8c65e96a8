/*
 * Registers the MongoDB client's creatable classes with the RTTI registry by their short names.
 */
#include "mongo/MongoRegistration.h"

#include "app/base/RttiUtil.h"
#include "mongo/MongoCollectionDestOptions.h"
#include "mongo/MongoCollectionItemMapDestColumnOptions.h"
#include "mongo/MongoCollectionsContainOptions.h"
#include "mongo/MongoConnection.h"
#include "mongo/MongoConvertObjectFactory.h"
#include "mongo/MongoLogon.h"
#include "mongo/MongoLogonOption.h"
#include "mongo/MongoObjectFactory.h"
#include "mongo/MongoWriter.h"

namespace vod {
namespace {

// Calls Register only when the qualified form of the short name is not yet known. Any class
// already registered is left as it is, so RegisterMongoClasses can be called repeatedly.
template <class T>
void RegisterOnce(const char* shortName) {
  if (!TRttiUtil::IsRegistered(TRttiUtil::QualifiedName(shortName)))
    TRttiUtil::Register<T>(shortName);
}

}  // namespace

// Each call is independent, so adding a class means adding one more line with its short name.
void RegisterMongoClasses() {
  RegisterOnce<TMongoLogonOption>("MongoLogonOption");
  RegisterOnce<TMongoConnection>("MongoConnection");
  RegisterOnce<TMongoLogon>("MongoLogon");
  RegisterOnce<TMongoObjectFactory>("MongoObjectFactory");
  RegisterOnce<TMongoConvertObjectFactory>("MongoConvertObjectFactory");
  RegisterOnce<TMongoWriter>("MongoWriter");
  RegisterOnce<TMongoCollectionDestOptions>("MongoCollectionDestOptions");
  RegisterOnce<TMongoCollectionsContainOptions>("MongoCollectionsContainOptions");
  RegisterOnce<TMongoCollectionItemMapDestColumnOptions>("MongoCollectionItemMapDestColumnOptions");
}

}  // namespace vod

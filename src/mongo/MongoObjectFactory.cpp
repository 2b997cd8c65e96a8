/*
 * Creates the logon first and then a dictionary bound to the logon's connection, which relies on
 * the declaration order of Logon before Dictionary.
 */
#include "mongo/MongoObjectFactory.h"

namespace vod {

TMongoObjectFactory::TMongoObjectFactory()
    : Logon(std::make_unique<TMongoLogon>()),
      Dictionary(std::make_unique<TMongoDictionary>(Logon->Connection.get())) {}

TMongoObjectFactory::~TMongoObjectFactory() = default;

}  // namespace vod

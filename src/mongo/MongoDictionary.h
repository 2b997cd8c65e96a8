#pragma once

#include <string>

#include "app/base/Object.h"
#include "app/base/TextUtils.h"

namespace vod {

class TMongoConnection;

// The catalogue of the target: databases, collections and the field names of a collection.
class TMongoDictionary : public TObject {
 public:
  explicit TMongoDictionary(TMongoConnection* connection = nullptr) : Connection(connection) {}

  TMongoConnection* Connection;  // not owned

  // "listDatabases" (always run on "admin", the only database that answers it).
  TStringList GetDatabaseNames();
  std::string GetDatabaseName() const;
  // "listCollections", following the cursor over every batch.
  TStringList GetCollectionNames();
  // Top-level field names of one document of the collection; read errors are logged (debug)
  // and give the names gathered so far.
  TStringList GetFieldNames(const std::string& collection);
};

}  // namespace vod

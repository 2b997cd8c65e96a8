#pragma once

#include <memory>

#include "app/base/Object.h"
#include "mongo/MongoDictionary.h"
#include "mongo/MongoLogon.h"

namespace vod {

// The target side's objects for the whole run: the logon (with the one connection) and the
// catalogue bound to that connection.
class TMongoObjectFactory : public TObject {
 public:
  TMongoObjectFactory();
  ~TMongoObjectFactory() override;

  TMongoConnection& GetConnection() { return Logon->GetConnection(); }
  TMongoDictionary& GetDictionary() { return *Dictionary; }
  TMongoLogon& GetLogon() { return *Logon; }

  std::unique_ptr<TMongoLogon> Logon;
  std::unique_ptr<TMongoDictionary> Dictionary;
};

}  // namespace vod

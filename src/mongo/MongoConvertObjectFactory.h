#pragma once

#include <memory>

#include "app/base/Object.h"
#include "engine/contract/DataWriter.h"

namespace vod {

class TMongoConnection;

// Creates the document writers of conversions, bound to the target connection that the
// application hands over.
class TMongoConvertObjectFactory : public TObject {
 public:
  // The writer's registered name.
  static constexpr const char* WriterClassName = "UMongoWriter.TMongoWriter";

  void SetConnection(TMongoConnection* connection) { connection_ = connection; }
  TMongoConnection* GetConnection() const { return connection_; }
  // A new writer (created by its registered name) bound to the connection; the caller owns it.
  std::unique_ptr<TDataWriter> CreateWriter() const;

 private:
  TMongoConnection* connection_ = nullptr;  // not owned
};

}  // namespace vod

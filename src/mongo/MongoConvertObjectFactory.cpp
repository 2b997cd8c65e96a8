/*
 * Creates writers by their registered class name and hands the stored connection, which may be
 * null, to any writer that accepts a connection.
 */
#include "mongo/MongoConvertObjectFactory.h"

#include "app/base/RttiUtil.h"
#include "engine/contract/DataWriter.h"
#include "mongo/MongoConnection.h"

namespace vod {

std::unique_ptr<TDataWriter> TMongoConvertObjectFactory::CreateWriter() const {
  std::unique_ptr<TDataWriter> writer = TRttiUtil::CreateAs<TDataWriter>(WriterClassName);
  if (auto* user = dynamic_cast<IMongoConnectionUser*>(writer.get()))
    user->SetConnection(connection_);
  return writer;
}

}  // namespace vod

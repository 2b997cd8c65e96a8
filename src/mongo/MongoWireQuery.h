#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mongo/BSONDocument.h"
#include "mongo/MongoWire.h"

namespace vod {

// A cursor over the results of a query.
class TMongoWireQuery {
 public:
  explicit TMongoWireQuery(TMongoWire& wire);
  ~TMongoWireQuery();
  TMongoWireQuery(const TMongoWireQuery&) = delete;
  TMongoWireQuery& operator=(const TMongoWireQuery&) = delete;

  // Starts a query; a cursor still open is closed first. flags are the legacy query flags
  // (TQueryFlag; on OP_MSG servers they become the options of "find").
  void Query(std::string_view collection, IBSONDocument* query, std::int32_t flags = 0,
             IBSONDocument* fieldSelector = nullptr);
  // Loads the next result into document (which is cleared first); false when the results are
  // exhausted.
  bool Next(IBSONDocument* document);
  // Kills the server cursor if one is open. A cursor whose wire is gone only forgets its cursor.
  void Close();
  // Whether the wire of the cursor still exists.
  bool WireAlive() const { return reply_.Attached(); }

  // Batch size (0: the server's default; 1: one document, then the cursor closes; negative: at
  // most that many documents in one batch).
  std::int32_t NumberToReturn = 0;
  std::int32_t NumberToSkip = 0;
  std::int64_t CursorID() const { return cursorID_; }

 private:
  void ReadLegacyReply(std::int32_t requestID);
  void ReadCommandReply(std::int32_t requestID, const char* batchName);
  void SendGetMore();
  // Starts an OP_MSG command in the reply buffer.
  void BeginCommand(IBSONDocument& command);

  TMongoWire& wire_;
  TReplyBuffer reply_;
  std::int32_t batchIndex_ = 0;
  std::int32_t batchCount_ = 0;
  std::string collection_;
  std::int64_t cursorID_ = 0;
  // Legacy replies: the next document and the end of the reply.
  std::size_t batchPos_ = 0;
  std::size_t batchEnd_ = 0;
  // OP_MSG replies: the elements of the batch array.
  std::optional<TBSONIterator> batch_;
};

}  // namespace vod

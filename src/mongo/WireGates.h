#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "mongo/MongoWire.h"

namespace vod {

// Narrow doors into the private side of TMongoWire, one per class that needs it: each opens only
// the operations its class uses, and only to that class (its constructor is private and the class
// is its friend). The wire itself keeps sending, reading and the locks to itself otherwise.

// For cursors: a request in the cursor's own reply buffer (the buffer holds the message and then
// receives the answer), a message without answer (legacy kill cursors), the reply lock.
class TMongoWireQueryGate {
  friend class TMongoWireQuery;

  explicit TMongoWireQueryGate(TMongoWire& wire) : wire_(wire) {}

  std::int32_t Send(TReplyBuffer& buffer) { return wire_.SendMessage(buffer.Bytes(), &buffer); }
  void SendWithoutReply(std::string& message) { wire_.SendMessage(message, nullptr); }
  void Read(std::int32_t requestID) { wire_.ReadMsg(requestID); }
  std::recursive_mutex& ReplyLock() { return wire_.replyLock_; }

  TMongoWire& wire_;
};

// For insert batches: the first length bytes of a message with its answer into reply, the request
// lock.
class TMongoInsertGate {
  friend class TMongoInsertBuffer;

  explicit TMongoInsertGate(TMongoWire& wire) : wire_(wire) {}

  std::int32_t Send(std::string& message, TReplyBuffer& reply,
                    std::size_t length = std::string::npos) {
    return wire_.SendMessage(message, &reply, length);
  }
  void Read(std::int32_t requestID) { wire_.ReadMsg(requestID); }
  std::mutex& RequestLock() { return wire_.requestLock_; }

  TMongoWire& wire_;
};

}  // namespace vod

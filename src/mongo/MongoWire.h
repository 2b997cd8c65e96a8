#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/TextUtils.h"
#include "mongo/BSONDocument.h"
#include "mongo/MongoErrors.h"
#include "mongo/TcpSocket.h"

namespace vod {

class TMongoInsertBuffer;
class TMongoInsertGate;
class TMongoWire;
class TMongoWireQueryGate;

// Opcodes of the wire protocol.
constexpr std::int32_t kOpReply = 1;
constexpr std::int32_t kOpQuery = 2004;
constexpr std::int32_t kOpGetMore = 2005;
constexpr std::int32_t kOpKillCursors = 2007;
constexpr std::int32_t kOpCompressed = 2012;
constexpr std::int32_t kOpMsg = 2013;

// The oldest wire version that takes every command as OP_MSG.
constexpr int kOpMsgWireVersion = 6;

// Flags of a legacy OP_QUERY (the ones a query may carry over to the "find" command).
enum TQueryFlag : std::int32_t {
  qfTailableCursor = 2,
  qfNoCursorTimeout = 16,
  qfAwaitData = 32,
  qfPartial = 128,
};

// Flags of a legacy OP_REPLY.
enum TReplyFlag : std::int32_t {
  rfCursorNotFound = 1,
  rfQueryFailure = 2,
};

// Flags of an OP_MSG.
enum TMsgFlag : std::uint32_t {
  mfChecksumPresent = 1,
};

// Checks a command reply: "ok" must be 1 (else EMongoCommandError), and a write command's
// "writeErrors" and "writeConcernError" raise EMongoWriteError with the server's message and code
// (one exception carries both when both are there).
void CheckCommandReply(IBSONDocument& reply, const std::string& commandName);

// A buffer that the replies to its owner's requests are read into, registered with its wire for as
// long as both live. The wire stores the reply to a request sent with this buffer here, also when
// it arrives while another request's reply is awaited; the destructor withdraws every
// registration, so a reply that arrives after the owner went away is read and dropped instead of
// written into freed memory. A wire that goes first releases its buffers.
class TReplyBuffer {
 public:
  explicit TReplyBuffer(TMongoWire& wire);
  ~TReplyBuffer();
  TReplyBuffer(const TReplyBuffer&) = delete;
  TReplyBuffer& operator=(const TReplyBuffer&) = delete;

  std::string& Bytes() { return bytes_; }
  const std::string& Bytes() const { return bytes_; }
  // Whether the wire still exists (on the wire's thread).
  bool Attached() const { return wire_ != nullptr; }

 private:
  friend class TMongoWire;

  TMongoWire* wire_;  // null once the wire is gone
  std::string bytes_;
};

// One connection to a server for one database.
//
// Open connects and runs the handshake ("isMaster" as OP_QUERY on admin.$cmd, which every server
// version accepts). A server whose maxWireVersion is 6 or more gets every later command as OP_MSG
// and its cursors run with find/getMore/killCursors; older servers are spoken to with the legacy
// OP_QUERY, OP_GET_MORE and OP_KILL_CURSORS messages. Replies are matched to requests by their
// requestID, so replies to other outstanding requests are kept for their own reads.
//
// Sending, reading replies and the two locks are private: cursors (TMongoWireQuery) and insert
// batches (TMongoInsertBuffer) reach them through their own gates (WireGates.h).
class TMongoWire {
 public:
  explicit TMongoWire(std::string database);
  ~TMongoWire();
  TMongoWire(const TMongoWire&) = delete;
  TMongoWire& operator=(const TMongoWire&) = delete;

  void Open(const std::string& host, int port);
  // The first document of a one-document query. collection "$cmd" runs a command.
  TDocumentRef Get(std::string_view collection, IBSONDocument* query,
                   IBSONDocument* fieldSelector = nullptr);
  // Runs a command on "$cmd" of the current database and checks its reply (CheckCommandReply).
  TDocumentRef Command(IBSONDocument& command);
  // Inserts one document with the "insert" command.
  void Insert(std::string_view collection, IBSONDocument* document);
  bool Ping();

  const std::string& Database() const { return database_; }
  void SetDatabase(std::string database) { database_ = std::move(database); }
  TTcpSocket& Socket() { return socket_; }

  // Sent with every insert when set.
  TDocumentRef WriteConcern;
  // "<database>.<user>": when set before Open, the handshake asks which SASL mechanisms the server
  // offers for that user.
  std::string HandshakeUser;

  // What the handshake found.
  int MaxWireVersion() const { return maxWireVersion_; }
  bool UsesOpMsg() const { return maxWireVersion_ >= kOpMsgWireVersion; }
  int MaxBsonObjectSize() const { return maxBsonObjectSize_; }
  int MaxMessageSizeBytes() const { return maxMessageSizeBytes_; }
  int MaxWriteBatchSize() const { return maxWriteBatchSize_; }
  // Empty when the server names none (older servers, unknown users).
  const TStringList& SaslSupportedMechs() const { return saslMechs_; }

 private:
  friend class TReplyBuffer;
  friend class TMongoWireQueryGate;
  friend class TMongoInsertGate;

  // What became of the request a registration stands for.
  enum class TReplyState { Awaited, Arrived, Abandoned };
  struct TPending {
    std::int32_t RequestID = 0;  // 0: a free slot
    TReplyBuffer* Buffer = nullptr;
    TReplyState State = TReplyState::Awaited;
  };

  void Handshake();
  TDocumentRef RunOpMsgCommand(IBSONDocument& command);
  // Writes messageLength and a new requestID into the message (which starts with the 16-byte
  // header), registers reply for the answer when given, and sends the message: its first length
  // bytes when length is given (the rest of the buffer is not part of the message).
  std::int32_t SendMessage(std::string& message, TReplyBuffer* reply,
                           std::size_t length = std::string::npos);
  // Reads replies until the one for requestID has arrived in its buffer.
  void ReadMsg(std::int32_t requestID);
  void Attach(TReplyBuffer* buffer);
  // Withdraws a reply buffer that goes away and its registrations.
  void Detach(const TReplyBuffer* buffer);
  TPending* FindPending(std::int32_t requestID);
  // Reads and drops the rest of a reply whose 16-byte header has been read.
  void DiscardReply(std::size_t length);

  TTcpSocket socket_;
  std::string database_;
  std::mutex requestLock_;
  std::recursive_mutex replyLock_;
  std::vector<TPending> pending_;
  std::vector<TReplyBuffer*> buffers_;  // attached, not owned
  std::int32_t nextRequestID_ = 1;
  int maxWireVersion_ = 0;
  int maxBsonObjectSize_ = 16 * 1024 * 1024;
  int maxMessageSizeBytes_ = 48000000;
  int maxWriteBatchSize_ = 1000;
  TStringList saslMechs_;
  // Declared after the registrations: they withdraw themselves as they go.
  TReplyBuffer message_{*this};
  std::unique_ptr<TMongoInsertBuffer> insertBuffer_;
};

}  // namespace vod

#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/TextUtils.h"
#include "mongo/BSONDocument.h"
#include "mongo/BSONWriter.h"
#include "mongo/MongoErrors.h"
#include "mongo/TcpSocket.h"

namespace vod {

class TMongoInsertBuffer;

// Opcodes of the wire protocol.
constexpr std::int32_t kOpReply = 1;
constexpr std::int32_t kOpQuery = 2004;
constexpr std::int32_t kOpGetMore = 2005;
constexpr std::int32_t kOpKillCursors = 2007;
constexpr std::int32_t kOpCompressed = 2012;
constexpr std::int32_t kOpMsg = 2013;

// The oldest wire version that takes every command as OP_MSG.
constexpr int kOpMsgWireVersion = 6;

// Checks a command reply: "ok" must be 1 (else EMongoCommandError), and a write command's
// "writeErrors" and "writeConcernError" raise EMongoWriteError with the server's message and code.
void CheckCommandReply(IBSONDocument& reply, const std::string& commandName);

// One connection to a server for one database.
//
// Open connects and runs the handshake ("isMaster" as OP_QUERY on admin.$cmd, which every server
// version accepts). A server whose maxWireVersion is 6 or more gets every later command as OP_MSG
// and its cursors run with find/getMore/killCursors; older servers are spoken to with the legacy
// OP_QUERY, OP_GET_MORE and OP_KILL_CURSORS messages. Replies are matched to requests by their
// requestID, so replies to other outstanding requests are kept for their own reads.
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

  // --- used by cursors and insert batches ---
  // Writes messageLength and a new requestID into the message (which starts with the 16-byte
  // header), registers replyBuffer for the reply when given, and sends the message: its first
  // length bytes when length is given (the rest of the buffer is not part of the message).
  std::int32_t SendMessage(std::string& message, std::string* replyBuffer,
                           std::size_t length = std::string::npos);
  // Reads replies until the one for requestID has arrived in its buffer.
  void ReadMsg(std::int32_t requestID);
  // Drops the registration of a reply buffer that is about to go away.
  void ForgetBuffer(const std::string* buffer);
  std::recursive_mutex& ReplyLock() { return replyLock_; }
  std::mutex& RequestLock() { return requestLock_; }
  // Starts a message in buffer: the 16-byte header with the opcode.
  static void BeginMessage(std::string& buffer, std::int32_t opCode);
  // Appends an OP_MSG section of kind 0 holding the command with "$db" added.
  void AppendCommandBody(TBSONWriter& writer, IBSONDocument& command);
  // The body document of an OP_MSG reply, or the first document of an OP_REPLY.
  static std::string_view ReplyBody(const std::string& reply);

 private:
  void Handshake();
  TDocumentRef RunOpMsgCommand(IBSONDocument& command, std::string& buffer);

  TTcpSocket socket_;
  std::string message_;
  std::string database_;
  std::mutex requestLock_;
  std::recursive_mutex replyLock_;
  struct Pending {
    std::int32_t RequestID = 0;
    std::string* Buffer = nullptr;
  };
  std::vector<Pending> pending_;
  std::int32_t nextRequestID_ = 1;
  int maxWireVersion_ = 0;
  int maxBsonObjectSize_ = 16 * 1024 * 1024;
  int maxMessageSizeBytes_ = 48000000;
  int maxWriteBatchSize_ = 1000;
  TStringList saslMechs_;
  std::unique_ptr<TMongoInsertBuffer> insertBuffer_;
};

// A cursor over the results of a query.
class TMongoWireQuery {
 public:
  explicit TMongoWireQuery(TMongoWire& wire);
  ~TMongoWireQuery();
  TMongoWireQuery(const TMongoWireQuery&) = delete;
  TMongoWireQuery& operator=(const TMongoWireQuery&) = delete;

  // Starts a query; a cursor still open is closed first. flags are the legacy query flags
  // (tailable 2, noCursorTimeout 16, awaitData 32, partial 128 are carried over to "find").
  void Query(std::string_view collection, IBSONDocument* query, std::int32_t flags = 0,
             IBSONDocument* fieldSelector = nullptr);
  // Loads the next result into document (which is cleared first); false when the results are
  // exhausted.
  bool Next(IBSONDocument* document);
  // Kills the server cursor if one is open.
  void Close();

  // Batch size (0: the server's default; 1: one document, then the cursor closes; negative: at
  // most that many documents in one batch).
  std::int32_t NumberToReturn = 0;
  std::int32_t NumberToSkip = 0;
  std::int64_t CursorID() const { return cursorID_; }

 private:
  void ReadLegacyReply(std::int32_t requestID);
  void ReadCommandReply(std::int32_t requestID, const char* batchName);
  void SendGetMore();

  TMongoWire& wire_;
  std::string reply_;
  std::int32_t batchIndex_ = 0;
  std::int32_t batchCount_ = 0;
  std::string collection_;
  std::int64_t cursorID_ = 0;
  std::size_t batchPos_ = 0;  // next document (legacy) or next array element (OP_MSG)
  std::size_t batchEnd_ = 0;
};

// What SendFirst did with the documents it sent.
struct TInsertOutcome {
  struct TRefused {
    int Index = 0;  // position among the documents sent
    int Code = 0;
    // The server's message: "Command "insert" failed: <errmsg> (code <code>)".
    std::string Message;
  };
  int Sent = 0;
  // The documents the server refused, in order. Every other document sent was stored, except
  // the Kept ones.
  std::vector<TRefused> Refused;
  // Documents behind the refused one of an ordered insert, which the server did not try: they
  // stay in the buffer, ahead of those not sent.
  int Kept = 0;
};

// Collects documents for one insert command in a reusable message buffer, so that a writer can
// encode each document straight into the outgoing message (BeginDocument / EndDocument) or add
// documents of the document model (AddDocument). With OP_MSG the documents travel as a kind-1
// document sequence; on older servers as the "documents" array of the command.
//
//   TMongoInsertBuffer batch(wire);
//   batch.Start("people");
//   TBSONWriter& w = batch.BeginDocument();
//   w.AppendString("name", "Ann");
//   batch.EndDocument();
//   if (batch.Full()) batch.Send();
//   ...
//   batch.Send();
class TMongoInsertBuffer {
 public:
  explicit TMongoInsertBuffer(TMongoWire& wire);

  void Start(std::string_view collection, bool ordered = true);
  // Opens the next document; the caller appends its elements to the returned writer.
  TBSONWriter& BeginDocument();
  // Closes the document opened by BeginDocument. A document larger than the server's
  // maxBsonObjectSize is dropped and raises EMongoException.
  void EndDocument();
  // Drops the document opened by BeginDocument (after an encoding error).
  void DiscardDocument();
  void AddDocument(IBSONDocument& document);

  int Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  // No room for another document of the largest size, or maxWriteBatchSize reached.
  bool Full() const;
  // Sends the collected documents as one command and checks the reply (CheckCommandReply: write
  // errors raise EMongoWriteError, whose indexes count from the first document of this batch).
  // The buffer is empty afterwards, also when the command failed.
  void Send();
  // Sends the first count documents as one insert. Refused documents are reported in the
  // outcome (not raised). An unordered insert tries every document, so all of them leave the
  // buffer; an ordered one stops at the first refused document, and the documents behind it stay
  // in the buffer, in order, ahead of the ones not sent. Failures of the command as a whole (a
  // reply with "ok" other than 1, transport errors) raise and leave all documents in the buffer.
  // On servers without OP_MSG, count must be Count().
  TInsertOutcome SendFirst(int count);
  // Removes the first count documents (for example after the command carrying them failed).
  void DropFirst(int count);
  // Whether the documents go out as OP_MSG (otherwise as a legacy command, one batch at a time).
  bool UsesOpMsg() const { return opMsg_; }

 private:
  void Reset();
  void CountDocument();
  // Start offsets of the documents (on legacy servers of their array elements).
  std::size_t DocumentStart(int index) const { return docStarts_[static_cast<std::size_t>(index)]; }
  // Open frames of the command around the documents (the legacy command and its array).
  std::size_t BaseDepth() const { return opMsg_ ? 0 : 2; }

  TMongoWire& wire_;
  std::string collection_;
  bool ordered_ = true;
  bool opMsg_ = true;
  std::string buffer_;
  TBSONWriter writer_;
  std::size_t prefixSize_ = 0;
  std::size_t documentStart_ = 0;
  bool inDocument_ = false;
  int count_ = 0;
  std::vector<std::size_t> docStarts_;
  std::string reply_;
  TDocumentRef replyDocument_;
};

}  // namespace vod

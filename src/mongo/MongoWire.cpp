/*
 * Runs requests over one server connection. Open connects and handshakes, recording the server's
 * limits and wire version; Get, Command, Insert and Ping then build either an OP_MSG command or a
 * legacy OP_QUERY, depending on that version. SendMessage stamps each message with a fresh
 * requestID and, when given a reply buffer, registers it in pending_; ReadMsg then reads replies
 * off the socket and stores each in the buffer registered for its responseTo until the wanted one
 * has come. Reply buffers attach on construction and detach on destruction, and the wire's
 * destructor cuts the link from its side. requestLock_ serializes Get, while the recursive
 * replyLock_ guards pending_ and buffers_.
 */
#include "mongo/MongoWire.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "app/base/AppSettings.h"
#include "mongo/BSONWriter.h"
#include "mongo/MongoInsertBuffer.h"
#include "mongo/WireMessage.h"

namespace vod {
namespace {

// Falls back to def when TryInt64 rejects the value or it lies outside int's range; e.g.
// 3000000000 gives def.
int IntOf(const TVariant& value, int def) {
  std::int64_t v = 0;
  if (!value.TryInt64(v)) return def;
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return def;
  return static_cast<int>(v);
}

}  // namespace

void CheckCommandReply(IBSONDocument& reply, const std::string& commandName) {
  double ok = 0;
  // A missing or non-numeric "ok", or any value other than 1.0, counts as failure; e.g. ok 0, code
  // 13 and an errmsg give EMongoCommandError with "Command "<name>" failed: <errmsg>" and code 13.
  if (!reply.Item("ok").TryDouble(ok) || ok != 1.0) {
    int code = 0;
    std::string message;
    try {
      code = IntOf(reply.Item("code"), 0);
      const TVariant& errmsg = reply.Item("errmsg");
      if (errmsg.IsNull())
        message = "Unspecified error with \"" + commandName + "\"";
      else
        message = "Command \"" + commandName + "\" failed: " + errmsg.ToText();
    } catch (...) {
      // If reading code or errmsg throws, a generic message is raised instead, so the failure
      // still surfaces as a command error; code keeps whatever was read before the throw.
      throw EMongoCommandError("Command failed", code);
    }
    throw EMongoCommandError(message, code);
  }
  // The write concern: the documents were written, but the server could not confirm it.
  bool concernFailed = false;
  std::string concernMessage;
  int concernCode = 0;
  // Recorded here but raised only after writeErrors are examined, so a reply with both yields one
  // EMongoWriteError that also carries the concern message.
  if (IBSONDocument* concern = reply.Item("writeConcernError").Document()) {
    concernFailed = true;
    concernCode = IntOf(concern->Item("code"), 0);
    const std::string text = concern->Item("errmsg").IsText() ? concern->Item("errmsg").Text() : "";
    concernMessage = "Command \"" + commandName + "\" failed: write concern error: " + text +
                     " (code " + std::to_string(concernCode) + ")";
  }
  // "ok" 1 with refused documents: nothing may pass as written.
  if (const TVarArray* errors = reply.Item("writeErrors").Array();
      errors && !errors->Items.empty()) {
    std::vector<TMongoWriteError> list;
    for (const TVariant& item : errors->Items) {
      TMongoWriteError e;
      // An entry that is not a document still counts as an error, with index 0, code 0 and an
      // empty message.
      if (IBSONDocument* doc = item.Document()) {
        e.Index = IntOf(doc->Item("index"), 0);
        e.Code = IntOf(doc->Item("code"), 0);
        e.Message = doc->Item("errmsg").IsText() ? doc->Item("errmsg").Text() : "";
      }
      list.push_back(std::move(e));
    }
    std::string message = "Command \"" + commandName + "\" failed: " + list.front().Message +
                          " (code " + std::to_string(list.front().Code) + ")";
    // E.g. three write errors give the first one's message followed by " and 2 more write errors";
    // two give " and 1 more write error".
    if (list.size() > 1)
      message += " and " + std::to_string(list.size() - 1) + " more write error" +
                 (list.size() > 2 ? "s" : "");
    const int code = list.front().Code;
    throw EMongoWriteError(message, code, std::move(list), concernFailed, concernMessage);
  }
  // Only a concern error: the exception has no per-document errors, and its message and code come
  // from writeConcernError.
  if (concernFailed) throw EMongoWriteError(concernMessage, concernCode, {}, true, concernMessage);
}

// Registers at once so that the wire's destructor can null wire_ if the wire goes first.
TReplyBuffer::TReplyBuffer(TMongoWire& wire) : wire_(&wire) {
  wire.Attach(this);
}

TReplyBuffer::~TReplyBuffer() {
  // wire_ is null when the wire was destroyed first; there is then nothing to withdraw from.
  if (wire_) wire_->Detach(this);
}

// --- TMongoWire ---

TMongoWire::TMongoWire(std::string database) : database_(std::move(database)) {
  // message_ holds both outgoing requests and their replies, so one reservation serves both.
  message_.Bytes().reserve(kReceivePiece);
}

TMongoWire::~TMongoWire() {
  // Cursors and insert batches may outlive the wire: their buffers no longer reach it.
  std::lock_guard<std::recursive_mutex> lock(replyLock_);
  // Nulling each back-pointer makes the buffer's own destructor skip Detach and makes Attached
  // report false.
  for (TReplyBuffer* buffer : buffers_) buffer->wire_ = nullptr;
  buffers_.clear();
}

void TMongoWire::Open(const std::string& host, int port) {
  socket_.Disconnect();
  {
    std::lock_guard<std::recursive_mutex> lock(replyLock_);
    // Replies to requests sent on the old socket can never arrive, so their registrations are
    // dropped before reconnecting.
    pending_.clear();
  }
  // Zeroing the wire version makes the handshake's Get take the OP_QUERY path and leaves UsesOpMsg
  // false if the handshake fails.
  maxWireVersion_ = 0;
  saslMechs_.clear();
  socket_.Connect(host, port);
  socket_.SetNoDelay(true);
  Handshake();
}

void TMongoWire::Handshake() {
  TDocumentRef hello =
      BuildBSONDocument({"isMaster", 1, "client", "[", "driver", "[", "name", kProductName,
                         "version", "0.1", "]", "os", "[", "type", "Linux", "]", "]"});
  if (!HandshakeUser.empty()) hello->SetItem("saslSupportedMechs", HandshakeUser);
  // Always OP_QUERY on admin.$cmd: every server version accepts it for the handshake.
  const std::string saved = database_;
  // Get builds the namespace from database_, so it is switched to admin for this one request and
  // restored on both the success and the exception path.
  database_ = "admin";
  TDocumentRef reply;
  try {
    reply = Get("$cmd", hello.get());
  } catch (...) {
    database_ = saved;
    throw;
  }
  database_ = saved;
  CheckCommandReply(*reply, "isMaster");
  // Missing or out-of-range fields fall back to the defaults given in these calls; the checks
  // below then replace values too small to be usable.
  maxWireVersion_ = IntOf(reply->Item("maxWireVersion"), 0);
  maxBsonObjectSize_ = IntOf(reply->Item("maxBsonObjectSize"), 16 * 1024 * 1024);
  maxMessageSizeBytes_ = IntOf(reply->Item("maxMessageSizeBytes"), 48000000);
  maxWriteBatchSize_ = IntOf(reply->Item("maxWriteBatchSize"), 1000);
  if (maxBsonObjectSize_ < 1024) maxBsonObjectSize_ = 16 * 1024 * 1024;
  // E.g. a reported maxMessageSizeBytes of 1000000 with maxBsonObjectSize 16777216 becomes
  // 16793600, so a message can still hold a maximum-size document plus its framing.
  if (maxMessageSizeBytes_ < maxBsonObjectSize_) maxMessageSizeBytes_ = maxBsonObjectSize_ + 16384;
  if (maxWriteBatchSize_ < 1) maxWriteBatchSize_ = 1000;
  if (const TVarArray* mechs = reply->Item("saslSupportedMechs").Array())
    for (const TVariant& m : mechs->Items)
      if (m.IsText()) saslMechs_.push_back(m.Text());
}

std::int32_t TMongoWire::SendMessage(std::string& message, TReplyBuffer* reply,
                                     std::size_t length) {
  if (!socket_.Connected()) throw EMongoNotConnected("MongoWire: not connected");
  // A length beyond the buffer is clamped, so the default npos sends the whole string.
  if (length > message.size()) length = message.size();
  // Fewer than 16 bytes leave no room for the header fields written below.
  if (length < 16) throw EMongoException("MongoWire: message without header");
  if (length > static_cast<std::size_t>(maxMessageSizeBytes_))
    throw EMongoException("MongoWire: message of " + std::to_string(length) +
                          " bytes exceeds the server's limit of " +
                          std::to_string(maxMessageSizeBytes_) + " bytes");
  std::lock_guard<std::recursive_mutex> lock(replyLock_);
  const std::int32_t id = nextRequestID_;
  // IDs run from 1 to INT32_MAX and then wrap to 1, never reaching 0, which marks a free pending
  // slot.
  nextRequestID_ = id == std::numeric_limits<std::int32_t>::max() ? 1 : id + 1;
  TPending* entry = nullptr;
  if (reply) {
    // A free slot (RequestID 0) is reused before the table grows.
    entry = FindPending(0);
    if (!entry) {
      // Grows by four slots at a time; entry is taken only after emplace_back, so a reallocation
      // cannot leave it dangling.
      if (pending_.size() == pending_.capacity()) pending_.reserve(pending_.size() + 4);
      pending_.emplace_back();
      entry = &pending_.back();
    }
    *entry = TPending{id, reply, TReplyState::Awaited};
  }
  // The caller leaves bytes 0-3 (messageLength) and 4-7 (requestID) of the header to be filled
  // here, little-endian.
  PutInt32LE(message.data(), static_cast<std::int32_t>(length));
  PutInt32LE(message.data() + 4, id);
  // The request and its whole reply have the read time-out between them.
  socket_.StartDeadline();
  try {
    socket_.Send(message.data(), length);
  } catch (...) {
    // A failed send frees the slot again, so ReadMsg does not wait for a reply to a request that
    // was never sent.
    if (entry) *entry = TPending{};
    throw;
  }
  return id;
}

void TMongoWire::Attach(TReplyBuffer* buffer) {
  std::lock_guard<std::recursive_mutex> lock(replyLock_);
  buffers_.push_back(buffer);
}

void TMongoWire::Detach(const TReplyBuffer* buffer) {
  std::lock_guard<std::recursive_mutex> lock(replyLock_);
  buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), buffer), buffers_.end());
  for (TPending& p : pending_) {
    if (p.Buffer != buffer) continue;
    // A reply still on its way is dropped when it comes; one that came is forgotten now.
    if (p.State == TReplyState::Awaited)
      p = TPending{p.RequestID, nullptr, TReplyState::Abandoned};
    else
      p = TPending{};
  }
}

TMongoWire::TPending* TMongoWire::FindPending(std::int32_t requestID) {
  for (TPending& p : pending_)
    if (p.RequestID == requestID) return &p;
  return nullptr;
}

void TMongoWire::DiscardReply(std::size_t length) {
  char discard[4096];
  // length is the whole message size, including the 16-byte header already consumed; ReadMsg
  // checks it is at least 16 before calling. Stops early if Receive returns 0.
  std::size_t left = length - 16;
  while (left > 0) {
    const std::size_t n = socket_.Receive(discard, std::min(left, sizeof discard));
    if (n == 0) break;
    left -= n;
  }
}

void TMongoWire::ReadMsg(std::int32_t requestID) {
  std::lock_guard<std::recursive_mutex> lock(replyLock_);
  TPending* wanted = requestID != 0 ? FindPending(requestID) : nullptr;
  // Only a registered, not abandoned requestID may be read; 0 never matches because FindPending is
  // not even consulted for it.
  if (!wanted || wanted->State == TReplyState::Abandoned)
    throw EMongoException("MongoWire: ReadMsg called on not queued requestID");
  if (wanted->State == TReplyState::Arrived) {
    *wanted = TPending{};  // an earlier read already stored this reply
    return;
  }
  // A framing error leaves the stream at an unknown position, so the connection is closed and
  // every registration dropped before raising.
  const auto fail = [&](const char* message) {
    socket_.Disconnect();
    pending_.clear();
    throw EMongoException(message);
  };
  const std::size_t maxLength =
      static_cast<std::size_t>(std::max(maxMessageSizeBytes_, 48000000)) + 16 * 1024 * 1024;
  for (;;) {
    char header[16];
    std::size_t got = 0;
    while (got < sizeof header) {
      const std::size_t n = socket_.Receive(header + got, sizeof header - got);
      if (n == 0) fail("MongoWire: invalid response");
      got += n;
    }
    const std::int32_t length = GetInt32LE(header);
    // responseTo sits at bytes 8-11, after messageLength and requestID.
    const std::int32_t responseTo = GetInt32LE(header + 8);
    if (length < 16 || static_cast<std::size_t>(length) > maxLength)
      fail("MongoWire: invalid response");
    TPending* entry = responseTo != 0 ? FindPending(responseTo) : nullptr;
    if (entry && entry->State == TReplyState::Abandoned) {
      // The answer to a request whose owner went away: nobody reads it.
      DiscardReply(static_cast<std::size_t>(length));
      *entry = TPending{};
      continue;
    }
    // A reply that matches no registration, or one already stored, is skipped on the socket and
    // reported, but the connection stays open.
    if (!entry || entry->State != TReplyState::Awaited) {
      DiscardReply(static_cast<std::size_t>(length));
      throw EMongoTransferError("MongoWire: unexpected response, requestID:" +
                                std::to_string(responseTo));
    }
    std::string& buffer = entry->Buffer->Bytes();
    // The wanted reply frees its slot now; a reply for another waiting request is marked Arrived,
    // so that request's own ReadMsg returns at once.
    if (responseTo == requestID)
      *entry = TPending{};
    else
      entry->State = TReplyState::Arrived;
    // The whole message, header included, goes into the owner's buffer, so parsing uses offsets
    // from the start of the message.
    buffer.resize(static_cast<std::size_t>(length));
    std::memcpy(buffer.data(), header, sizeof header);
    std::size_t pos = sizeof header;
    while (pos < buffer.size()) {
      const std::size_t n =
          socket_.Receive(buffer.data() + pos, std::min(buffer.size() - pos, kReceivePiece));
      if (n == 0) fail("MongoWire: response aborted");
      pos += n;
    }
    // Otherwise another request's reply was stored and ours is still due, so the loop reads the
    // next one.
    if (responseTo == requestID) return;
  }
}

TDocumentRef TMongoWire::RunOpMsgCommand(IBSONDocument& command) {
  // The request is built in message_, which also receives the reply, so ReadMsg overwrites the
  // request bytes with the answer.
  std::string& buffer = message_.Bytes();
  BeginWireMessage(buffer, kOpMsg);
  TBSONWriter w(buffer);
  w.AppendRawInt32(0);  // flagBits
  AppendCommandBody(w, command, database_);
  const std::int32_t id = SendMessage(buffer, &message_);
  ReadMsg(id);
  const std::string_view body = WireReplyBody(buffer);
  if (body.empty()) throw EMongoException("MongoWire: invalid response");
  TDocumentRef reply = NewBSONDocument();
  reply->LoadFromBytes(body);
  return reply;
}

TDocumentRef TMongoWire::Get(std::string_view collection, IBSONDocument* query,
                             IBSONDocument* fieldSelector) {
  // Keeps one Get at a time on message_, the wire's single request and reply buffer.
  std::lock_guard<std::mutex> lock(requestLock_);
  if (UsesOpMsg()) {
    if (collection == "$cmd") {
      if (!query) throw EMongoException("MongoWire.Get: command required");
      return RunOpMsgCommand(*query);
    }
    // On OP_MSG servers a one-document query becomes a find with limit 1 and singleBatch, so no
    // server cursor stays open; query and selector are copied by their bytes into new documents.
    TDocumentRef find = NewCommandDocument("find", collection);
    TDocumentRef filter = NewBSONDocument();
    if (query) filter->LoadFromBytes(query->SaveToBytes());
    find->SetItem("filter", filter);
    if (fieldSelector) {
      TDocumentRef projection = NewBSONDocument();
      projection->LoadFromBytes(fieldSelector->SaveToBytes());
      find->SetItem("projection", projection);
    }
    find->SetItem("limit", 1);
    find->SetItem("singleBatch", true);
    TDocumentRef reply = RunOpMsgCommand(*find);
    double ok = 0;
    if (!reply->Item("ok").TryDouble(ok) || ok != 1.0)
      throw EMongoQueryError("MongoWire.Get: " + reply->Item("errmsg").ToText());
    IBSONDocument* cursor = reply->Item("cursor").Document();
    const TVarArray* batch = cursor ? cursor->Item("firstBatch").Array() : nullptr;
    if (!batch || batch->Items.empty() || !batch->Items.front().Document())
      throw EMongoQueryError("MongoWire.Get: no documents returned");
    // The first element of firstBatch; if that element is not a document, the no-documents error
    // above is raised instead.
    return batch->Items.front().Get<TDocumentRef>();
  }
  std::string& message = message_.Bytes();
  BeginWireMessage(message, kOpQuery);
  TBSONWriter w(message);
  // OP_QUERY body: flags 0, the full name database.collection, skip 0, return 1, then the query
  // (or an empty document) and the optional selector.
  w.AppendRawInt32(0);
  w.AppendCString(database_ + "." + std::string(collection));
  w.AppendRawInt32(0);  // numberToSkip
  w.AppendRawInt32(1);  // numberToReturn
  if (query)
    query->Save(w, false);
  else
    w.AppendRawBytes(kEmptyDocument);
  if (fieldSelector) fieldSelector->Save(w, false);
  const std::int32_t id = SendMessage(message, &message_);
  ReadMsg(id);
  // The reply's opCode at bytes 12-15 must be OP_REPLY; its responseFlags are read at offset 16
  // and numberReturned at 32.
  if (message.size() < kLegacyReplyHeader || GetInt32LE(message.data() + 12) != kOpReply)
    throw EMongoException("MongoWire: invalid response");
  const std::int32_t flags = GetInt32LE(message.data() + 16);
  const std::int32_t returned = GetInt32LE(message.data() + 32);
  if (flags & rfCursorNotFound) throw EMongoQueryError("MongoWire.Get: cursor not found");
  if (returned == 0) throw EMongoQueryError("MongoWire.Get: no documents returned");
  TDocumentRef result = NewBSONDocument();
  TBSONReader reader(message, kLegacyReplyHeader);
  result->Load(reader);
  // A failed legacy query still returns one document, holding the message under "$err", so it is
  // loaded before the flag is checked.
  if (flags & rfQueryFailure)
    throw EMongoQueryError("MongoWire.Get: " + result->Item("$err").ToText());
  return result;
}

TDocumentRef TMongoWire::Command(IBSONDocument& command) {
  // Unlike Get, an "ok" other than 1 or any write error raises; messages name the command by the
  // document's first key.
  TDocumentRef result = Get("$cmd", &command);
  CheckCommandReply(*result, command.FirstKey());
  return result;
}

void TMongoWire::Insert(std::string_view collection, IBSONDocument* document) {
  if (!document) throw EMongoException("MongoWire.Insert: Doc required");
  // The insert buffer is created on first use and kept; each call sends a batch of just this one
  // document.
  if (!insertBuffer_) insertBuffer_ = std::make_unique<TMongoInsertBuffer>(*this);
  insertBuffer_->Start(collection);
  insertBuffer_->AddDocument(*document);
  insertBuffer_->Send();
}

bool TMongoWire::Ping() {
  const std::string saved = database_;
  database_ = "admin";
  bool ok = false;
  // Any exception, including not connected or a bad reply, yields false instead of propagating;
  // since the catch swallows everything, database_ is restored after it on every path.
  try {
    TDocumentRef ping = BuildBSONDocument({"ping", 1});
    TDocumentRef reply = Get("$cmd", ping.get());
    double value = 0;
    ok = reply->Item("ok").TryDouble(value) && value == 1.0;
  } catch (...) {
    ok = false;
  }
  database_ = saved;
  return ok;
}

}  // namespace vod

#include "mongo/MongoWire.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "app/base/AppSettings.h"
#include "app/base/Log.h"

namespace vod {
namespace {

constexpr std::size_t kReceivePiece = 65536;
constexpr std::size_t kLegacyReplyHeader = 36;

// Size of an element's value of the given type at pos, checked against end.
std::size_t RawValueSize(std::string_view data, std::size_t pos, std::size_t end,
                         std::uint8_t type) {
  const auto need = [&](std::size_t n) {
    if (n > end - pos) throw EBSONException("More BSON data than declared");
    return n;
  };
  const auto int32At = [&](std::size_t at) {
    if (4 > end - at) throw EBSONException("More BSON data than declared");
    const std::int32_t v = GetInt32LE(data.data() + at);
    if (v < 0) throw EBSONException("Invalid BSON length");
    return static_cast<std::size_t>(v);
  };
  const auto cstring = [&](std::size_t at) {
    const void* nul = std::memchr(data.data() + at, 0, end - at);
    if (!nul) throw EBSONException("More BSON data than declared");
    return static_cast<std::size_t>(static_cast<const char*>(nul) - (data.data() + at)) + 1;
  };
  switch (type) {
    case 0x01:
    case 0x09:
    case 0x11:
    case 0x12:
      return need(8);
    case 0x02:
    case 0x0D:
    case 0x0E:
      return need(4 + int32At(pos));
    case 0x03:
    case 0x04:
    case 0x0F:
      return need(int32At(pos));
    case 0x05:
      return need(5 + int32At(pos));
    case 0x06:
    case 0x0A:
    case 0x7F:
    case 0xFF:
      return 0;
    case 0x07:
      return need(12);
    case 0x08:
      return need(1);
    case 0x0B: {
      const std::size_t first = cstring(pos);
      return first + cstring(pos + first);
    }
    case 0x0C:
      return need(4 + int32At(pos) + 12);
    case 0x10:
      return need(4);
    case 0x13:
      return need(16);
    default:
      throw EBSONException("Unknown BSON element type");
  }
}

struct TRawElement {
  std::uint8_t Type = 0;
  std::string_view Key;
  std::size_t ValuePos = 0;
  std::size_t ValueSize = 0;
};

// Walks the elements of an encoded document without decoding their values.
class TRawIterator {
 public:
  TRawIterator(std::string_view data, std::size_t docPos) : data_(data) {
    if (docPos > data.size() || data.size() - docPos < 5)
      throw EBSONException("Unexpected end of stream");
    const std::int32_t length = GetInt32LE(data.data() + docPos);
    if (length < 5 || static_cast<std::size_t>(length) > data.size() - docPos)
      throw EBSONException("More BSON data than declared");
    end_ = docPos + static_cast<std::size_t>(length) - 1;
    if (data[end_] != 0) throw EBSONException("Less BSON data than declared");
    pos_ = docPos + 4;
  }
  bool Next(TRawElement& e) {
    if (pos_ >= end_) return false;
    e.Type = static_cast<std::uint8_t>(data_[pos_++]);
    const void* nul = std::memchr(data_.data() + pos_, 0, end_ - pos_);
    if (!nul) throw EBSONException("More BSON data than declared");
    const auto keyLength =
        static_cast<std::size_t>(static_cast<const char*>(nul) - (data_.data() + pos_));
    e.Key = data_.substr(pos_, keyLength);
    pos_ += keyLength + 1;
    e.ValuePos = pos_;
    e.ValueSize = RawValueSize(data_, pos_, end_, e.Type);
    pos_ += e.ValueSize;
    return true;
  }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

bool FindRaw(std::string_view data, std::size_t docPos, std::string_view key, TRawElement& out) {
  TRawIterator it(data, docPos);
  TRawElement e;
  while (it.Next(e))
    if (e.Key == key) {
      out = e;
      return true;
    }
  return false;
}

bool RawIsOk(std::string_view data, std::size_t docPos) {
  TRawElement e;
  if (!FindRaw(data, docPos, "ok", e)) return false;
  switch (e.Type) {
    case 0x01: {
      const std::int64_t bits = GetInt64LE(data.data() + e.ValuePos);
      double d = 0;
      std::memcpy(&d, &bits, sizeof d);
      return d == 1.0;
    }
    case 0x08:
      return data[e.ValuePos] == 1;
    case 0x10:
      return GetInt32LE(data.data() + e.ValuePos) == 1;
    case 0x12:
      return GetInt64LE(data.data() + e.ValuePos) == 1;
    default:
      return false;
  }
}

const std::string_view kEmptyDocument("\x05\x00\x00\x00\x00", 5);

int IntOf(const TVariant& value, int def) {
  std::int64_t v = 0;
  if (!value.TryInt64(v)) return def;
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return def;
  return static_cast<int>(v);
}

}  // namespace

void CheckCommandReply(IBSONDocument& reply, const std::string& commandName) {
  double ok = 0;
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
      throw EMongoCommandError("Command failed", code);
    }
    throw EMongoCommandError(message, code);
  }
  // "ok" 1 with refused documents: nothing may pass as written.
  if (const TVarArray* errors = reply.Item("writeErrors").Array();
      errors && !errors->Items.empty()) {
    std::vector<TMongoWriteError> list;
    for (const TVariant& item : errors->Items) {
      TMongoWriteError e;
      if (IBSONDocument* doc = item.Document()) {
        e.Index = IntOf(doc->Item("index"), 0);
        e.Code = IntOf(doc->Item("code"), 0);
        e.Message = doc->Item("errmsg").IsText() ? doc->Item("errmsg").Text() : "";
      }
      list.push_back(std::move(e));
    }
    std::string message = "Command \"" + commandName + "\" failed: " + list.front().Message +
                          " (code " + std::to_string(list.front().Code) + ")";
    if (list.size() > 1)
      message += " and " + std::to_string(list.size() - 1) + " more write error" +
                 (list.size() > 2 ? "s" : "");
    const int code = list.front().Code;
    throw EMongoWriteError(message, code, std::move(list), false);
  }
  if (IBSONDocument* concern = reply.Item("writeConcernError").Document()) {
    const int code = IntOf(concern->Item("code"), 0);
    const std::string text = concern->Item("errmsg").IsText() ? concern->Item("errmsg").Text() : "";
    throw EMongoWriteError("Command \"" + commandName + "\" failed: write concern error: " + text +
                               " (code " + std::to_string(code) + ")",
                           code, {}, true);
  }
}

// --- TMongoWire ---

TMongoWire::TMongoWire(std::string database) : database_(std::move(database)) {
  message_.reserve(kReceivePiece);
}

TMongoWire::~TMongoWire() = default;

void TMongoWire::BeginMessage(std::string& buffer, std::int32_t opCode) {
  buffer.clear();
  TBSONWriter w(buffer);
  w.AppendRawInt32(0);  // messageLength
  w.AppendRawInt32(0);  // requestID
  w.AppendRawInt32(0);  // responseTo
  w.AppendRawInt32(opCode);
}

void TMongoWire::AppendCommandBody(TBSONWriter& writer, IBSONDocument& command) {
  writer.AppendRawByte(0);  // section kind 0: the body
  const std::size_t start = writer.Size();
  command.Save(writer, false);
  if (command.Find("$db")) return;
  std::string& buffer = writer.Buffer();
  buffer.pop_back();  // reopen the document before its terminator
  writer.AppendString("$db", database_);
  writer.AppendRawByte(0);
  writer.PatchInt32(start, static_cast<std::int32_t>(buffer.size() - start));
}

std::string_view TMongoWire::ReplyBody(const std::string& reply) {
  if (reply.size() < 16) return {};
  const std::int32_t opCode = GetInt32LE(reply.data() + 12);
  std::string_view data(reply);
  if (opCode == kOpMsg) {
    if (reply.size() < 21) return {};
    const auto flags = static_cast<std::uint32_t>(GetInt32LE(reply.data() + 16));
    std::size_t end = reply.size();
    if (flags & 1u) end -= 4;  // checksum
    std::size_t pos = 20;
    std::string_view body;
    while (pos < end) {
      const auto kind = static_cast<std::uint8_t>(reply[pos++]);
      if (end - pos < 4) throw EMongoException("MongoWire: invalid response");
      const std::int32_t size = GetInt32LE(reply.data() + pos);
      if (size < 5 || static_cast<std::size_t>(size) > end - pos)
        throw EMongoException("MongoWire: invalid response");
      if (kind == 0)
        body = data.substr(pos, static_cast<std::size_t>(size));
      else if (kind != 1)
        throw EMongoException("MongoWire: invalid response");
      pos += static_cast<std::size_t>(size);
    }
    return body;
  }
  if (opCode == kOpCompressed)
    throw EMongoException("MongoWire: compressed replies are not supported");
  if (reply.size() < kLegacyReplyHeader + 5) return {};
  const std::int32_t size = GetInt32LE(reply.data() + kLegacyReplyHeader);
  if (size < 5 || static_cast<std::size_t>(size) > reply.size() - kLegacyReplyHeader)
    throw EMongoException("MongoWire: invalid response");
  return data.substr(kLegacyReplyHeader, static_cast<std::size_t>(size));
}

void TMongoWire::Open(const std::string& host, int port) {
  socket_.Disconnect();
  {
    std::lock_guard<std::recursive_mutex> lock(replyLock_);
    pending_.clear();
  }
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
  maxWireVersion_ = IntOf(reply->Item("maxWireVersion"), 0);
  maxBsonObjectSize_ = IntOf(reply->Item("maxBsonObjectSize"), 16 * 1024 * 1024);
  maxMessageSizeBytes_ = IntOf(reply->Item("maxMessageSizeBytes"), 48000000);
  maxWriteBatchSize_ = IntOf(reply->Item("maxWriteBatchSize"), 1000);
  if (maxBsonObjectSize_ < 1024) maxBsonObjectSize_ = 16 * 1024 * 1024;
  if (maxMessageSizeBytes_ < maxBsonObjectSize_) maxMessageSizeBytes_ = maxBsonObjectSize_ + 16384;
  if (maxWriteBatchSize_ < 1) maxWriteBatchSize_ = 1000;
  if (const TVarArray* mechs = reply->Item("saslSupportedMechs").Array())
    for (const TVariant& m : mechs->Items)
      if (m.IsText()) saslMechs_.push_back(m.Text());
}

std::int32_t TMongoWire::SendMessage(std::string& message, std::string* replyBuffer,
                                     std::size_t length) {
  if (!socket_.Connected()) throw EMongoNotConnected("MongoWire: not connected");
  if (length > message.size()) length = message.size();
  if (length < 16) throw EMongoException("MongoWire: message without header");
  if (length > static_cast<std::size_t>(maxMessageSizeBytes_))
    throw EMongoException("MongoWire: message of " + std::to_string(length) +
                          " bytes exceeds the server's limit of " +
                          std::to_string(maxMessageSizeBytes_) + " bytes");
  std::lock_guard<std::recursive_mutex> lock(replyLock_);
  const std::int32_t id = nextRequestID_;
  nextRequestID_ = id == std::numeric_limits<std::int32_t>::max() ? 1 : id + 1;
  Pending* entry = nullptr;
  if (replyBuffer) {
    for (Pending& p : pending_)
      if (p.RequestID == 0) {
        entry = &p;
        break;
      }
    if (!entry) {
      if (pending_.size() == pending_.capacity()) pending_.reserve(pending_.size() + 4);
      pending_.emplace_back();
      entry = &pending_.back();
    }
    entry->RequestID = id;
    entry->Buffer = replyBuffer;
  }
  PutInt32LE(message.data(), static_cast<std::int32_t>(length));
  PutInt32LE(message.data() + 4, id);
  try {
    socket_.Send(message.data(), length);
  } catch (...) {
    if (entry) *entry = Pending{};
    throw;
  }
  return id;
}

void TMongoWire::ForgetBuffer(const std::string* buffer) {
  std::lock_guard<std::recursive_mutex> lock(replyLock_);
  for (Pending& p : pending_)
    if (p.Buffer == buffer) p = Pending{};
}

void TMongoWire::ReadMsg(std::int32_t requestID) {
  std::lock_guard<std::recursive_mutex> lock(replyLock_);
  const auto find = [&](std::int32_t id) -> Pending* {
    for (Pending& p : pending_)
      if (p.RequestID == id && id != 0) return &p;
    return nullptr;
  };
  Pending* wanted = find(requestID);
  if (!wanted) throw EMongoException("MongoWire: ReadMsg called on not queued requestID");
  if (!wanted->Buffer) {
    *wanted = Pending{};  // an earlier read already stored this reply
    return;
  }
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
    const std::int32_t responseTo = GetInt32LE(header + 8);
    if (length < 16 || static_cast<std::size_t>(length) > maxLength)
      fail("MongoWire: invalid response");
    Pending* entry = find(responseTo);
    if (!entry || !entry->Buffer) {
      char discard[4096];
      std::size_t left = static_cast<std::size_t>(length) - sizeof header;
      while (left > 0) {
        const std::size_t n = socket_.Receive(discard, std::min(left, sizeof discard));
        if (n == 0) break;
        left -= n;
      }
      throw EMongoTransferError("MongoWire: unexpected response, requestID:" +
                                std::to_string(responseTo));
    }
    std::string* buffer = entry->Buffer;
    entry->Buffer = nullptr;
    if (responseTo == requestID) *entry = Pending{};
    buffer->resize(static_cast<std::size_t>(length));
    std::memcpy(buffer->data(), header, sizeof header);
    std::size_t pos = sizeof header;
    while (pos < buffer->size()) {
      const std::size_t n =
          socket_.Receive(buffer->data() + pos, std::min(buffer->size() - pos, kReceivePiece));
      if (n == 0) fail("MongoWire: response aborted");
      pos += n;
    }
    if (responseTo == requestID) return;
  }
}

TDocumentRef TMongoWire::RunOpMsgCommand(IBSONDocument& command, std::string& buffer) {
  BeginMessage(buffer, kOpMsg);
  TBSONWriter w(buffer);
  w.AppendRawInt32(0);  // flagBits
  AppendCommandBody(w, command);
  const std::int32_t id = SendMessage(buffer, &buffer);
  ReadMsg(id);
  const std::string_view body = ReplyBody(buffer);
  if (body.empty()) throw EMongoException("MongoWire: invalid response");
  TDocumentRef reply = NewBSONDocument();
  reply->LoadFromBytes(body);
  return reply;
}

TDocumentRef TMongoWire::Get(std::string_view collection, IBSONDocument* query,
                             IBSONDocument* fieldSelector) {
  std::lock_guard<std::mutex> lock(requestLock_);
  if (UsesOpMsg()) {
    if (collection == "$cmd") {
      if (!query) throw EMongoException("MongoWire.Get: command required");
      return RunOpMsgCommand(*query, message_);
    }
    TDocumentRef find = BuildBSONDocument({"find", collection});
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
    TDocumentRef reply = RunOpMsgCommand(*find, message_);
    double ok = 0;
    if (!reply->Item("ok").TryDouble(ok) || ok != 1.0)
      throw EMongoQueryError("MongoWire.Get: " + reply->Item("errmsg").ToText());
    IBSONDocument* cursor = reply->Item("cursor").Document();
    const TVarArray* batch = cursor ? cursor->Item("firstBatch").Array() : nullptr;
    if (!batch || batch->Items.empty() || !batch->Items.front().Document())
      throw EMongoQueryError("MongoWire.Get: no documents returned");
    return batch->Items.front().Get<TDocumentRef>();
  }
  BeginMessage(message_, kOpQuery);
  TBSONWriter w(message_);
  w.AppendRawInt32(0);
  w.AppendCString(database_ + "." + std::string(collection));
  w.AppendRawInt32(0);  // numberToSkip
  w.AppendRawInt32(1);  // numberToReturn
  if (query)
    query->Save(w, false);
  else
    w.AppendRawBytes(kEmptyDocument);
  if (fieldSelector) fieldSelector->Save(w, false);
  const std::int32_t id = SendMessage(message_, &message_);
  ReadMsg(id);
  if (message_.size() < kLegacyReplyHeader || GetInt32LE(message_.data() + 12) != kOpReply)
    throw EMongoException("MongoWire: invalid response");
  const std::int32_t flags = GetInt32LE(message_.data() + 16);
  const std::int32_t returned = GetInt32LE(message_.data() + 32);
  if (flags & 1) throw EMongoQueryError("MongoWire.Get: cursor not found");
  if (returned == 0) throw EMongoQueryError("MongoWire.Get: no documents returned");
  TDocumentRef result = NewBSONDocument();
  TBSONReader reader(message_, kLegacyReplyHeader);
  result->Load(reader);
  if (flags & 2) throw EMongoQueryError("MongoWire.Get: " + result->Item("$err").ToText());
  return result;
}

TDocumentRef TMongoWire::Command(IBSONDocument& command) {
  TDocumentRef result = Get("$cmd", &command);
  CheckCommandReply(*result, command.FirstKey());
  return result;
}

void TMongoWire::Insert(std::string_view collection, IBSONDocument* document) {
  if (!document) throw EMongoException("MongoWire.Insert: Doc required");
  if (!insertBuffer_) insertBuffer_ = std::make_unique<TMongoInsertBuffer>(*this);
  insertBuffer_->Start(collection);
  insertBuffer_->AddDocument(*document);
  insertBuffer_->Send();
}

bool TMongoWire::Ping() {
  const std::string saved = database_;
  database_ = "admin";
  bool ok = false;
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

// --- TMongoWireQuery ---

TMongoWireQuery::TMongoWireQuery(TMongoWire& wire) : wire_(wire) {
  reply_.reserve(kReceivePiece);
}

TMongoWireQuery::~TMongoWireQuery() {
  try {
    Close();
  } catch (...) {
    // The server cursor times out by itself.
  }
  wire_.ForgetBuffer(&reply_);
}

void TMongoWireQuery::Query(std::string_view collection, IBSONDocument* query, std::int32_t flags,
                            IBSONDocument* fieldSelector) {
  Close();
  std::lock_guard<std::recursive_mutex> lock(wire_.ReplyLock());
  batchIndex_ = batchCount_ = 0;
  if (!wire_.UsesOpMsg()) {
    TMongoWire::BeginMessage(reply_, kOpQuery);
    TBSONWriter w(reply_);
    w.AppendRawInt32(flags);
    w.AppendCString(wire_.Database() + "." + std::string(collection));
    w.AppendRawInt32(NumberToSkip);
    w.AppendRawInt32(NumberToReturn);
    if (query)
      query->Save(w, false);
    else
      w.AppendRawBytes(kEmptyDocument);
    if (fieldSelector) fieldSelector->Save(w, false);
    const std::int32_t id = wire_.SendMessage(reply_, &reply_);
    ReadLegacyReply(id);
    collection_ = collection;
    return;
  }
  TDocumentRef find = BuildBSONDocument({"find", collection});
  TDocumentRef filter = NewBSONDocument();
  if (query) {
    // A legacy query may wrap its filter: {$query: ..., $orderby: ...}.
    filter->LoadFromBytes(query->SaveToBytes());
    if (IBSONDocument* inner = filter->Item("$query").Document()) {
      TDocumentRef wrapped = filter;
      filter = NewBSONDocument();
      filter->LoadFromBytes(inner->SaveToBytes());
      find->SetItem("filter", filter);
      if (wrapped->Item("$orderby").Document()) find->SetItem("sort", wrapped->Item("$orderby"));
    }
  }
  if (!find->Contains("filter")) find->SetItem("filter", filter);
  if (fieldSelector) {
    TDocumentRef projection = NewBSONDocument();
    projection->LoadFromBytes(fieldSelector->SaveToBytes());
    find->SetItem("projection", projection);
  }
  if (NumberToSkip > 0) find->SetItem("skip", static_cast<std::int64_t>(NumberToSkip));
  if (NumberToReturn == 1 || NumberToReturn < 0) {
    find->SetItem("limit",
                  static_cast<std::int64_t>(
                      NumberToReturn < 0 ? -static_cast<std::int64_t>(NumberToReturn) : 1));
    find->SetItem("singleBatch", true);
  } else if (NumberToReturn > 1) {
    find->SetItem("batchSize", NumberToReturn);
  }
  if (flags & 2) find->SetItem("tailable", true);
  if (flags & 16) find->SetItem("noCursorTimeout", true);
  if (flags & 32) find->SetItem("awaitData", true);
  if (flags & 128) find->SetItem("allowPartialResults", true);
  TMongoWire::BeginMessage(reply_, kOpMsg);
  TBSONWriter w(reply_);
  w.AppendRawInt32(0);
  wire_.AppendCommandBody(w, *find);
  const std::int32_t id = wire_.SendMessage(reply_, &reply_);
  ReadCommandReply(id, "firstBatch");
  collection_ = collection;
}

void TMongoWireQuery::ReadLegacyReply(std::int32_t requestID) {
  wire_.ReadMsg(requestID);
  if (reply_.size() < kLegacyReplyHeader) throw EMongoException("MongoWire: invalid response");
  const std::int32_t flags = GetInt32LE(reply_.data() + 16);
  cursorID_ = GetInt64LE(reply_.data() + 20);
  batchIndex_ = 0;
  batchCount_ = std::max(0, GetInt32LE(reply_.data() + 32));
  batchPos_ = kLegacyReplyHeader;
  batchEnd_ = reply_.size();
  if (flags & 1) {
    cursorID_ = 0;
    batchCount_ = 0;
    throw EMongoQueryError("MongoWire.Query: cursor not found");
  }
  if (flags & 2) {
    batchCount_ = 0;
    cursorID_ = 0;
    TDocumentRef error = NewBSONDocument();
    TBSONReader reader(reply_, kLegacyReplyHeader);
    error->Load(reader);
    throw EMongoQueryError("MongoWire.Query: " + error->Item("$err").ToText());
  }
}

void TMongoWireQuery::ReadCommandReply(std::int32_t requestID, const char* batchName) {
  wire_.ReadMsg(requestID);
  batchIndex_ = batchCount_ = 0;
  const std::string_view body = TMongoWire::ReplyBody(reply_);
  if (body.empty()) throw EMongoException("MongoWire: invalid response");
  const std::size_t bodyPos = static_cast<std::size_t>(body.data() - reply_.data());
  if (!RawIsOk(reply_, bodyPos)) {
    cursorID_ = 0;
    TDocumentRef error = NewBSONDocument();
    error->LoadFromBytes(body);
    const TVariant& errmsg = error->Item("errmsg");
    throw EMongoQueryError("MongoWire.Query: " +
                           (errmsg.IsNull() ? std::string("query failed") : errmsg.ToText()));
  }
  TRawElement cursor;
  if (!FindRaw(reply_, bodyPos, "cursor", cursor) || cursor.Type != 0x03)
    throw EMongoException("MongoWire: invalid response");
  TRawElement e;
  cursorID_ = 0;
  if (FindRaw(reply_, cursor.ValuePos, "id", e)) {
    if (e.Type == 0x12)
      cursorID_ = GetInt64LE(reply_.data() + e.ValuePos);
    else if (e.Type == 0x10)
      cursorID_ = GetInt32LE(reply_.data() + e.ValuePos);
  }
  TRawElement batch;
  if (!FindRaw(reply_, cursor.ValuePos, batchName, batch) || batch.Type != 0x04)
    throw EMongoException("MongoWire: invalid response");
  TRawIterator it(reply_, batch.ValuePos);
  std::int32_t count = 0;
  while (it.Next(e)) {
    if (e.Type != 0x03) throw EMongoException("MongoWire: invalid response");
    ++count;
  }
  batchCount_ = count;
  batchPos_ = batch.ValuePos + 4;
  batchEnd_ = batch.ValuePos + batch.ValueSize - 1;
}

void TMongoWireQuery::SendGetMore() {
  std::lock_guard<std::recursive_mutex> lock(wire_.ReplyLock());
  if (!wire_.UsesOpMsg()) {
    TMongoWire::BeginMessage(reply_, kOpGetMore);
    TBSONWriter w(reply_);
    w.AppendRawInt32(0);
    w.AppendCString(wire_.Database() + "." + collection_);
    w.AppendRawInt32(NumberToReturn);
    w.AppendRawInt64(cursorID_);
    const std::int32_t id = wire_.SendMessage(reply_, &reply_);
    ReadLegacyReply(id);
    return;
  }
  TDocumentRef getMore = BuildBSONDocument(
      {"getMore", static_cast<std::int64_t>(cursorID_), "collection", collection_});
  if (NumberToReturn > 1) getMore->SetItem("batchSize", NumberToReturn);
  TMongoWire::BeginMessage(reply_, kOpMsg);
  TBSONWriter w(reply_);
  w.AppendRawInt32(0);
  wire_.AppendCommandBody(w, *getMore);
  const std::int32_t id = wire_.SendMessage(reply_, &reply_);
  ReadCommandReply(id, "nextBatch");
}

bool TMongoWireQuery::Next(IBSONDocument* document) {
  if (!document) throw EMongoException("MongoWireQuery.Next: Doc required");
  if (batchIndex_ >= batchCount_) {
    if (cursorID_ == 0) return false;
    SendGetMore();
    if (batchCount_ == 0) return false;
  }
  ++NumberToSkip;
  ++batchIndex_;
  document->Clear();
  std::size_t pos = batchPos_;
  if (wire_.UsesOpMsg()) {
    // An element of the batch array: type 0x03, the index key, the document.
    const void* nul = std::memchr(reply_.data() + pos + 1, 0, batchEnd_ - pos - 1);
    if (!nul) throw EMongoException("MongoWire: invalid response");
    pos = static_cast<std::size_t>(static_cast<const char*>(nul) - reply_.data()) + 1;
  }
  TBSONReader reader(reply_, pos);
  reader.SetLimit(batchEnd_);
  document->Load(reader);
  batchPos_ = reader.Position();
  return true;
}

void TMongoWireQuery::Close() {
  if (cursorID_ == 0) return;
  const std::int64_t id = cursorID_;
  cursorID_ = 0;
  batchIndex_ = batchCount_ = 0;
  std::lock_guard<std::recursive_mutex> lock(wire_.ReplyLock());
  if (!wire_.UsesOpMsg()) {
    TMongoWire::BeginMessage(reply_, kOpKillCursors);
    TBSONWriter w(reply_);
    w.AppendRawInt32(0);
    w.AppendRawInt32(1);
    w.AppendRawInt64(id);
    wire_.SendMessage(reply_, nullptr);
    return;
  }
  TDocumentRef kill = BuildBSONDocument({"killCursors", collection_});
  kill->SetItem("cursors", TVarArray{varInt64, {TVariant(static_cast<std::int64_t>(id))}});
  TMongoWire::BeginMessage(reply_, kOpMsg);
  TBSONWriter w(reply_);
  w.AppendRawInt32(0);
  wire_.AppendCommandBody(w, *kill);
  const std::int32_t request = wire_.SendMessage(reply_, &reply_);
  wire_.ReadMsg(request);
}

// --- TMongoInsertBuffer ---

TMongoInsertBuffer::TMongoInsertBuffer(TMongoWire& wire)
    : wire_(wire), writer_(buffer_), replyDocument_(NewBSONDocument()) {
  buffer_.reserve(kReceivePiece);
}

void TMongoInsertBuffer::Start(std::string_view collection, bool ordered) {
  collection_ = collection;
  ordered_ = ordered;
  Reset();
}

void TMongoInsertBuffer::Reset() {
  opMsg_ = wire_.UsesOpMsg();
  writer_.Reset();
  count_ = 0;
  docStarts_.clear();
  inDocument_ = false;
  if (opMsg_) {
    TMongoWire::BeginMessage(buffer_, kOpMsg);
    writer_.AppendRawInt32(0);
    TDocumentRef body = BuildBSONDocument({"insert", collection_});
    if (!ordered_) body->SetItem("ordered", false);
    if (wire_.WriteConcern) body->SetItem("writeConcern", wire_.WriteConcern);
    wire_.AppendCommandBody(writer_, *body);
    writer_.AppendRawByte(1);  // section kind 1: the documents
    prefixSize_ = buffer_.size();
    writer_.AppendRawInt32(0);
    writer_.AppendCString("documents");
  } else {
    TMongoWire::BeginMessage(buffer_, kOpQuery);
    writer_.AppendRawInt32(0);
    writer_.AppendCString(wire_.Database() + ".$cmd");
    writer_.AppendRawInt32(0);
    writer_.AppendRawInt32(1);
    writer_.BeginDocument();
    writer_.AppendString("insert", collection_);
    writer_.BeginArray("documents");
    prefixSize_ = buffer_.size();
  }
}

TBSONWriter& TMongoInsertBuffer::BeginDocument() {
  if (inDocument_) DiscardDocument();
  documentStart_ = buffer_.size();
  if (!opMsg_) {
    writer_.AppendRawByte(0x03);
    writer_.AppendCString(std::to_string(count_));
  }
  writer_.BeginDocument();
  inDocument_ = true;
  return writer_;
}

void TMongoInsertBuffer::EndDocument() {
  if (!inDocument_) throw EMongoException("TMongoInsertBuffer: no document open");
  writer_.End();
  inDocument_ = false;
  CountDocument();
}

void TMongoInsertBuffer::CountDocument() {
  std::size_t start = documentStart_;
  if (!opMsg_) start += 2 + std::to_string(count_).size();  // type byte, index key
  const std::size_t size = buffer_.size() - start;
  if (size > static_cast<std::size_t>(wire_.MaxBsonObjectSize())) {
    buffer_.resize(documentStart_);
    throw EMongoException("Document of " + std::to_string(size) +
                          " bytes exceeds the server's limit of " +
                          std::to_string(wire_.MaxBsonObjectSize()) + " bytes");
  }
  docStarts_.push_back(documentStart_);
  ++count_;
}

void TMongoInsertBuffer::DiscardDocument() {
  if (!inDocument_) return;
  buffer_.resize(documentStart_);
  writer_.PopFramesTo(BaseDepth());
  inDocument_ = false;
}

void TMongoInsertBuffer::AddDocument(IBSONDocument& document) {
  if (inDocument_) DiscardDocument();
  documentStart_ = buffer_.size();
  if (!opMsg_) {
    writer_.AppendRawByte(0x03);
    writer_.AppendCString(std::to_string(count_));
  }
  try {
    document.Save(writer_, false);
  } catch (...) {
    buffer_.resize(documentStart_);
    writer_.PopFramesTo(BaseDepth());
    throw;
  }
  CountDocument();
}

bool TMongoInsertBuffer::Full() const {
  if (count_ >= wire_.MaxWriteBatchSize()) return true;
  const std::size_t room = static_cast<std::size_t>(wire_.MaxBsonObjectSize()) + 16384;
  if (opMsg_) return buffer_.size() + room > static_cast<std::size_t>(wire_.MaxMessageSizeBytes());
  return buffer_.size() >= room / 2;
}

void TMongoInsertBuffer::Send() {
  if (inDocument_) DiscardDocument();
  if (count_ == 0) return;
  struct ResetOnExit {
    TMongoInsertBuffer* self;
    ~ResetOnExit() { self->Reset(); }
  } resetOnExit{this};
  if (opMsg_) {
    writer_.PatchInt32(prefixSize_, static_cast<std::int32_t>(buffer_.size() - prefixSize_));
  } else {
    writer_.End();  // the documents array
    if (wire_.WriteConcern) writer_.AppendValue("writeConcern", wire_.WriteConcern, true);
    if (!ordered_) writer_.AppendBool("ordered", false);
    writer_.End();  // the command
  }
  {
    std::lock_guard<std::mutex> lock(wire_.RequestLock());
    const std::int32_t id = wire_.SendMessage(buffer_, &reply_);
    wire_.ReadMsg(id);
  }
  if (!opMsg_ && reply_.size() >= kLegacyReplyHeader) {
    const std::int32_t flags = GetInt32LE(reply_.data() + 16);
    if (flags & 1) throw EMongoQueryError("MongoWire.Get: cursor not found");
    if (GetInt32LE(reply_.data() + 32) == 0)
      throw EMongoQueryError("MongoWire.Get: no documents returned");
    if (flags & 2) {
      replyDocument_->LoadFromBytes(TMongoWire::ReplyBody(reply_));
      throw EMongoQueryError("MongoWire.Get: " + replyDocument_->Item("$err").ToText());
    }
  }
  const std::string_view body = TMongoWire::ReplyBody(reply_);
  if (body.empty()) throw EMongoException("MongoWire: invalid response");
  replyDocument_->LoadFromBytes(body);
  CheckCommandReply(*replyDocument_, "insert");
}

namespace {

// The refused documents of a write error, in order of their positions (all below count).
std::vector<TInsertOutcome::TRefused> RefusedOf(const EMongoWriteError& e, int count) {
  std::vector<TInsertOutcome::TRefused> refused;
  for (const TMongoWriteError& w : e.WriteErrors) {
    if (w.Index < 0 || w.Index >= count) throw e;
    refused.push_back(
        {w.Index, w.Code,
         "Command \"insert\" failed: " + w.Message + " (code " + std::to_string(w.Code) + ")"});
  }
  std::sort(refused.begin(), refused.end(),
            [](const auto& a, const auto& b) { return a.Index < b.Index; });
  return refused;
}

}  // namespace

TInsertOutcome TMongoInsertBuffer::SendFirst(int count) {
  if (inDocument_) DiscardDocument();
  TInsertOutcome outcome;
  if (count <= 0 || count_ == 0) return outcome;
  if (count > count_) count = count_;
  outcome.Sent = count;
  // How many documents leave the buffer once the refused ones are known.
  const auto settle = [&](std::vector<TInsertOutcome::TRefused> refused) {
    if (ordered_ && !refused.empty()) {
      refused.resize(1);
      outcome.Kept = count - refused.front().Index - 1;
    }
    outcome.Refused = std::move(refused);
    return count - outcome.Kept;
  };
  if (!opMsg_) {
    // Legacy servers take the documents as the array of one command document, which cannot be
    // cut short in place: only whole batches go out here, and the documents that are to stay
    // are restored from a copy.
    if (count != count_) throw EInvalidOperation("TMongoInsertBuffer: partial batches need OP_MSG");
    std::string saved = buffer_;
    std::vector<std::size_t> savedStarts = docStarts_;
    const int savedCount = count_;
    const auto restore = [&] {
      // Send left a fresh command with the same prefix (and open frames) behind.
      buffer_ = std::move(saved);
      docStarts_ = std::move(savedStarts);
      count_ = savedCount;
    };
    try {
      Send();
    } catch (const EMongoWriteError& e) {
      restore();
      if (e.WriteConcernFailed || e.WriteErrors.empty()) throw;
      DropFirst(settle(RefusedOf(e, count)));
      return outcome;
    } catch (...) {
      restore();
      throw;
    }
    return outcome;
  }
  const std::size_t end =
      count < count_ ? docStarts_[static_cast<std::size_t>(count)] : buffer_.size();
  writer_.PatchInt32(prefixSize_, static_cast<std::int32_t>(end - prefixSize_));
  {
    std::lock_guard<std::mutex> lock(wire_.RequestLock());
    const std::int32_t id = wire_.SendMessage(buffer_, &reply_, end);
    wire_.ReadMsg(id);
  }
  const std::string_view body = TMongoWire::ReplyBody(reply_);
  if (body.empty()) throw EMongoException("MongoWire: invalid response");
  replyDocument_->LoadFromBytes(body);
  try {
    CheckCommandReply(*replyDocument_, "insert");
  } catch (const EMongoWriteError& e) {
    if (e.WriteConcernFailed || e.WriteErrors.empty()) throw;
    DropFirst(settle(RefusedOf(e, count)));
  }
  std::int64_t stored = 0;
  if (replyDocument_->Item("n").TryInt64(stored) &&
      stored != count - outcome.Kept - static_cast<int>(outcome.Refused.size()))
    GlobalLogger().Debug("TMongoInsertBuffer: the server stored " + std::to_string(stored) +
                         " of " + std::to_string(count) + " documents and refused " +
                         std::to_string(outcome.Refused.size()));
  if (outcome.Refused.empty()) DropFirst(count);
  return outcome;
}

void TMongoInsertBuffer::DropFirst(int count) {
  if (inDocument_) DiscardDocument();
  if (count <= 0) return;
  if (count >= count_) {
    Reset();
    return;
  }
  if (!opMsg_) {
    // The array elements carry their positions as keys: the documents that stay are added again.
    std::string kept;
    std::vector<std::size_t> sizes;
    for (int i = count; i < count_; ++i) {
      std::size_t start = docStarts_[static_cast<std::size_t>(i)];
      start += 2 + std::to_string(i).size();  // type byte, index key
      const std::size_t stop =
          i + 1 < count_ ? docStarts_[static_cast<std::size_t>(i) + 1] : buffer_.size();
      kept.append(buffer_, start, stop - start);
      sizes.push_back(stop - start);
    }
    Reset();
    std::size_t pos = 0;
    for (const std::size_t size : sizes) {
      documentStart_ = buffer_.size();
      writer_.AppendRawByte(0x03);
      writer_.AppendCString(std::to_string(count_));
      writer_.AppendRawBytes(std::string_view(kept).substr(pos, size));
      pos += size;
      docStarts_.push_back(documentStart_);
      ++count_;
    }
    return;
  }
  // OP_MSG: the documents that stay move up behind the sequence's identifier.
  const std::size_t first = docStarts_.front();
  const std::size_t from = docStarts_[static_cast<std::size_t>(count)];
  const std::size_t shift = from - first;
  buffer_.erase(first, shift);
  docStarts_.erase(docStarts_.begin(), docStarts_.begin() + count);
  for (std::size_t& start : docStarts_) start -= shift;
  count_ -= count;
}

}  // namespace vod

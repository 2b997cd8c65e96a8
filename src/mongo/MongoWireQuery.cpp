/*
 * Runs a cursor over one wire. Query sends the first request and loads its first batch, Next hands
 * out documents one at a time and calls SendGetMore when the batch is used up, and Close kills a
 * server cursor that is still open. Servers that take OP_MSG get find, getMore and killCursors
 * commands, whose batches are walked as a BSON array through batch_. Older ones get OP_QUERY,
 * OP_GET_MORE and OP_KILL_CURSORS, and their documents are read back to back from batchPos_ to
 * batchEnd_. reply_ is both the outgoing message and the reply buffer, so each request overwrites
 * the previous batch; cursorID_ 0 means there is no server cursor to continue or kill.
 */
#include "mongo/MongoWireQuery.h"

#include <algorithm>

#include "mongo/BSONWriter.h"
#include "mongo/WireGates.h"
#include "mongo/WireMessage.h"

namespace vod {
namespace {

// "ok" 1 in any of the number forms a server uses.
bool IsOne(const TBSONIterator& ok) {
  switch (ok.Type()) {
    case TBSONType::Double:
      return ok.AsDouble() == 1.0;
    case TBSONType::Bool:
      return ok.AsBool();
    case TBSONType::Int32:
      return ok.AsInt32() == 1;
    case TBSONType::Int64:
      return ok.AsInt64() == 1;
    default:
      return false;
  }
}

}  // namespace

// reply_ registers with the wire, so replies to this cursor's requests land in it even when
// another reader collects them from the socket.
TMongoWireQuery::TMongoWireQuery(TMongoWire& wire) : wire_(wire), reply_(wire) {
  reply_.Bytes().reserve(kReceivePiece);
}

TMongoWireQuery::~TMongoWireQuery() {
  try {
    // Close may send killCursors and throw; the exception must not leave a destructor.
    Close();
  } catch (...) {
    // The server cursor times out by itself.
  }
}

void TMongoWireQuery::BeginCommand(IBSONDocument& command) {
  // Writes the OP_MSG header, zero flags and the command body into reply_, ready for the gate to
  // send.
  std::string& message = reply_.Bytes();
  BeginWireMessage(message, kOpMsg);
  TBSONWriter w(message);
  w.AppendRawInt32(0);  // flagBits
  AppendCommandBody(w, command, wire_.Database());
}

void TMongoWireQuery::Query(std::string_view collection, IBSONDocument* query, std::int32_t flags,
                            IBSONDocument* fieldSelector) {
  // Any cursor from a previous query is killed first; the reply lock is then held across the send
  // and the read.
  Close();
  TMongoWireQueryGate gate(wire_);
  std::lock_guard<std::recursive_mutex> lock(gate.ReplyLock());
  batchIndex_ = batchCount_ = 0;
  if (!wire_.UsesOpMsg()) {
    std::string& message = reply_.Bytes();
    BeginWireMessage(message, kOpQuery);
    TBSONWriter w(message);
    w.AppendRawInt32(flags);
    w.AppendCString(wire_.Database() + "." + std::string(collection));
    w.AppendRawInt32(NumberToSkip);
    w.AppendRawInt32(NumberToReturn);
    if (query)
      query->Save(w, false);
    else
      w.AppendRawBytes(kEmptyDocument);
    if (fieldSelector) fieldSelector->Save(w, false);
    ReadLegacyReply(gate.Send(reply_));
    // collection_ is set only once the first reply was read without error; getMore and kill
    // requests use it later.
    collection_ = collection;
    return;
  }
  TDocumentRef find = NewCommandDocument("find", collection);
  TDocumentRef filter = NewBSONDocument();
  if (query) {
    // A legacy query may wrap its filter: {$query: ..., $orderby: ...}.
    filter->LoadFromBytes(query->SaveToBytes());
    // The wrapper is unpacked only when $query holds a document; otherwise the whole query is the
    // filter. E.g. {$query: {a: 1}, $orderby: {b: -1}} gives filter {a: 1} and sort {b: -1}.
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
  // 1 or a negative n asks for one batch of at most |n| documents with no cursor left open; e.g.
  // -5 gives limit 5 with singleBatch. A value of 0 leaves the batch size to the server.
  if (NumberToReturn == 1 || NumberToReturn < 0) {
    find->SetItem("limit",
                  static_cast<std::int64_t>(
                      NumberToReturn < 0 ? -static_cast<std::int64_t>(NumberToReturn) : 1));
    find->SetItem("singleBatch", true);
  } else if (NumberToReturn > 1) {
    find->SetItem("batchSize", NumberToReturn);
  }
  // Each legacy query flag maps to the find option of the same meaning.
  if (flags & qfTailableCursor) find->SetItem("tailable", true);
  if (flags & qfNoCursorTimeout) find->SetItem("noCursorTimeout", true);
  if (flags & qfAwaitData) find->SetItem("awaitData", true);
  if (flags & qfPartial) find->SetItem("allowPartialResults", true);
  BeginCommand(*find);
  ReadCommandReply(gate.Send(reply_), "firstBatch");
  collection_ = collection;
}

void TMongoWireQuery::ReadLegacyReply(std::int32_t requestID) {
  TMongoWireQueryGate(wire_).Read(requestID);
  const std::string& reply = reply_.Bytes();
  if (reply.size() < kLegacyReplyHeader) throw EMongoException("MongoWire: invalid response");
  const std::int32_t flags = GetInt32LE(reply.data() + 16);
  cursorID_ = GetInt64LE(reply.data() + 20);
  batchIndex_ = 0;
  // Documents start right after the reply header and run to the end of the message; a negative
  // numberReturned counts as zero.
  batchCount_ = std::max(0, GetInt32LE(reply.data() + 32));
  batchPos_ = kLegacyReplyHeader;
  batchEnd_ = reply.size();
  // Both failure flags clear the cursor, so Next and Close then treat it as finished.
  if (flags & rfCursorNotFound) {
    cursorID_ = 0;
    batchCount_ = 0;
    throw EMongoQueryError("MongoWire.Query: cursor not found");
  }
  if (flags & rfQueryFailure) {
    batchCount_ = 0;
    cursorID_ = 0;
    TDocumentRef error = NewBSONDocument();
    TBSONReader reader(reply, kLegacyReplyHeader);
    error->Load(reader);
    throw EMongoQueryError("MongoWire.Query: " + error->Item("$err").ToText());
  }
}

void TMongoWireQuery::ReadCommandReply(std::int32_t requestID, const char* batchName) {
  TMongoWireQueryGate(wire_).Read(requestID);
  batchIndex_ = batchCount_ = 0;
  batch_.reset();
  const std::string& reply = reply_.Bytes();
  // The body is checked in place with iterators over reply_; only an error reply is loaded into a
  // document.
  const std::string_view body = WireReplyBody(reply);
  if (body.empty()) throw EMongoException("MongoWire: invalid response");
  const std::size_t bodyPos = static_cast<std::size_t>(body.data() - reply.data());
  TBSONIterator ok(reply, bodyPos, bodyPos + body.size());
  // A missing "ok", or one that is not one, ends the cursor and raises with the server's errmsg,
  // or "query failed" when there is none.
  if (!ok.Find("ok") || !IsOne(ok)) {
    cursorID_ = 0;
    TDocumentRef error = NewBSONDocument();
    error->LoadFromBytes(body);
    const TVariant& errmsg = error->Item("errmsg");
    throw EMongoQueryError("MongoWire.Query: " +
                           (errmsg.IsNull() ? std::string("query failed") : errmsg.ToText()));
  }
  TBSONIterator cursor(reply, bodyPos, bodyPos + body.size());
  if (!cursor.Find("cursor") || cursor.Type() != TBSONType::Document)
    throw EMongoException("MongoWire: invalid response");
  cursorID_ = 0;
  TBSONIterator id = cursor.Recurse();
  // An id that is absent or in neither integer form leaves cursorID_ 0, so no getMore follows this
  // batch.
  if (id.Find("id")) {
    if (id.Type() == TBSONType::Int64)
      cursorID_ = id.AsInt64();
    else if (id.Type() == TBSONType::Int32)
      cursorID_ = id.AsInt32();
  }
  TBSONIterator batch = cursor.Recurse();
  if (!batch.Find(batchName) || batch.Type() != TBSONType::Array)
    throw EMongoException("MongoWire: invalid response");
  // Every element of the batch is a document; Next loads them one by one.
  TBSONIterator count = batch.Recurse();
  std::int32_t documents = 0;
  // Counting first checks that every element is a document, so batchCount_ is exact before Next
  // starts handing them out.
  while (count.Next()) {
    if (count.Type() != TBSONType::Document) throw EMongoException("MongoWire: invalid response");
    ++documents;
  }
  batchCount_ = documents;
  // batch_ walks the array's elements inside reply_, so it has to be reset before reply_ is
  // overwritten.
  batch_.emplace(reply, batch.ValuePos(), batch.ValuePos() + batch.Value().size());
}

void TMongoWireQuery::SendGetMore() {
  batch_.reset();  // its bytes are about to be overwritten
  TMongoWireQueryGate gate(wire_);
  std::lock_guard<std::recursive_mutex> lock(gate.ReplyLock());
  if (!wire_.UsesOpMsg()) {
    std::string& message = reply_.Bytes();
    BeginWireMessage(message, kOpGetMore);
    TBSONWriter w(message);
    w.AppendRawInt32(0);
    // OP_GET_MORE carries the namespace saved by Query, the batch size and the cursor id.
    w.AppendCString(wire_.Database() + "." + collection_);
    w.AppendRawInt32(NumberToReturn);
    w.AppendRawInt64(cursorID_);
    ReadLegacyReply(gate.Send(reply_));
    return;
  }
  TDocumentRef getMore = NewCommandDocument("getMore", static_cast<std::int64_t>(cursorID_));
  getMore->SetItem("collection", collection_);
  // Without batchSize the server picks the size of the next batch.
  if (NumberToReturn > 1) getMore->SetItem("batchSize", NumberToReturn);
  BeginCommand(*getMore);
  ReadCommandReply(gate.Send(reply_), "nextBatch");
}

bool TMongoWireQuery::Next(IBSONDocument* document) {
  if (!document) throw EMongoException("MongoWireQuery.Next: Doc required");
  // With the batch used up and a cursor left, a getMore is sent; an empty next batch returns false
  // even if the server keeps the cursor open.
  if (batchIndex_ >= batchCount_) {
    if (cursorID_ == 0) return false;
    SendGetMore();
    if (batchCount_ == 0) return false;
  }
  // Counting each handed-out document in NumberToSkip means a later Query on this object skips
  // past them.
  ++NumberToSkip;
  ++batchIndex_;
  document->Clear();
  const std::string& reply = reply_.Bytes();
  // batch_ is set only by command replies; legacy replies are read sequentially from batchPos_.
  if (batch_) {
    // The next element of the batch array: a document.
    if (!batch_->Next()) throw EMongoException("MongoWire: invalid response");
    TBSONReader reader(reply, batch_->ValuePos());
    // The limit keeps the document from being read past its own array element.
    reader.SetLimit(batch_->ValuePos() + batch_->Value().size());
    document->Load(reader);
    return true;
  }
  TBSONReader reader(reply, batchPos_);
  reader.SetLimit(batchEnd_);
  document->Load(reader);
  batchPos_ = reader.Position();
  return true;
}

void TMongoWireQuery::Close() {
  if (cursorID_ == 0) return;
  if (!reply_.Attached()) {
    // The server cursor went with the connection.
    cursorID_ = 0;
    batchIndex_ = batchCount_ = 0;
    batch_.reset();
    return;
  }
  // State is cleared before sending, so a kill that fails still leaves the object closed.
  const std::int64_t id = cursorID_;
  cursorID_ = 0;
  batchIndex_ = batchCount_ = 0;
  batch_.reset();
  TMongoWireQueryGate gate(wire_);
  std::lock_guard<std::recursive_mutex> lock(gate.ReplyLock());
  if (!wire_.UsesOpMsg()) {
    std::string& message = reply_.Bytes();
    BeginWireMessage(message, kOpKillCursors);
    TBSONWriter w(message);
    w.AppendRawInt32(0);
    // OP_KILL_CURSORS: a reserved zero, the count 1, then the one cursor id.
    w.AppendRawInt32(1);
    w.AppendRawInt64(id);
    // The legacy kill gets no reply, so nothing is registered or read.
    gate.SendWithoutReply(message);
    return;
  }
  TDocumentRef kill = NewCommandDocument("killCursors", collection_);
  kill->SetItem("cursors", TVarArray{varInt64, {TVariant(static_cast<std::int64_t>(id))}});
  BeginCommand(*kill);
  // The killCursors reply is read so that it does not stay queued for reply_, but its content is
  // not checked.
  gate.Read(gate.Send(reply_));
}

}  // namespace vod

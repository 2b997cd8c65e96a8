/*
 * Builds the documents of one insert command directly in a wire-message buffer and sends them.
 * Start fixes the collection and the ordering, and Reset writes the command prefix: an OP_MSG with
 * a "documents" sequence when the wire uses it, otherwise a legacy OP_QUERY on "$cmd" with a
 * "documents" array. Documents enter through BeginDocument/EndDocument, AddDocument or raw bytes,
 * and docStarts_ records where each begins so that the batch can be cut. Send transmits the whole
 * batch and always leaves a fresh prefix. SendFirst transmits a leading part and reports refused
 * and kept documents, and DropFirst removes what left.
 */
#include "mongo/MongoInsertBuffer.h"

#include <algorithm>

#include "app/base/Log.h"
#include "mongo/WireGates.h"
#include "mongo/WireMessage.h"

namespace vod {
namespace {

// The refused documents of a write error, in order of their positions (all below count).
std::vector<TInsertOutcome::TRefused> RefusedOf(const EMongoWriteError& e, int count) {
  std::vector<TInsertOutcome::TRefused> refused;
  for (const TMongoWriteError& w : e.WriteErrors) {
    // A position outside the batch cannot be matched to a document, so the write error is raised
    // again as is.
    if (w.Index < 0 || w.Index >= count) throw e;
    refused.push_back(
        {w.Index, w.Code,
         "Command \"insert\" failed: " + w.Message + " (code " + std::to_string(w.Code) + ")"});
  }
  // Sorted by position because settle keeps only the first refusal of an ordered batch.
  std::sort(refused.begin(), refused.end(),
            [](const auto& a, const auto& b) { return a.Index < b.Index; });
  return refused;
}

}  // namespace

TMongoInsertBuffer::TMongoInsertBuffer(TMongoWire& wire)
    : wire_(wire), writer_(buffer_), reply_(wire), replyDocument_(NewBSONDocument()) {
  buffer_.reserve(kReceivePiece);
}

void TMongoInsertBuffer::Start(std::string_view collection, bool ordered) {
  collection_ = collection;
  ordered_ = ordered;
  Reset();
}

void TMongoInsertBuffer::Reset() {
  // Whether to use OP_MSG is asked of the wire each time the prefix is rebuilt.
  opMsg_ = wire_.UsesOpMsg();
  writer_.Reset();
  count_ = 0;
  docStarts_.clear();
  inDocument_ = false;
  if (opMsg_) {
    BeginWireMessage(buffer_, kOpMsg);
    // OP_MSG flag bits, all clear, followed by the command body section with the wire's database.
    writer_.AppendRawInt32(0);
    TDocumentRef body = NewCommandDocument("insert", collection_);
    if (!ordered_) body->SetItem("ordered", false);
    if (wire_.WriteConcern) body->SetItem("writeConcern", wire_.WriteConcern);
    AppendCommandBody(writer_, *body, wire_.Database());
    // Then a document-sequence section whose size field, at prefixSize_, is patched when documents
    // are sent; the size counts from that field to the end of the sent documents.
    writer_.AppendRawByte(msDocumentSequence);
    prefixSize_ = buffer_.size();
    writer_.AppendRawInt32(0);
    writer_.AppendCString("documents");
  } else {
    // Legacy form: flags 0, the database's "$cmd" namespace, skip 0 and return 1, then the command
    // document with an open "documents" array.
    BeginWireMessage(buffer_, kOpQuery);
    writer_.AppendRawInt32(0);
    writer_.AppendCString(wire_.Database() + ".$cmd");
    writer_.AppendRawInt32(0);
    writer_.AppendRawInt32(1);
    writer_.BeginDocument();
    writer_.AppendString("insert", collection_);
    writer_.BeginArray("documents");
    // Here prefixSize_ only marks the end of the prefix; the array and the command stay open until
    // Send closes them.
    prefixSize_ = buffer_.size();
  }
}

void TMongoInsertBuffer::BeginArrayElement() {
  writer_.AppendRawByte(static_cast<std::uint8_t>(TBSONType::Document));
  // Legacy array element header: the document type byte and the decimal position as key, "0", "1"
  // and so on.
  writer_.AppendCString(std::to_string(count_));
}

TBSONWriter& TMongoInsertBuffer::BeginDocument() {
  // An unfinished document is dropped first, so only one is open at a time.
  if (inDocument_) DiscardDocument();
  documentStart_ = buffer_.size();
  if (!opMsg_) BeginArrayElement();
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
  // Skips the legacy element header; for position 12 that is 1 type byte, 2 digits and the closing
  // zero, 4 bytes.
  if (!opMsg_) start += 2 + std::to_string(count_).size();  // type byte, index key
  const std::size_t size = buffer_.size() - start;
  // A document over the server's limit is cut away and reported; the documents before it stay.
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
  // The writer's open frames are unwound to the prefix depth too, so later documents nest in the
  // right place.
  writer_.PopFramesTo(BaseDepth());
  inDocument_ = false;
}

void TMongoInsertBuffer::AddDocument(IBSONDocument& document) {
  if (inDocument_) DiscardDocument();
  documentStart_ = buffer_.size();
  if (!opMsg_) BeginArrayElement();
  // On a failed save the partial bytes and frames are removed before rethrowing, leaving the batch
  // as it was.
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
  // Full at the server's batch count, or when one more largest-possible document plus 16384 bytes
  // would not fit: within the message limit for OP_MSG, within half that room for legacy.
  if (count_ >= wire_.MaxWriteBatchSize()) return true;
  const std::size_t room = static_cast<std::size_t>(wire_.MaxBsonObjectSize()) + 16384;
  if (opMsg_) return buffer_.size() + room > static_cast<std::size_t>(wire_.MaxMessageSizeBytes());
  return buffer_.size() >= room / 2;
}

void TMongoInsertBuffer::Exchange(std::size_t end) {
  TMongoInsertGate gate(wire_);
  // The request lock is held across both the send and the read of its reply, so no other request
  // interleaves on the wire.
  std::lock_guard<std::mutex> lock(gate.RequestLock());
  gate.Read(gate.Send(buffer_, reply_, end));
}

IBSONDocument& TMongoInsertBuffer::LoadReply() {
  const std::string_view body = WireReplyBody(reply_.Bytes());
  if (body.empty()) throw EMongoException("MongoWire: invalid response");
  // The same reply document is reloaded on every send.
  replyDocument_->LoadFromBytes(body);
  return *replyDocument_;
}

void TMongoInsertBuffer::Send() {
  if (inDocument_) DiscardDocument();
  // An empty batch sends nothing and keeps its prefix.
  if (count_ == 0) return;
  // Whatever happens next, errors included, the buffer gets a fresh prefix, so the documents of a
  // failed batch are gone.
  struct ResetOnExit {
    TMongoInsertBuffer* self;
    ~ResetOnExit() { self->Reset(); }
  } resetOnExit{this};
  if (opMsg_) {
    // OP_MSG needs only the sequence size patched; legacy closes the array, adds writeConcern and
    // ordered, and closes the command.
    writer_.PatchInt32(prefixSize_, static_cast<std::int32_t>(buffer_.size() - prefixSize_));
  } else {
    writer_.End();  // the documents array
    if (wire_.WriteConcern) writer_.AppendValue("writeConcern", wire_.WriteConcern, true);
    if (!ordered_) writer_.AppendBool("ordered", false);
    writer_.End();  // the command
  }
  Exchange(buffer_.size());
  const std::string& reply = reply_.Bytes();
  // Legacy reply header: response flags at byte 16 and the number of returned documents at byte
  // 32.
  if (!opMsg_ && reply.size() >= kLegacyReplyHeader) {
    const std::int32_t flags = GetInt32LE(reply.data() + 16);
    if (flags & rfCursorNotFound) throw EMongoQueryError("MongoWire.Get: cursor not found");
    if (GetInt32LE(reply.data() + 32) == 0)
      throw EMongoQueryError("MongoWire.Get: no documents returned");
    if (flags & rfQueryFailure)
      throw EMongoQueryError("MongoWire.Get: " + LoadReply().Item("$err").ToText());
  }
  CheckCommandReply(LoadReply(), "insert");
}

TInsertOutcome TMongoInsertBuffer::SendFirst(int count) {
  if (inDocument_) DiscardDocument();
  TInsertOutcome outcome;
  // A count of zero or less, or an empty batch, sends nothing; a larger count is capped at the
  // batch size.
  if (count <= 0 || count_ == 0) return outcome;
  if (count > count_) count = count_;
  outcome.Sent = count;
  // How many documents leave the buffer once the refused ones are known.
  const auto settle = [&](std::vector<TInsertOutcome::TRefused> refused) {
    // An ordered batch stops at its first refusal, and the documents after it stay; for 10 sent
    // and the first refusal at 3, Kept is 10 - 3 - 1 = 6 and 4 documents leave.
    if (ordered_ && !refused.empty()) {
      refused.resize(1);
      outcome.Kept = count - refused.front().Index - 1;
    }
    outcome.Refused = std::move(refused);
    // Unordered, Kept stays 0 and all sent documents leave, the refused ones reported.
    return count - outcome.Kept;
  };
  if (!opMsg_) {
    // Legacy servers take the documents as the array of one command document, which cannot be
    // cut short in place: only whole batches go out here, and the documents that are to stay
    // are restored from a copy.
    if (count != count_) throw EInvalidOperation("TMongoInsertBuffer: partial batches need OP_MSG");
    // Full copies of the bytes, the starts and the count, restored after the send's reset.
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
      // Only the refused documents were not written; a write concern error is passed on.
      outcome.WriteConcernError = e.WriteConcernMessage;
      // A write-concern error alone means every document was written, so the whole batch leaves;
      // otherwise settle decides.
      DropFirst(e.WriteErrors.empty() ? count : settle(RefusedOf(e, count)));
      return outcome;
    } catch (...) {
      restore();
      throw;
    }
    return outcome;
  }
  const std::size_t end =
      count < count_ ? docStarts_[static_cast<std::size_t>(count)] : buffer_.size();
  // The documents behind the cut stay in the buffer after the patched size.
  writer_.PatchInt32(prefixSize_, static_cast<std::int32_t>(end - prefixSize_));
  Exchange(end);
  IBSONDocument& reply = LoadReply();
  try {
    CheckCommandReply(reply, "insert");
  } catch (const EMongoWriteError& e) {
    // Only the refused documents were not written; a write concern error is passed on.
    outcome.WriteConcernError = e.WriteConcernMessage;
    // Other errors from the reply check propagate with the batch intact; a write-concern error
    // alone leaves the batch to be dropped below.
    if (!e.WriteErrors.empty()) DropFirst(settle(RefusedOf(e, count)));
  }
  std::int64_t stored = 0;
  // A stored count that differs from the documents expected to be written is only logged.
  if (reply.Item("n").TryInt64(stored) &&
      stored != count - outcome.Kept - static_cast<int>(outcome.Refused.size()))
    GlobalLogger().Debug("TMongoInsertBuffer: the server stored " + std::to_string(stored) +
                         " of " + std::to_string(count) + " documents and refused " +
                         std::to_string(outcome.Refused.size()));
  // With nothing refused, every sent document leaves the buffer.
  if (outcome.Refused.empty()) DropFirst(count);
  return outcome;
}

std::string_view TMongoInsertBuffer::DocumentBytes(int index) const {
  if (index < 0 || index >= count_) throw EMongoException("TMongoInsertBuffer: no such document");
  std::size_t start = DocumentStart(index);
  // Legacy documents are returned without their element header, so they can be added again under a
  // new position.
  if (!opMsg_) start += 2 + std::to_string(index).size();  // type byte, index key
  const std::size_t stop = index + 1 < count_ ? DocumentStart(index + 1) : buffer_.size();
  return std::string_view(buffer_).substr(start, stop - start);
}

void TMongoInsertBuffer::AddEncodedDocument(std::string_view bson) {
  if (inDocument_) DiscardDocument();
  documentStart_ = buffer_.size();
  if (!opMsg_) BeginArrayElement();
  writer_.AppendRawBytes(bson);
  CountDocument();
}

void TMongoInsertBuffer::TakeDocumentsFrom(const TMongoInsertBuffer& other) {
  // Copies are appended after this buffer's own documents; other keeps its documents.
  for (int i = 0; i < other.count_; ++i) AddEncodedDocument(other.DocumentBytes(i));
}

void TMongoInsertBuffer::DropFirst(int count) {
  if (inDocument_) DiscardDocument();
  if (count <= 0) return;
  // Dropping the whole batch or more resets to an empty prefix.
  if (count >= count_) {
    Reset();
    return;
  }
  if (!opMsg_) {
    // The array elements carry their positions as keys: the documents that stay are added again.
    std::vector<std::string> kept;
    // The kept bytes are copied out before Reset rewrites the buffer.
    for (int i = count; i < count_; ++i) kept.emplace_back(DocumentBytes(i));
    Reset();
    for (const std::string& document : kept) AddEncodedDocument(document);
    return;
  }
  // OP_MSG: the documents that stay move up behind the sequence's identifier.
  const std::size_t first = docStarts_.front();
  const std::size_t from = docStarts_[static_cast<std::size_t>(count)];
  const std::size_t shift = from - first;
  // With starts 100, 150 and 230 and count 2, the shift is 130 and the third document moves to
  // 100; the sequence size is patched at the next send.
  buffer_.erase(first, shift);
  docStarts_.erase(docStarts_.begin(), docStarts_.begin() + count);
  for (std::size_t& start : docStarts_) start -= shift;
  count_ -= count;
}

}  // namespace vod

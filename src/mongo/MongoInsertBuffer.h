#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mongo/BSONDocument.h"
#include "mongo/BSONWriter.h"
#include "mongo/MongoWire.h"

namespace vod {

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
  // The server stored the documents (all but the refused ones) but could not confirm the write
  // concern: its message. Empty when there was no such error.
  std::string WriteConcernError;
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
  // Sends the first count documents as one insert. Refused documents and a write concern error
  // (the documents were written all the same) are reported in the outcome (not raised). An
  // unordered insert tries every document, so all of them leave the buffer; an ordered one stops at
  // the first refused document, and the documents behind it stay in the buffer, in order, ahead of
  // the ones not sent. Failures of the command as a whole (a reply with "ok" other than 1,
  // transport errors) raise and leave all documents in the buffer. On servers without OP_MSG, count
  // must be Count().
  TInsertOutcome SendFirst(int count);
  // Removes the first count documents (for example after the command carrying them failed).
  void DropFirst(int count);
  // The encoded document at index (0-based), valid until the buffer changes.
  std::string_view DocumentBytes(int index) const;
  // Adds an encoded document as it is (its size is checked like any other document).
  void AddEncodedDocument(std::string_view bson);
  // Adds every document of other, in order (after a connection was made again, the documents of
  // the buffer bound to the old connection move to one bound to the new).
  void TakeDocumentsFrom(const TMongoInsertBuffer& other);
  // Whether the documents go out as OP_MSG (otherwise as a legacy command, one batch at a time).
  bool UsesOpMsg() const { return opMsg_; }

 private:
  void Reset();
  void CountDocument();
  // Appends the array element header of the next document (legacy servers only).
  void BeginArrayElement();
  // Sends the first end bytes of the buffer and reads the reply into reply_.
  void Exchange(std::size_t end);
  // The reply's body document, loaded into replyDocument_.
  IBSONDocument& LoadReply();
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
  TReplyBuffer reply_;
  TDocumentRef replyDocument_;
};

}  // namespace vod

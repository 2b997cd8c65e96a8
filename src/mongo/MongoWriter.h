#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/base/TextUtils.h"
#include "engine/contract/DataWriter.h"
#include "engine/contract/ResumableWriter.h"
#include "mongo/ContentTyping.h"
#include "mongo/MongoConnection.h"
#include "mongo/ObjectIdGenerator.h"
#include "mongo/ValueEncoder.h"
#include "mongo/ValueNotes.h"

namespace vod {

class TBSONWriter;
class TRunLock;
class TMongoInsertBuffer;
class TMongoWire;

// Puts the rows of a conversion into one MongoDB collection, one document per row.
//
// What a value becomes is decided once per column when the run of an item begins, from the type
// the reader gives for the column (see TValueEncoder, and ValueOptions for numeric and text
// columns); a column whose type the reader does not know is typed by the content of its texts
// (TContentTyper). NULL leaves the field out; an empty text is an empty string. A field name
// given to more than one column is made unique ("_2", "_3", ...). Values stored in another form
// than their type gives, and renamed fields, are reported at the end of the item (TakeNotices).
//
// Documents are encoded straight into the outgoing insert command. Several rows share one insert
// command, yet every row keeps the outcome it would have had on its own. The commands are
// unordered, so the server tries every document in turn and names each one it refuses (an
// ordered insert is meant to stop at the first refused document, but not every compatible server
// keeps to that: FerretDB goes on with its next internal chunk of documents, so the outcome of
// the documents behind a refused one would be unknown). A refused row is reported by itself
// through the converter's batch path: one Write call raises for it, with the texts the converter
// gives a row refused alone, and reports keep to row order. The number of rows held back is
// limited so that the converter's maximum error count stops the run at the same row as with one
// insert per row (see BeginRun). One insert per row ("[MongoWrite] BatchSize=1" in
// config.ini) is exactly the behaviour of inserting each row alone, and so is a writer whose run
// limits are not known, or a server without OP_MSG.
//
// Rows held back are reported later than the row they belong to; only several refused rows found
// by the same final flush (or by the last check before the maximum error count is reached) are
// reported together, in one entry that lists each of them.
//
// Every document gets its "_id" before it is sent: an ObjectId made here, unless a column is
// mapped to "_id" (a row whose "_id" value is empty gets one made here too). An insert whose
// connection breaks (or whose reply does not come in time, or which the server refuses because it
// is shutting down) can therefore be sent again without storing anything twice: the writer
// connects again with the same logon (ReconnectAttempts of the connection, waiting 1, 2, 4, ...
// seconds before them), sends the documents whose outcome it did not learn once more, and takes a
// duplicate-key refusal of one of them as "already stored" (for an "_id" from a column only when
// the stored document is the one sent). Each reconnection is one notice line. When the server
// stays away, the rows without a known outcome raise EDestinationLost, which ends the item: every
// row is then either confirmed stored, refused (in the rejected-row file), or not converted.
class TMongoWriter : public TDataWriter, public IMongoConnectionUser, public IResumableWriter {
 public:
  static constexpr int kDefaultBatchSize = 1000;

  TMongoWriter();
  ~TMongoWriter() override;
  TMongoWriter(const TMongoWriter&) = delete;
  TMongoWriter& operator=(const TMongoWriter&) = delete;

  // --- the writer contract ---
  TStringList FieldNames() override { return fieldNames_; }
  // A new run: each collection may be dropped once again.
  void BeginSessionRun() override;
  // Lets go of the collection's lock.
  void EndSessionRun() override;
  // Takes the lock of the collection (one run per collection on this machine: raises, naming the
  // run that holds it, when another has it), drops the collection when LoadType is "Replace" (any
  // case) and it was not dropped before in this run, then starts a new document. Raises when the
  // drop fails for another reason than a collection that does not exist.
  void BeforeWork() override;
  // Lets go of the collection's lock.
  void AfterWork() override;
  void NewRecord() override;
  void SetValue(int index, std::string_view text) override;
  // Hands the row to the current insert command and sends what is due; raises for one refused
  // row at a time (FailedCount, BatchErrorText and FailedRows describe it).
  void Write() override;
  bool IsBatch() const override { return true; }
  std::string FailedRowsText() const override;
  std::vector<TStringList> FailedRows() const override;
  std::string BatchErrorText() const override { return report_.Text; }
  std::int64_t FailedCount() const override {
    return static_cast<std::int64_t>(report_.Rows.size());
  }
  // Sends every row still held and raises once for all refused rows not yet reported.
  void FlushBatch() override;
  std::int64_t ResolvedRows() const override { return resolved_; }

  // --- resuming a broken run ---
  bool IdentityFromSource() const override { return idField_ >= 0; }
  // The made "_id"s (24 hexadecimal digits) of documents sent but not confirmed when the server
  // went away.
  TStringList TakeUnconfirmed() override;
  // The documents with those made "_id"s are deleted from the collection when the writer next
  // begins it (BeforeWork, once it holds the collection's lock).
  void Forget(const TStringList& identities) override;
  TStringList EmptiedDestinations() const override;
  void SetEmptied(const TStringList& destinations) override;
  void SetResuming(bool on) override { resuming_ = on; }
  // Rows the server stored without confirming the write concern (they are not sent again): one
  // text that names how many, where they start and the server's first message.
  TStringList TakeWarnings() override;
  // "To Collection: " + Collection.
  std::string DestDescription() const override { return "To Collection: " + Collection; }
  // Keeps the source's column names (for the texts of refused values); a writer without field
  // names takes the source's columns under their own names.
  void InitBySourceTableStruct(const TTableStruct& tableStruct) override;
  // Per field of the item just written: how many values were stored in another form than their
  // type gives (values BSON cannot hold, rounded numbers, texts that did not fit their field's
  // kind), and the fields that were renamed.
  TStringList TakeNotices() override;

  void SetConnection(TMongoConnection* connection) override { Connection = connection; }

  // --- operations of its own ---
  // The destination field of every value index, each with every "/" replaced by "_"; a name
  // that an earlier index already has gets "_2", "_3", ... (the first that is free).
  void SetFieldNames(const TStringList& names);
  // Starts a new destination: no row held, row numbers from the start.
  void NewDocument();
  // When LoadType is "replace" in any case and the collection was not dropped yet in this run:
  // drops it. A collection that does not exist is fine (logged at debug level); any other failure
  // raises, so that the rows are not added to the old ones.
  void DropCollectionIfNeed();
  // The converter tells the writer the reader and the maximum error count of the run; without
  // them the writer sends every row alone, since it cannot know where the converter would stop.
  // The column types of the reader decide what each field's values become.
  void BeginRun(const TDataReader& reader, std::int64_t maxErrors) override;
  // The same without a reader (row numbers then count from rowOffset + 1, values are typed by
  // content, an empty text is NULL), for callers that drive the writer themselves.
  void SetRunLimits(std::int64_t maxErrors, std::int64_t rowOffset);
  void ClearRunLimits() {
    limitsKnown_ = false;
    reader_ = nullptr;
  }

  // The decision for a field (by its name as stored, "/" already replaced); null when none yet.
  const TMongoFieldDecision* DecisionOf(const std::string& fieldName) const;
  // The date format decided for the field, "not_date", or empty when undecided.
  std::string DateFormatOf(const std::string& fieldName) const;
  // "int64", "float", "bool", "not_number", or empty when undecided.
  std::string ValueKindOf(const std::string& fieldName) const;
  // Insert commands sent since the writer was made.
  int InsertCommands() const { return insertCommands_; }
  // Connections made again since the writer was made.
  int Reconnects() const { return reconnects_; }

  std::string Collection;
  std::string LoadType;
  // How numeric and text columns are stored (session keys, see the destination options).
  TValueOptions ValueOptions;
  TMongoConnection* Connection = nullptr;  // not owned
  // Documents per insert command; 0 takes "[MongoWrite] BatchSize" of config.ini (default 1000).
  // The server's maxWriteBatchSize and message size limits always apply.
  int BatchSize = 0;

 private:
  struct TField {
    std::string Name;
    TMongoFieldDecision* Decision = nullptr;
    // What the values become; null until a run with a reader begins (typed by content then).
    const TValuePlan* Plan = nullptr;
    TValueNotes Notes;
  };

  // Lost: the server went away before the row's outcome was known (not converted).
  enum class TRowState : std::uint8_t { Open, Pending, Stored, Failed, Lost };

  // One row from NewRecord until its outcome is reported.
  struct TRow {
    std::string Position;  // " Row " + the row's number, as the reader names it
    TRowState State = TRowState::Open;
    std::string Values;               // the value texts, back to back
    std::vector<std::uint32_t> Ends;  // end offset of each value in Values
    bool Refused = false;             // refused before it reached the server
    bool SetValueFailed = false;      // refused while its values were set (else by the server)
    int Column = 0;                   // the column whose value was refused
    std::string Message;
    TObjectId Id;  // the "_id" made here, when IdMade
    bool IdMade = false;
    bool HasId = false;  // the mapped "_id" column gave a value
    // Sent in a command whose outcome never came: a duplicate key on a later send may be itself.
    bool Unconfirmed = false;
    std::string SentDocument;  // the document as sent, kept while Unconfirmed (for "_id" columns)
    int Breaks = 0;            // commands carrying the row that broke the connection
    int AloneBreaks = 0;       // of those, the ones that carried the row alone
    std::string_view Value(std::size_t i) const;
  };

  struct TReport {
    std::vector<TStringList> Rows;
    std::string Text;
  };

  // Encodes one value of the current row into the open document.
  void EncodeValue(TField& field, int index, const TRow& row, std::string_view v);
  // The Value text of a value the writer received, for reports.
  std::string PlainText(const TRow& row, std::size_t column) const;
  void FailRow(TRow& row, bool setValue, int column, std::string message);
  // After a row was handed over (or at the end of an item): sends what is due and raises when a
  // refused row is to be reported.
  void Settle(bool final);
  // Sends up to count held documents as one command and records their outcomes.
  void SendHeld(int count);
  // The command carrying the rows of sending_ broke the connection (reason): they are marked
  // unconfirmed, the connection is made again and the documents move to the new one. Raises
  // EDestinationLost when the server stays away.
  void PrepareResend(const std::string& reason);
  // Connects again (ReconnectAttempts, with waits between) and moves the held documents to the
  // new connection; one notice line when it worked. False when the server stayed away
  // (lostMessage_ says why).
  bool Reconnect(const std::string& reason);
  // Waits before a reconnect attempt; false when a stop was requested.
  bool WaitBeforeReconnect(int seconds) const;
  // Marks every row from the first one without a known outcome as lost and drops the held
  // documents; returns how many rows became lost.
  std::int64_t LoseRows();
  [[noreturn]] void ThrowLost();
  // Runs command (a drop, a delete) on the connection, connecting again when it broke; raises
  // EDestinationLost when the server stays away.
  void RunCommandReconnecting(const std::string& command);
  // Deletes the documents with those made "_id"s (24 hexadecimal digits each).
  void DeleteMade(const TStringList& identities);
  // Duplicate-key refusals of re-sent documents whose "_id" came from a column: a row whose
  // stored document is the one it sent is stored, any other is refused with its message.
  void SettleDuplicates(const std::vector<std::pair<TRow*, std::string>>& rows);
  // Reports the first n refused rows of the queue (all refused rows when n is negative).
  [[noreturn]] void Report(int n);
  void PopResolved();
  TRow& PushRow();
  TRow& Front() { return rows_[head_]; }
  TRow& At(std::size_t i) { return rows_[(head_ + i) % rows_.size()]; }
  const TRow& At(std::size_t i) const { return rows_[(head_ + i) % rows_.size()]; }
  void ClearRows();
  void EndItem();
  TMongoInsertBuffer& Buffer();
  int MaxBatch() const;
  std::string SourceName(int column) const;
  std::string ComposeText(const TRow& row) const;

  TStringList fieldNames_;
  std::vector<TField> fields_;
  std::unordered_map<std::string, TMongoFieldDecision> decisions_;
  TStringList sourceNames_;
  TValueEncoder encoder_;
  TContentTyper typer_;
  TStringList renames_;  // notices of the names SetFieldNames made unique

  // The current insert command, bound to the wire it was made for (Generation of the connection).
  std::unique_ptr<TMongoInsertBuffer> buffer_;
  TMongoWire* bufferWire_ = nullptr;
  std::uint64_t bufferGeneration_ = 0;
  TBSONWriter* document_ = nullptr;  // the open document of the current row, if any

  // Rows not yet reported, oldest first (a ring; slots and their buffers are reused).
  std::vector<TRow> rows_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  int held_ = 0;     // rows in the insert command, not sent yet
  int refused_ = 0;  // refused rows not yet reported

  // The current item.
  std::int64_t rowNumber_ = 0;  // rows begun
  std::int64_t errors_ = 0;  // rows the converter has counted as failed, as far as the writer knows
  int sendAt_ = 1;           // held rows that trigger a send; grows after clean sends
  int singles_ = 0;          // held rows to send one by one (their command failed as a whole)
  int batchSize_ = kDefaultBatchSize;

  bool limitsKnown_ = false;
  std::int64_t maxErrors_ = 0;
  std::int64_t rowOffset_ = 0;
  const TDataReader* reader_ = nullptr;  // not owned; the reader of the current run

  TReport report_;
  int insertCommands_ = 0;
  // Collections dropped for "Replace" in the current run (see BeginSessionRun).
  std::unordered_set<std::string> dropped_;
  // Stored rows whose write concern the server did not confirm, since the last TakeWarnings.
  std::int64_t concernRows_ = 0;
  int concernCommands_ = 0;
  std::string concernFirstRow_;
  std::string concernMessage_;
  std::vector<TRow*> sending_;  // the rows of the command being sent

  TObjectIdGenerator ids_;
  int idField_ = -1;  // the stored field named "_id", if a column is mapped to it
  int reconnects_ = 0;
  bool lost_ = false;  // the server went away in this item
  std::string lostMessage_;
  std::vector<TObjectId> unconfirmedIds_;
  std::int64_t resolved_ = 0;  // see ResolvedRows
  bool resuming_ = false;
  TStringList forget_;  // see Forget
  // The lock of the collection being written (see BeforeWork).
  std::unique_ptr<TRunLock> lock_;
};

}  // namespace vod

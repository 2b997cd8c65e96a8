#include "mongo/MongoWriter.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "app/base/AppSettings.h"
#include "app/base/Exception.h"
#include "app/base/Log.h"
#include "app/base/RunLock.h"
#include "app/base/Utf8.h"
#include "engine/BadFileCreator.h"
#include "engine/contract/DataReader.h"
#include "engine/contract/StopRequest.h"
#include "mongo/BSONWriter.h"
#include "mongo/JsonBSON.h"
#include "mongo/MongoErrors.h"
#include "mongo/MongoInsertBuffer.h"
#include "mongo/MongoWire.h"
#include "mongo/MongoWireQuery.h"
#include "source/types/TableStruct.h"

namespace vod {

std::string_view TMongoWriter::TRow::Value(std::size_t i) const {
  if (i >= Ends.size()) return {};
  const std::size_t begin = i == 0 ? 0 : Ends[i - 1];
  return std::string_view(Values).substr(begin, Ends[i] - begin);
}

TMongoWriter::TMongoWriter() = default;

TMongoWriter::~TMongoWriter() = default;

void TMongoWriter::SetFieldNames(const TStringList& names) {
  fieldNames_.clear();
  fields_.clear();
  renames_.clear();
  fieldNames_.reserve(names.size());
  fields_.reserve(names.size());
  std::unordered_set<std::string> taken;
  for (const std::string& name : names) {
    std::string stored = name;
    std::replace(stored.begin(), stored.end(), '/', '_');
    taken.insert(stored);
  }
  std::unordered_set<std::string> used;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string stored = names[i];
    std::replace(stored.begin(), stored.end(), '/', '_');
    if (used.count(stored) != 0) {
      // A document keeps one value per name: the later column gets the first free name.
      std::string unique;
      for (int n = 2;; ++n) {
        unique = stored + "_" + std::to_string(n);
        if (taken.count(unique) == 0) break;
      }
      renames_.push_back("The field name \"" + stored +
                         "\" is given to more than one column: column " + std::to_string(i) +
                         " is stored as \"" + unique + "\"");
      taken.insert(unique);
      stored = std::move(unique);
    }
    used.insert(stored);
    fieldNames_.push_back(stored);
    TField field;
    field.Decision = &decisions_[stored];
    field.Name = std::move(stored);
    fields_.push_back(std::move(field));
  }
  idField_ = -1;
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].Name == "_id") idField_ = static_cast<int>(i);
}

void TMongoWriter::InitBySourceTableStruct(const TTableStruct& tableStruct) {
  sourceNames_ = tableStruct.Fields.empty() ? tableStruct.FieldNames : tableStruct.Fields;
  if (fieldNames_.empty()) SetFieldNames(sourceNames_);
}

void TMongoWriter::BeginRun(const TDataReader& reader, std::int64_t maxErrors) {
  SetRunLimits(maxErrors, 0);
  reader_ = &reader;
  // Each column's type decides, once for the item, what its values become.
  encoder_.ClearPlans();
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const int column = static_cast<int>(i);
    const TColumnType* type = column < reader.FieldCount() ? reader.ColumnType(column) : nullptr;
    fields_[i].Plan = encoder_.PlanFor(type, ValueOptions);
    fields_[i].Notes.Clear();
  }
  resolved_ = 0;
}

void TMongoWriter::SetRunLimits(std::int64_t maxErrors, std::int64_t rowOffset) {
  for (TField& field : fields_) field.Plan = nullptr;
  limitsKnown_ = true;
  maxErrors_ = std::max<std::int64_t>(0, maxErrors);
  rowOffset_ = std::max<std::int64_t>(0, rowOffset);
  reader_ = nullptr;
}

const TMongoFieldDecision* TMongoWriter::DecisionOf(const std::string& fieldName) const {
  const auto found = decisions_.find(fieldName);
  return found == decisions_.end() ? nullptr : &found->second;
}

std::string TMongoWriter::DateFormatOf(const std::string& fieldName) const {
  const TMongoFieldDecision* d = DecisionOf(fieldName);
  if (!d || d->Date == TMongoFieldDecision::TDate::Undecided) return "";
  return d->Date == TMongoFieldDecision::TDate::NotDate ? "not_date" : d->DateFormat;
}

std::string TMongoWriter::ValueKindOf(const std::string& fieldName) const {
  const TMongoFieldDecision* d = DecisionOf(fieldName);
  if (!d) return "";
  switch (d->Kind) {
    case TMongoFieldDecision::TKind::Int64:
      return "int64";
    case TMongoFieldDecision::TKind::Float:
      return "float";
    case TMongoFieldDecision::TKind::Bool:
      return "bool";
    case TMongoFieldDecision::TKind::NotNumber:
      return "not_number";
    case TMongoFieldDecision::TKind::Undecided:
      break;
  }
  return "";
}

// --- destination ---

void TMongoWriter::BeginSessionRun() {
  dropped_.clear();
  lock_.reset();
}

void TMongoWriter::EndSessionRun() {
  lock_.reset();
}

void TMongoWriter::AfterWork() {
  lock_.reset();
}

void TMongoWriter::BeforeWork() {
  if (Connection != nullptr) {
    const std::string where = Connection->Host + ":" + std::to_string(Connection->Port);
    const std::string key =
        "mongo " + LowerCase(where) + " " + Connection->Database + "." + Collection;
    if (!lock_ || lock_->Key() != key) {
      lock_.reset();
      lock_ = std::make_unique<TRunLock>(
          key, "Another run on this machine is writing to the collection \"" + Collection +
                   "\" of the database \"" + Connection->Database + "\" on " + where);
    }
  }
  DropCollectionIfNeed();
  if (!forget_.empty()) {
    // Documents a broken run may have stored unconfirmed: their rows are sent again.
    DeleteMade(forget_);
    GlobalLogger().Info("Removed the documents of " + std::to_string(forget_.size()) +
                        " rows that the broken run sent without confirmation.");
    forget_.clear();
  }
  NewDocument();
}

namespace {

// The answer of a drop whose collection does not exist: NamespaceNotFound (code 26), or the bare
// message of servers that give no code.
bool IsMissingCollection(const EMongoCommandError& e) {
  return e.Code == 26 || std::string_view(e.what()).find("ns not found") != std::string_view::npos;
}

}  // namespace

void TMongoWriter::DropCollectionIfNeed() {
  if (LowerCase(LoadType) != "replace") return;
  // Several items of one run may fill the same collection: only the first empties it.
  if (dropped_.count(Collection) != 0) return;
  std::string command = "{drop:";
  AppendJsonString(command, Collection, kJsonEncoderEscaping);
  command += '}';
  try {
    // A drop that runs again after a broken connection finds nothing to drop, which is fine.
    RunCommandReconnecting(command);
  } catch (const EMongoCommandError& e) {
    if (!IsMissingCollection(e))
      throw EMongoCommandError(
          "Cannot empty the collection \"" + Collection + "\" for Replace: " + e.what(), e.Code);
    GlobalLogger().Debug("TMongoWriter.DropCollectionIfNeed: " + command + " " + e.what());
  }
  dropped_.insert(Collection);
}

void TMongoWriter::NewDocument() {
  ClearRows();
  buffer_.reset();
  bufferWire_ = nullptr;
  EndItem();
  if (BatchSize > 0) {
    batchSize_ = BatchSize;
  } else {
    batchSize_ = StrToIntDef(Trim(ConfigIniValue("MongoWrite", "BatchSize")), kDefaultBatchSize);
    if (batchSize_ < 1) batchSize_ = kDefaultBatchSize;
  }
}

void TMongoWriter::EndItem() {
  lost_ = false;
  rowNumber_ = 0;
  errors_ = 0;
  sendAt_ = 1;
  singles_ = 0;
}

TMongoInsertBuffer& TMongoWriter::Buffer() {
  if (!Connection) throw EMongoNotConnected("MongoWire: not connected");
  if (lost_) ThrowLost();
  // A connection that broke between two items, or that went away for good, is made again first.
  if (!Connection->Wire || !Connection->Wire->Socket().Connected()) {
    if (!Reconnect("MongoWire: not connected")) ThrowLost();
  } else if (!buffer_ || bufferGeneration_ != Connection->Generation()) {
    // A connection opened again by someone else: the held documents move to it.
    auto fresh = std::make_unique<TMongoInsertBuffer>(Connection->GetWire());
    // Unordered: the server tries every document and names each one it refuses.
    fresh->Start(Collection, false);
    if (buffer_) fresh->TakeDocumentsFrom(*buffer_);
    buffer_ = std::move(fresh);
    bufferWire_ = &Connection->GetWire();
    bufferGeneration_ = Connection->Generation();
  }
  return *buffer_;
}

bool TMongoWriter::WaitBeforeReconnect(int seconds) const {
  const auto stopped = [this] { return StopRequest() != nullptr && StopRequest()->Requested(); };
  for (int tenths = seconds * 10; tenths > 0; --tenths) {
    if (stopped()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return !stopped();
}

bool TMongoWriter::Reconnect(const std::string& reason) {
  std::string peer = Connection->Host + ":" + std::to_string(Connection->Port);
  if (Connection->Wire && !Connection->Wire->Socket().PeerName().empty())
    peer = Connection->Wire->Socket().PeerName();
  const bool stopping = StopRequest() != nullptr && StopRequest()->Requested();
  // When the run is being stopped, one attempt at once, so that the rows on their way can still
  // be confirmed, and no waiting.
  const int attempts =
      stopping ? std::min(1, Connection->ReconnectAttempts) : Connection->ReconnectAttempts;
  std::string last = reason;
  int waited = 0;
  int attempt = 1;
  for (; attempt <= attempts; ++attempt) {
    const int delay = stopping ? 0 : TMongoConnection::ReconnectDelaySeconds(attempt);
    if (!WaitBeforeReconnect(delay)) break;
    waited += delay;
    try {
      Connection->Reopen();
      std::unique_ptr<TMongoInsertBuffer> old = std::move(buffer_);
      buffer_ = std::make_unique<TMongoInsertBuffer>(Connection->GetWire());
      buffer_->Start(Collection, false);
      if (old) buffer_->TakeDocumentsFrom(*old);
      bufferWire_ = &Connection->GetWire();
      bufferGeneration_ = Connection->Generation();
      ++reconnects_;
      Notice("The connection to " + peer + " broke (" + reason + "); connected again after " +
             std::to_string(attempt) + (attempt == 1 ? " attempt" : " attempts") + " and " +
             std::to_string(waited) + " s.");
      return true;
    } catch (const std::exception& e) {
      last = e.what();
    }
  }
  const int made = std::min(attempt, attempts + 1) - 1;
  lostMessage_ =
      "The connection to " + peer + " broke (" + reason + ") and could not be made again";
  if (made > 0)
    lostMessage_ += " in " + std::to_string(made) + (made == 1 ? " attempt" : " attempts") +
                    " over " + std::to_string(waited) + " s (last: " + last + ")";
  if (attempt <= attempts) lostMessage_ += "; the run was stopped";
  lostMessage_ += ".";
  return false;
}

std::int64_t TMongoWriter::LoseRows() {
  std::size_t first = count_;
  for (std::size_t i = 0; i < count_; ++i) {
    const TRowState state = At(i).State;
    if (state == TRowState::Pending || state == TRowState::Open || state == TRowState::Lost) {
      first = i;
      break;
    }
  }
  std::int64_t lost = 0;
  for (std::size_t i = first; i < count_; ++i) {
    TRow& row = At(i);
    if (row.State == TRowState::Lost) continue;
    // A row refused behind one whose outcome is unknown is not reported either: a resumed run
    // reads it again.
    if (row.State == TRowState::Failed) --refused_;
    if (row.Unconfirmed && row.IdMade) unconfirmedIds_.push_back(row.Id);
    row.State = TRowState::Lost;
    ++lost;
  }
  errors_ += lost;
  document_ = nullptr;
  buffer_.reset();
  bufferWire_ = nullptr;
  bufferGeneration_ = 0;
  held_ = 0;
  singles_ = 0;
  lost_ = true;
  return lost;
}

void TMongoWriter::ThrowLost() {
  if (lostMessage_.empty()) lostMessage_ = "MongoWire: not connected";
  throw EDestinationLost(lostMessage_, LoseRows());
}

TStringList TMongoWriter::TakeUnconfirmed() {
  // Documents still to be removed for an earlier break stay to be removed.
  TStringList ids = std::exchange(forget_, {});
  for (const TObjectId& id : unconfirmedIds_) ids.push_back(id.Hex());
  unconfirmedIds_.clear();
  return ids;
}

void TMongoWriter::Forget(const TStringList& identities) {
  for (const std::string& hex : identities)
    if (hex.size() != 24 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      throw Exception("Not an ObjectId: " + hex);
  forget_ = identities;
}

void TMongoWriter::DeleteMade(const TStringList& identities) {
  std::string list;
  for (const std::string& hex : identities) {
    if (!list.empty()) list += ',';
    // The text form of an ObjectId is stored as one.
    AppendJsonString(list, std::string(kObjectIdPrefix) + hex + std::string(kObjectIdSuffix),
                     kJsonEncoderEscaping);
  }
  std::string command = "{\"delete\":";
  AppendJsonString(command, Collection, kJsonEncoderEscaping);
  command += ",\"deletes\":[{\"q\":{\"_id\":{\"$in\":[" + list + "]}},\"limit\":0}]}";
  RunCommandReconnecting(command);
}

TStringList TMongoWriter::EmptiedDestinations() const {
  TStringList names(dropped_.begin(), dropped_.end());
  std::sort(names.begin(), names.end());
  return names;
}

void TMongoWriter::SetEmptied(const TStringList& destinations) {
  dropped_.insert(destinations.begin(), destinations.end());
}

void TMongoWriter::RunCommandReconnecting(const std::string& command) {
  if (!Connection) throw EMongoNotConnected("MongoWire: not connected");
  for (;;) {
    try {
      if (!Connection->Wire || !Connection->Wire->Socket().Connected())
        throw EMongoNotConnected("MongoWire: not connected");
      Connection->RunCommand(command);
      return;
    } catch (const std::exception& e) {
      if (!BrokeConnection(e, *Connection)) throw;
      if (!Reconnect(e.what())) throw EDestinationLost(lostMessage_, 0);
    }
  }
}

int TMongoWriter::MaxBatch() const {
  if (!limitsKnown_) return 1;
  int most = batchSize_;
  if (buffer_) {
    if (!buffer_->UsesOpMsg()) return 1;
    most = std::min(most, bufferWire_->MaxWriteBatchSize());
  }
  return std::max(1, most);
}

// --- rows ---

TMongoWriter::TRow& TMongoWriter::PushRow() {
  if (count_ == rows_.size()) {
    std::vector<TRow> grown(std::max<std::size_t>(8, rows_.size() * 2));
    for (std::size_t i = 0; i < count_; ++i) grown[i] = std::move(At(i));
    rows_ = std::move(grown);
    head_ = 0;
  }
  TRow& row = At(count_++);
  row.Position.clear();
  row.State = TRowState::Open;
  row.Values.clear();
  row.Ends.clear();
  row.Refused = false;
  row.SetValueFailed = false;
  row.Column = 0;
  row.Message.clear();
  row.IdMade = false;
  row.HasId = false;
  row.Unconfirmed = false;
  row.SentDocument.clear();
  row.Breaks = 0;
  row.AloneBreaks = 0;
  return row;
}

void TMongoWriter::PopResolved() {
  // Stored: the row's outcome is final (stored, reported as refused, or failed while it was read).
  while (count_ > 0 && Front().State == TRowState::Stored) {
    head_ = (head_ + 1) % rows_.size();
    --count_;
    ++resolved_;
  }
  if (count_ == 0) head_ = 0;
}

void TMongoWriter::ClearRows() {
  if (document_ && buffer_) buffer_->DiscardDocument();
  document_ = nullptr;
  count_ = 0;
  head_ = 0;
  held_ = 0;
  refused_ = 0;
}

void TMongoWriter::FailRow(TRow& row, bool setValue, int column, std::string message) {
  if (document_ && buffer_) buffer_->DiscardDocument();
  document_ = nullptr;
  row.Refused = true;
  row.SetValueFailed = setValue;
  row.Column = column;
  row.Message = std::move(message);
}

void TMongoWriter::NewRecord() {
  if (count_ > 0 && At(count_ - 1).State == TRowState::Open) {
    // The converter ended the previous row without Write: it could not read one of its values
    // and has counted the row as failed. Its outcome is final; it leaves the queue in turn.
    if (document_ && buffer_) buffer_->DiscardDocument();
    document_ = nullptr;
    At(count_ - 1).State = TRowState::Stored;
    ++errors_;
  }
  TRow& row = PushRow();
  ++rowNumber_;
  row.Position =
      reader_ ? reader_->PositionText() : " Row " + std::to_string(rowOffset_ + rowNumber_);
  try {
    document_ = &Buffer().BeginDocument();
    if (idField_ < 0) {
      row.Id = ids_.Next();
      row.IdMade = true;
      document_->AppendObjectId("_id", row.Id);
    }
  } catch (const EDestinationLost&) {
    throw;
  } catch (const std::exception& e) {
    FailRow(row, false, 0, e.what());
  }
}

void TMongoWriter::SetValue(int index, std::string_view text) {
  if (count_ == 0) return;
  TRow& row = At(count_ - 1);
  if (row.State != TRowState::Open) return;
  row.Values.append(text);
  row.Ends.push_back(static_cast<std::uint32_t>(row.Values.size()));
  if (row.Refused) return;
  if (index < 0 || static_cast<std::size_t>(index) >= fields_.size()) {
    FailRow(row, true, index, "List index out of bounds (" + std::to_string(index) + ")");
    return;
  }
  TField& field = fields_[static_cast<std::size_t>(index)];
  try {
    if (index == idField_) {
      const std::size_t before = document_->Size();
      EncodeValue(field, index, row, text);
      row.HasId = document_->Size() != before;
    } else {
      EncodeValue(field, index, row, text);
    }
  } catch (const std::exception& e) {
    FailRow(row, true, index, e.what());
  }
}

void TMongoWriter::EncodeValue(TField& field, int index, const TRow& row, std::string_view v) {
  if (v.empty()) {
    // NULL is left out of the document; an empty text is an empty string. Without a reader an
    // empty text is all there is to know.
    if (reader_ == nullptr || reader_->IsNull(index)) return;
    document_->AppendString(field.Name, v);
    return;
  }
  field.Notes.Position = &row.Position;
  if (field.Plan == nullptr || field.Plan->Kind == TValueKind::ByContent)
    typer_.Encode(*document_, field.Name, *field.Decision, v, field.Notes);
  else
    encoder_.Encode(*document_, field.Name, *field.Plan, v, field.Notes);
}

void TMongoWriter::Write() {
  if (count_ == 0) return;
  TRow& row = At(count_ - 1);
  if (row.State != TRowState::Open) return;
  if (row.Refused) {
    row.State = TRowState::Failed;
    ++refused_;
  } else {
    try {
      if (idField_ >= 0 && !row.HasId) {
        // No "_id" value in this row: one made here, so that a second send finds the first.
        row.Id = ids_.Next();
        row.IdMade = true;
        document_->AppendObjectId("_id", row.Id);
      }
      document_ = nullptr;
      buffer_->EndDocument();
      row.State = TRowState::Pending;
      ++held_;
    } catch (const std::exception& e) {
      row.SetValueFailed = false;
      row.Message = e.what();
      row.State = TRowState::Failed;
      ++refused_;
    }
  }
  document_ = nullptr;
  Settle(false);
}

void TMongoWriter::FlushBatch() {
  if (count_ > 0 && At(count_ - 1).State == TRowState::Open) {
    if (document_ && buffer_) buffer_->DiscardDocument();
    document_ = nullptr;
    At(count_ - 1).State = TRowState::Stored;
    ++errors_;
  }
  // The item ends with this flush, however it ends; except when the destination went away just
  // now: the rows refused before that are still to be reported, by the next flush.
  struct TEndOfItem {
    TMongoWriter* Writer;
    bool Keep = false;
    ~TEndOfItem() {
      if (Keep) return;
      Writer->ClearRows();
      Writer->EndItem();
    }
  } endOfItem{this};
  try {
    Settle(true);
  } catch (const EDestinationLost&) {
    endOfItem.Keep = true;
    throw;
  }
}

void TMongoWriter::Settle(bool final) {
  const bool alone = MaxBatch() <= 1;
  bool resolveAll = final || alone;
  if (!resolveAll && maxErrors_ > 0 && errors_ + refused_ + held_ > maxErrors_) {
    // Every held row could be refused and the last of them stop the run here: their outcomes
    // are needed now, so that the converter counts them before it reads another row.
    resolveAll = true;
  }
  if (resolveAll) {
    while (held_ > 0) SendHeld(singles_ > 0 ? 1 : std::min(held_, MaxBatch()));
    PopResolved();
    if (refused_ == 0) return;
    if (final || alone || errors_ + refused_ > maxErrors_) Report(-1);
    Report(1);
  }
  bool reportFront = false;
  for (;;) {
    PopResolved();
    if (count_ > 0 && Front().State == TRowState::Failed) reportFront = true;
    if (held_ == 0) break;
    const bool full = buffer_ && buffer_->Full();
    // Held rows are sent when enough have gathered, or sooner when a refused row waits behind
    // them (reports keep to row order). Once a report is due, only a full command is sent.
    const bool due = held_ >= sendAt_ || refused_ > 0;
    if (!full && (reportFront || !due)) break;
    SendHeld(singles_ > 0 ? 1 : std::min(held_, sendAt_));
  }
  if (reportFront) Report(1);
}

void TMongoWriter::SendHeld(int count) {
  count = std::clamp(count, 1, held_);
  // The first count held rows, in order: the documents of the command.
  sending_.clear();
  for (std::size_t i = 0; i < count_ && static_cast<int>(sending_.size()) < count; ++i)
    if (At(i).State == TRowState::Pending) sending_.push_back(&At(i));
  if (resuming_ && idField_ >= 0) {
    // Rows after a break: each may have been stored before it, under its own "_id".
    for (std::size_t k = 0; k < sending_.size(); ++k) {
      TRow& row = *sending_[k];
      if (row.Unconfirmed || row.IdMade) continue;
      row.SentDocument = std::string(buffer_->DocumentBytes(static_cast<int>(k)));
      row.Unconfirmed = true;
    }
  }
  const auto fail = [this](TRow& row, const std::string& message) {
    row.State = TRowState::Failed;
    row.SetValueFailed = false;
    row.Message = message;
    --held_;
    ++refused_;
  };
  TInsertOutcome outcome;
  for (;;) {
    ++insertCommands_;
    try {
      outcome = buffer_->SendFirst(count);
      break;
    } catch (const std::exception& e) {
      if (BrokeConnection(e, *Connection)) {
        // A command that breaks the connection once more after it was made again may carry a
        // document the server cannot take (some servers close the connection on it): its rows
        // go one by one, and a row that breaks the connection alone twice is refused.
        bool again = false;
        for (TRow* row : sending_) {
          again = again || row->Breaks > 0;
          ++row->Breaks;
          if (count == 1) ++row->AloneBreaks;
        }
        PrepareResend(e.what());
        if (!again) continue;
        if (count > 1) {
          singles_ = count;
          return;
        }
        if (sending_.front()->AloneBreaks < 2) continue;
        buffer_->DropFirst(1);
        fail(*sending_.front(),
             std::string("The server closed the connection on this document twice: ") + e.what());
        if (singles_ > 0) --singles_;
        return;
      }
      sendAt_ = 1;
      if (dynamic_cast<const EMongoCommandError*>(&e) != nullptr) {
        // The server refused the command as a whole: which row it objects to shows when they
        // go one by one.
        if (count > 1) {
          singles_ = count;
          return;
        }
        buffer_->DropFirst(1);
        fail(*sending_.front(), e.what());
        if (singles_ > 0) --singles_;
        return;
      }
      // Other failures of the command (a message the server cannot take): the rows that were on
      // their way count as not stored.
      if (buffer_) buffer_->DropFirst(count);
      for (TRow* row : sending_) fail(*row, e.what());
      singles_ = std::max(0, singles_ - count);
      return;
    }
  }
  if (!outcome.WriteConcernError.empty()) {
    // The documents are in the collection: sending them again would store them twice.
    if (concernCommands_++ == 0) {
      concernFirstRow_ = sending_.front()->Position;
      concernMessage_ = outcome.WriteConcernError;
    }
    concernRows_ += count - outcome.Kept - static_cast<int>(outcome.Refused.size());
  }
  std::size_t next = 0;
  const int tried = count - outcome.Kept;
  std::vector<std::pair<TRow*, std::string>> duplicates;
  for (int k = 0; k < tried; ++k) {
    TRow& row = *sending_[static_cast<std::size_t>(k)];
    if (next < outcome.Refused.size() && outcome.Refused[next].Index == k) {
      const TInsertOutcome::TRefused& refused = outcome.Refused[next++];
      if (row.Unconfirmed && refused.Code == kDuplicateKeyCode) {
        if (row.IdMade) {
          // Its "_id" was made for this row alone: the earlier send stored it.
          row.State = TRowState::Stored;
          --held_;
        } else {
          duplicates.emplace_back(&row, refused.Message);
        }
        continue;
      }
      fail(row, refused.Message);
    } else {
      row.State = TRowState::Stored;
      --held_;
    }
  }
  if (!duplicates.empty()) SettleDuplicates(duplicates);
  if (!outcome.Refused.empty())
    sendAt_ = 1;
  else
    sendAt_ = std::min(sendAt_ * 2, MaxBatch());
  singles_ = std::max(0, singles_ - count);
}

void TMongoWriter::PrepareResend(const std::string& reason) {
  for (std::size_t k = 0; k < sending_.size(); ++k) {
    TRow& row = *sending_[k];
    if (!row.Unconfirmed && !row.IdMade)
      row.SentDocument = std::string(buffer_->DocumentBytes(static_cast<int>(k)));
    row.Unconfirmed = true;
  }
  if (!Reconnect(reason)) ThrowLost();
}

void TMongoWriter::SettleDuplicates(const std::vector<std::pair<TRow*, std::string>>& rows) {
  // The stored documents with the "_id"s of these rows, in one query.
  TVarArray ids;
  std::vector<TDocumentRef> sent;
  for (const auto& [row, message] : rows) {
    TDocumentRef document = NewBSONDocument();
    document->LoadFromBytes(row->SentDocument);
    ids.Items.push_back(document->Item("_id"));
    sent.push_back(document);
  }
  std::vector<TDocumentRef> stored;
  try {
    TDocumentRef filter = NewBSONDocument();
    TDocumentRef in = NewBSONDocument();
    in->SetItem("$in", TVariant(std::move(ids)));
    filter->SetItem("_id", in);
    TMongoWireQuery query(Connection->GetWire());
    query.Query(Collection, filter.get());
    for (TDocumentRef next = NewBSONDocument(); query.Next(next.get()); next = NewBSONDocument())
      stored.push_back(next);
  } catch (const std::exception& e) {
    // Whether these rows are stored cannot be told now: they stay without an outcome.
    lostMessage_ =
        std::string("Cannot read back the documents sent before the connection broke: ") + e.what();
    ThrowLost();
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    TRow& row = *rows[i].first;
    const std::string mine = sent[i]->SaveToBytes();
    bool same = false;
    for (const TDocumentRef& document : stored)
      if (document->Item("_id") == sent[i]->Item("_id")) same = document->SaveToBytes() == mine;
    --held_;
    if (same) {
      row.State = TRowState::Stored;
    } else {
      // Another row's document holds this "_id": a refusal of its own.
      row.State = TRowState::Failed;
      row.SetValueFailed = false;
      row.Message = rows[i].second;
      ++refused_;
    }
    row.SentDocument.clear();
  }
}

void TMongoWriter::Report(int n) {
  TReport report;
  std::string message;
  int taken = 0;
  for (std::size_t i = 0; i < count_ && (n < 0 || taken < n); ++i) {
    TRow& row = At(i);
    if (row.State == TRowState::Stored) continue;
    if (row.State != TRowState::Failed) break;
    if (taken > 0) report.Text += "\r\n" + message + "\r\n";
    report.Text += ComposeText(row);
    TStringList values;
    values.reserve(row.Ends.size());
    for (std::size_t v = 0; v < row.Ends.size(); ++v) values.push_back(PlainText(row, v));
    report.Rows.push_back(std::move(values));
    message = row.Message;
    row.State = TRowState::Stored;
    ++taken;
  }
  refused_ -= taken;
  errors_ += taken;
  PopResolved();
  report_ = std::move(report);
  throw EMongoException(message);
}

TStringList TMongoWriter::TakeWarnings() {
  if (concernCommands_ == 0) return {};
  std::string text = "The server stored " + std::to_string(concernRows_) + " rows in " +
                     std::to_string(concernCommands_) + " insert commands (the first from" +
                     concernFirstRow_ +
                     ") but could not confirm their write concern: " + concernMessage_;
  concernRows_ = 0;
  concernCommands_ = 0;
  concernFirstRow_.clear();
  concernMessage_.clear();
  return {text};
}

std::string TMongoWriter::PlainText(const TRow& row, std::size_t column) const {
  const std::string_view value = row.Value(column);
  // The reader hands the writer its values in the source's own form; reports show them as the
  // reader shows them.
  if (reader_ == nullptr || column >= static_cast<std::size_t>(reader_->FieldCount()))
    return std::string(value);
  return reader_->PlainValue(static_cast<int>(column), value);
}

TStringList TMongoWriter::TakeNotices() {
  TStringList notices = std::move(renames_);
  renames_.clear();
  for (TField& field : fields_) {
    TValueNotes& notes = field.Notes;
    if (notes.Empty()) continue;
    const auto add = [&](TValueNotes::TKind kind, const std::string& what) {
      const TValueNotes::TCount& count = notes.Counts[kind];
      if (count.Count == 0) return;
      notices.push_back("Field \"" + field.Name + "\": " + what + ": " +
                        std::to_string(count.Count) + " (the first at" + count.Position + ": " +
                        count.First + ")");
    };
    add(TValueNotes::AsText, "values BSON cannot hold, stored as the text the source gave");
    add(TValueNotes::Rounded, "numbers with more digits than a double holds, stored rounded");
    std::string kind = ValueKindOf(field.Name);
    if (kind.empty() || kind == "not_number") kind = DateFormatOf(field.Name);
    add(TValueNotes::Misfit,
        "values that did not fit the field's kind (" + kind + "), stored as text");
    notes.Clear();
  }
  return notices;
}

std::string TMongoWriter::SourceName(int column) const {
  if (column < 0 || static_cast<std::size_t>(column) >= sourceNames_.size()) return "";
  return sourceNames_[static_cast<std::size_t>(column)];
}

// The texts the converter gives a row that fails alone.
std::string TMongoWriter::ComposeText(const TRow& row) const {
  const std::string& position = row.Position;
  if (row.SetValueFailed) {
    std::string text = "Set Value Error, at " + position + ", Col: " + std::to_string(row.Column) +
                       " [" + SourceName(row.Column) + "], Value: ";
    text += PlainText(row, static_cast<std::size_t>(std::max(0, row.Column)));
    return text;
  }
  std::string text = "Write Data Error, at: " + position + "\r\n";
  for (std::size_t i = 0; i < row.Ends.size(); ++i) {
    const std::string value = Trim(PlainText(row, i));
    text += "Col: " + std::to_string(i) + "  Value: " + value +
            "  Length: " + std::to_string(utf8::Length(value)) + "\r\n";
  }
  return text;
}

std::vector<TStringList> TMongoWriter::FailedRows() const {
  return report_.Rows;
}

std::string TMongoWriter::FailedRowsText() const {
  std::string text;
  for (const TStringList& row : report_.Rows) text += TBadFileCreator::FormatRow(row) + "\r\n";
  return text;
}

}  // namespace vod

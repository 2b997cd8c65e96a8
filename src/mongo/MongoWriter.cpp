#include "mongo/MongoWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "app/base/AppSettings.h"
#include "app/base/DateTime.h"
#include "app/base/Exception.h"
#include "app/base/Log.h"
#include "app/base/Utf8.h"
#include "engine/BadFileCreator.h"
#include "engine/contract/DataReader.h"
#include "mongo/BSONWriter.h"
#include "mongo/JsonBSON.h"
#include "mongo/MongoErrors.h"
#include "mongo/MongoInsertBuffer.h"
#include "mongo/MongoWire.h"
#include "source/types/DateFormatParser.h"
#include "source/types/TableStruct.h"

namespace vod {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Digits that start with a zero followed by another digit ("06897"): a code such as a postal
// code or an account number, whose leading zeros a number would lose.
bool HasLeadingZero(std::string_view digits) {
  return digits.size() > 1 && digits[0] == '0' && IsDigit(digits[1]);
}

// A whole number: an optional sign and decimal digits without leading zeros, nothing else,
// within 64 bits.
bool ParseWholeNumber(std::string_view v, std::int64_t& out) {
  std::size_t i = 0;
  bool negative = false;
  if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
    negative = v[0] == '-';
    i = 1;
  }
  if (i == v.size() || HasLeadingZero(v.substr(i))) return false;
  for (std::size_t j = i; j < v.size(); ++j)
    if (!IsDigit(v[j])) return false;
  std::uint64_t magnitude = 0;
  const auto [ptr, ec] = std::from_chars(v.data() + i, v.data() + v.size(), magnitude);
  if (ec != std::errc() || ptr != v.data() + v.size()) return false;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (magnitude > kMax + 1) return false;
    out = static_cast<std::int64_t>(0 - magnitude);
  } else {
    if (magnitude > kMax) return false;
    out = static_cast<std::int64_t>(magnitude);
  }
  return true;
}

// A decimal floating-point number with "." as separator: sign, digits without leading zeros
// with an optional fraction (or a fraction alone), an optional exponent; nothing else. Values
// beyond the double range are not numbers.
bool ParseDecimalNumber(std::string_view v, double& out) {
  std::size_t i = 0;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
  if (HasLeadingZero(v.substr(i))) return false;
  std::size_t digits = 0;
  while (i < v.size() && IsDigit(v[i])) ++i, ++digits;
  if (i < v.size() && v[i] == '.') {
    ++i;
    while (i < v.size() && IsDigit(v[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
    ++i;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < v.size() && IsDigit(v[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  if (i != v.size()) return false;
  std::string_view number = v;
  if (number[0] == '+') number.remove_prefix(1);
  const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), out);
  return ec == std::errc() && ptr == number.data() + number.size() && std::isfinite(out);
}

enum class TIsoResult { NotIso, Invalid, Ok };

// An ISO date-time "yyyy-mm-ddThh:mi:ss", with an optional fraction of any length up to nine
// digits (the first three give the milliseconds) and an optional "Z" or offset (+hh, +hhmm or
// +hh:mm), which is not applied: the date-time is stored as written. Month, day, hour, minute and
// second may have one digit. Invalid when the shape fits but the numbers form no date-time.
TIsoResult ParseIsoDateTime(std::string_view v, std::int64_t& ms) {
  std::size_t p = 0;
  const auto number = [&](std::size_t minDigits, std::size_t maxDigits, int& value) {
    std::size_t n = 0;
    value = 0;
    while (p < v.size() && n < maxDigits && IsDigit(v[p])) {
      value = value * 10 + (v[p] - '0');
      ++p;
      ++n;
    }
    return n >= minDigits;
  };
  const auto expect = [&](char c) {
    if (p < v.size() && v[p] == c) {
      ++p;
      return true;
    }
    return false;
  };
  TDateTimeParts parts;
  if (!number(4, 4, parts.year) || !expect('-') || !number(1, 2, parts.month) || !expect('-') ||
      !number(1, 2, parts.day) || !expect('T') || !number(1, 2, parts.hour) || !expect(':') ||
      !number(1, 2, parts.minute) || !expect(':') || !number(1, 2, parts.second))
    return TIsoResult::NotIso;
  if (expect('.')) {
    std::size_t n = 0;
    int millisecond = 0;
    while (p < v.size() && IsDigit(v[p])) {
      if (n < 3) millisecond = millisecond * 10 + (v[p] - '0');
      ++n;
      ++p;
    }
    if (n == 0 || n > 9) return TIsoResult::NotIso;
    for (std::size_t k = n; k < 3; ++k) millisecond *= 10;
    parts.millisecond = millisecond;
  }
  if (p < v.size()) {
    if (v[p] == 'Z') {
      ++p;
    } else if (v[p] == '+' || v[p] == '-') {
      ++p;
      int hours = 0, minutes = 0;
      if (!number(1, 2, hours)) return TIsoResult::NotIso;
      expect(':');
      number(0, 2, minutes);
      if (hours > 24 || minutes > 59) return TIsoResult::NotIso;
    } else {
      return TIsoResult::NotIso;
    }
  }
  if (p != v.size()) return TIsoResult::NotIso;
  if (!IsValidDateTimeParts(parts)) return TIsoResult::Invalid;
  ms = PartsToUnixMs(parts);
  return TIsoResult::Ok;
}

// The detected formats that make a field a date field: the ISO-like ones, whose names hold all of
// "yy", "dd", "-" and "T".
bool IsDateFieldFormat(const std::string& format) {
  return format.find("yy") != std::string::npos && format.find("dd") != std::string::npos &&
         format.find('-') != std::string::npos && format.find('T') != std::string::npos;
}

// The formats that differ from "yyyy-mm-ddThh24:mi:ss" only by their fraction and time-zone
// suffix; their values are read by ParseIsoDateTime, whatever suffix each value has.
constexpr std::string_view kIsoFormat = "yyyy-mm-ddThh24:mi:ss";

bool IsIsoFamily(const std::string& format) {
  return StartsWithText(kIsoFormat, format);
}

TMongoFieldDecision::TKind KindOf(std::string_view v) {
  std::int64_t whole = 0;
  double number = 0;
  if (ParseWholeNumber(v, whole)) return TMongoFieldDecision::TKind::Int64;
  if (ParseDecimalNumber(v, number)) return TMongoFieldDecision::TKind::Float;
  if (SameText(v, "true") || SameText(v, "false")) return TMongoFieldDecision::TKind::Bool;
  return TMongoFieldDecision::TKind::NotNumber;
}

}  // namespace

std::string_view TMongoWriter::TRow::Value(std::size_t i) const {
  if (i >= Ends.size()) return {};
  const std::size_t begin = i == 0 ? 0 : Ends[i - 1];
  return std::string_view(Values).substr(begin, Ends[i] - begin);
}

TMongoWriter::TMongoWriter() : dateParser_(std::make_unique<TDateFormatParser>()) {}

TMongoWriter::~TMongoWriter() = default;

void TMongoWriter::SetFieldNames(const TStringList& names) {
  fieldNames_.clear();
  fields_.clear();
  fieldNames_.reserve(names.size());
  fields_.reserve(names.size());
  for (const std::string& name : names) {
    std::string stored = name;
    std::replace(stored.begin(), stored.end(), '/', '_');
    fieldNames_.push_back(stored);
    TField field;
    field.Decision = &decisions_[stored];
    field.Name = std::move(stored);
    fields_.push_back(std::move(field));
  }
  // A name given twice holds the value of its last index.
  for (std::size_t i = 0; i < fields_.size(); ++i)
    for (std::size_t j = i + 1; j < fields_.size(); ++j)
      if (fields_[j].Name == fields_[i].Name) {
        fields_[i].Stored = false;
        break;
      }
}

void TMongoWriter::InitBySourceTableStruct(const TTableStruct& tableStruct) {
  sourceNames_ = tableStruct.Fields.empty() ? tableStruct.FieldNames : tableStruct.Fields;
  if (fieldNames_.empty()) SetFieldNames(sourceNames_);
}

void TMongoWriter::BeginRun(const TDataReader& reader, std::int64_t maxErrors) {
  SetRunLimits(maxErrors, 0);
  reader_ = &reader;
}

void TMongoWriter::SetRunLimits(std::int64_t maxErrors, std::int64_t rowOffset) {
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

void TMongoWriter::BeforeWork() {
  DropCollectionIfNeed();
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
  if (!Connection) throw EMongoNotConnected("MongoWire: not connected");
  try {
    Connection->RunCommand(command);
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
  rowNumber_ = 0;
  errors_ = 0;
  sendAt_ = 1;
  singles_ = 0;
}

TMongoInsertBuffer& TMongoWriter::Buffer() {
  if (!Connection) throw EMongoNotConnected("MongoWire: not connected");
  TMongoWire& wire = Connection->GetWire();
  if (!buffer_ || bufferWire_ != &wire) {
    // Rows held for a connection that has been replaced cannot go out any more.
    for (std::size_t i = 0; i < count_ && held_ > 0; ++i) {
      TRow& row = At(i);
      if (row.State != TRowState::Pending) continue;
      row.State = TRowState::Failed;
      row.SetValueFailed = false;
      row.Message = "MongoWire: not connected";
      --held_;
      ++refused_;
    }
    buffer_ = std::make_unique<TMongoInsertBuffer>(wire);
    bufferWire_ = &wire;
    // Unordered: the server tries every document and names each one it refuses.
    buffer_->Start(Collection, false);
  }
  return *buffer_;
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
  return row;
}

void TMongoWriter::PopResolved() {
  while (count_ > 0 && Front().State == TRowState::Stored) {
    head_ = (head_ + 1) % rows_.size();
    --count_;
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
    // and has counted the row as failed.
    if (document_ && buffer_) buffer_->DiscardDocument();
    document_ = nullptr;
    --count_;
    ++errors_;
  }
  TRow& row = PushRow();
  ++rowNumber_;
  row.Position =
      reader_ ? reader_->PositionText() : " Row " + std::to_string(rowOffset_ + rowNumber_);
  try {
    document_ = &Buffer().BeginDocument();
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
  const TField& field = fields_[static_cast<std::size_t>(index)];
  try {
    if (field.Stored) {
      EncodeValue(field, text);
    } else {
      // A later index sets this name again: this value is only checked.
      scratch_.clear();
      TBSONWriter check(scratch_);
      check.BeginDocument();
      TBSONWriter* saved = document_;
      document_ = &check;
      try {
        EncodeValue(field, text);
      } catch (...) {
        document_ = saved;
        throw;
      }
      document_ = saved;
    }
  } catch (const std::exception& e) {
    FailRow(row, true, index, e.what());
  }
}

void TMongoWriter::EncodeValue(const TField& field, std::string_view v) {
  // An empty text is Null, which a document does not store.
  if (v.empty()) return;
  TBSONWriter& w = *document_;
  const std::string& name = field.Name;
  if (v.front() == '{' && v.back() == '}') {
    const TDocumentRef document = JsonToNewDocument(v);
    w.AppendValue(name, TVariant(document), true);
    return;
  }
  if (v.front() == '[' && v.back() == ']') {
    std::string json = "{";
    AppendJsonString(json, name, kJsonEncoderEscaping);
    json += ':';
    json += v;
    json += '}';
    const TDocumentRef holder = NewBSONDocument();
    LoadJsonInto(json, *holder);
    // Only the array itself: a text such as [1], "x": [2] is not one array and must not add
    // other fields to the document.
    if (holder->Count() != 1 || !holder->Item(name).IsArray())
      throw EJsonDecodeException("JSON array expected: " + std::string(v));
    w.AppendValue(name, holder->Item(name), true);
    return;
  }
  if (StartsWithText("Number", v)) {
    if (StartsWithText("NumberInt", v)) {
      w.AppendInt32(name, StrToInt(TextBetween(v, "(", ")")));
      return;
    }
    if (StartsWithText("NumberLong", v)) {
      // A 64-bit integer keeps every digit; only an inner text with a fraction is a double.
      const std::string inner = TextBetween(v, "(", ")");
      try {
        w.AppendInt64(name, StrToInt64(inner));
      } catch (const EConvertError&) {
        double number = 0;
        if (!ParseDecimalNumber(Trim(inner), number))
          throw EConvertError("'" + inner + "' is not a valid floating point value");
        w.AppendDouble(name, number);
      }
      return;
    }
  }
  if (StartsWithText("ISODate", v)) {
    w.AppendDateTime(name, ReadIsoDate(v).Milliseconds);
    return;
  }
  EncodeTyped(field, v);
}

void TMongoWriter::DecideDate(TMongoFieldDecision& decision, std::string_view v) {
  const std::string format = dateParser_->DetectFormat(v);
  if (IsDateFieldFormat(format)) {
    decision.Date =
        IsIsoFamily(format) ? TMongoFieldDecision::TDate::Iso : TMongoFieldDecision::TDate::Format;
    decision.DateFormat = format;
    return;
  }
  // ISO date-times whose fraction length or time-zone suffix the format table lacks (such as a
  // time stamp with two fraction digits and "Z") are date-times all the same.
  std::int64_t ms = 0;
  if (ParseIsoDateTime(v, ms) != TIsoResult::NotIso) {
    decision.Date = TMongoFieldDecision::TDate::Iso;
    decision.DateFormat = std::string(kIsoFormat);
    return;
  }
  decision.Date = TMongoFieldDecision::TDate::NotDate;
}

void TMongoWriter::EncodeTyped(const TField& field, std::string_view v) {
  TMongoFieldDecision& d = *field.Decision;
  if (d.Date == TMongoFieldDecision::TDate::Undecided) DecideDate(d, v);
  if (d.Kind == TMongoFieldDecision::TKind::Undecided) d.Kind = KindOf(v);
  TBSONWriter& w = *document_;
  const std::string& name = field.Name;
  // A value that does not fit its field's kind is stored as its text.
  switch (d.Date) {
    case TMongoFieldDecision::TDate::Iso: {
      std::int64_t ms = 0;
      if (ParseIsoDateTime(v, ms) == TIsoResult::Ok)
        w.AppendDateTime(name, ms);
      else
        w.AppendText(name, v);
      return;
    }
    case TMongoFieldDecision::TDate::Format: {
      TDateTimeParts parts;
      bool fits = false;
      try {
        fits =
            dateParser_->ParseDateTimeParts(v, d.DateFormat, parts) && IsValidDateTimeParts(parts);
      } catch (const EConvertError&) {
        fits = false;
      }
      if (fits)
        w.AppendDateTime(name, PartsToUnixMs(parts));
      else
        w.AppendText(name, v);
      return;
    }
    case TMongoFieldDecision::TDate::Undecided:
    case TMongoFieldDecision::TDate::NotDate:
      break;
  }
  switch (d.Kind) {
    case TMongoFieldDecision::TKind::Int64: {
      std::int64_t number = 0;
      if (ParseWholeNumber(v, number))
        w.AppendInt64(name, number);
      else
        w.AppendText(name, v);
      return;
    }
    case TMongoFieldDecision::TKind::Float: {
      double number = 0;
      if (ParseDecimalNumber(v, number))
        w.AppendDouble(name, number);
      else
        w.AppendText(name, v);
      return;
    }
    case TMongoFieldDecision::TKind::Bool: {
      std::int64_t whole = 0;
      double number = 0;
      if (SameText(v, "true"))
        w.AppendBool(name, true);
      else if (SameText(v, "false"))
        w.AppendBool(name, false);
      else if (ParseWholeNumber(v, whole))
        w.AppendBool(name, whole != 0);
      else if (ParseDecimalNumber(v, number))
        w.AppendBool(name, number != 0);
      else
        w.AppendText(name, v);
      return;
    }
    case TMongoFieldDecision::TKind::Undecided:
    case TMongoFieldDecision::TKind::NotNumber:
      break;
  }
  w.AppendText(name, v);
}

void TMongoWriter::Write() {
  if (count_ == 0) return;
  TRow& row = At(count_ - 1);
  if (row.State != TRowState::Open) return;
  if (row.Refused) {
    row.State = TRowState::Failed;
    ++refused_;
  } else {
    document_ = nullptr;
    try {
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
    --count_;
    ++errors_;
  }
  struct TEndOfItem {
    TMongoWriter* Writer;
    ~TEndOfItem() {
      Writer->ClearRows();
      Writer->EndItem();
    }
  } endOfItem{this};
  Settle(true);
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
  const auto fail = [this](TRow& row, const std::string& message) {
    row.State = TRowState::Failed;
    row.SetValueFailed = false;
    row.Message = message;
    --held_;
    ++refused_;
  };
  TInsertOutcome outcome;
  ++insertCommands_;
  try {
    outcome = buffer_->SendFirst(count);
  } catch (const EMongoCommandError& e) {
    // The server refused the command as a whole: which row it objects to shows when they go
    // one by one.
    sendAt_ = 1;
    if (count > 1) {
      singles_ = count;
      return;
    }
    buffer_->DropFirst(1);
    fail(*sending_.front(), e.what());
    if (singles_ > 0) --singles_;
    return;
  } catch (const std::exception& e) {
    // Transport failures: the rows that were on their way count as not stored.
    sendAt_ = 1;
    if (buffer_) buffer_->DropFirst(count);
    for (TRow* row : sending_) fail(*row, e.what());
    singles_ = std::max(0, singles_ - count);
    return;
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
  for (int k = 0; k < tried; ++k) {
    TRow& row = *sending_[static_cast<std::size_t>(k)];
    if (next < outcome.Refused.size() && outcome.Refused[next].Index == k) {
      fail(row, outcome.Refused[next++].Message);
    } else {
      row.State = TRowState::Stored;
      --held_;
    }
  }
  if (!outcome.Refused.empty())
    sendAt_ = 1;
  else
    sendAt_ = std::min(sendAt_ * 2, MaxBatch());
  singles_ = std::max(0, singles_ - count);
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
    for (std::size_t v = 0; v < row.Ends.size(); ++v) values.emplace_back(row.Value(v));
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
    text += row.Value(static_cast<std::size_t>(std::max(0, row.Column)));
    return text;
  }
  std::string text = "Write Data Error, at: " + position + "\r\n";
  for (std::size_t i = 0; i < row.Ends.size(); ++i) {
    const std::string value = Trim(row.Value(i));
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

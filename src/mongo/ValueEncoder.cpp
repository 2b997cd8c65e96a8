/*
 * Turns PostgreSQL text values into BSON in two steps. First, once per item, it builds a tree of
 * TValuePlan nodes from each column type and the session options; then it walks that tree for each
 * value. Plans are owned by plans_, and nested plans point into that store, so all stay valid
 * until ClearPlans. EncodeValue parses the text by the plan's kind and returns false when the text
 * has no such form; the caller then writes the text as a string and notes it. Arrays and
 * composites recurse through scanners kept one per depth, and on malformed text they roll the
 * writer back to its earlier size.
 */
#include "mongo/ValueEncoder.h"

#include <charconv>
#include <cmath>

#include "app/base/TextUtils.h"
#include "mongo/BSONTypes.h"
#include "mongo/BSONWriter.h"
#include "mongo/Decimal128.h"
#include "mongo/JsonToBson.h"
#include "mongo/NumberText.h"
#include "source/types/FieldType.h"

namespace vod {
namespace {

// Arrays inside composites inside arrays ...: deeper than any real type.
constexpr std::size_t kMaxDepth = 32;
// Dimensions of one array: PostgreSQL allows 6.
constexpr int kMaxDimensions = 16;

// top is true only for a whole column, so typing by content never reaches array elements or
// attributes.
TValueKind ScalarKind(std::uint32_t oid, const TValueOptions& options, bool top) {
  switch (oid) {
    case pgoid::Int2:
    case pgoid::Int4:
      return TValueKind::Int32;
    case pgoid::Int8:
    case pgoid::Oid:
      return TValueKind::Int64;
    case pgoid::Float4:
    case pgoid::Float8:
      return TValueKind::Double;
    case pgoid::Numeric:
      switch (options.Numeric) {
        case TNumericType::Double:
          return TValueKind::NumericDouble;
        case TNumericType::Decimal128:
          return TValueKind::NumericDecimal128;
        case TNumericType::String:
          return TValueKind::Text;
      }
      // Reached only for a value outside the three enumerators.
      return TValueKind::NumericDouble;
    case pgoid::Bool:
      return TValueKind::Bool;
    case pgoid::Date:
      return TValueKind::Date;
    case pgoid::Timestamp:
      return TValueKind::Timestamp;
    case pgoid::TimestampTz:
      return TValueKind::TimestampTz;
    case pgoid::Uuid:
      return TValueKind::Uuid;
    case pgoid::Bytea:
      return TValueKind::Bytes;
    case pgoid::Json:
    case pgoid::Jsonb:
      return TValueKind::Json;
    case pgoid::Text:
    case pgoid::Varchar:
    case pgoid::Bpchar:
    case pgoid::Name:
    case pgoid::Char:
    case pgoid::Unknown:
      // Only whole columns are typed by content; elements and attributes stay as they are.
      return top && options.TextByContent ? TValueKind::ByContent : TValueKind::Text;
    default:
      return TValueKind::Text;
  }
}

template <typename T>
bool ParseInteger(std::string_view text, T& value) {
  // The whole text must be a number of the type: "12a", " 12", "+12", and "3000000000" for int32
  // all fail, and the caller then stores the text.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// A double as PostgreSQL prints it: digits, NaN, Infinity, -Infinity. Out of range: false.
bool ParsePgDouble(std::string_view text, double& value) {
  // from_chars accepts "nan", "inf" and "infinity" in any case, so PostgreSQL's NaN and Infinity
  // spellings parse.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseUuid(std::string_view text, std::string& bytes) {
  // Accepts only the 36-character form with hyphens at 8, 13, 18 and 23. Hex pairs never straddle
  // a hyphen, so 32 digits give 16 bytes.
  if (text.size() != 36) return false;
  bytes.clear();
  for (std::size_t i = 0; i < 36;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return false;
      ++i;
      continue;
    }
    const int high = HexDigitValue(text[i]);
    const int low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

bool ParseByteaHex(std::string_view text, std::string& bytes) {
  // Only the hex format is read: "\x0aff" gives bytes 0x0a and 0xff, and "\x" alone gives an empty
  // value. The escape format fails and stays text.
  if (text.size() < 2 || text[0] != '\\' || text[1] != 'x' || text.size() % 2 != 0) return false;
  bytes.clear();
  for (std::size_t i = 2; i < text.size(); i += 2) {
    const int high = HexDigitValue(text[i]);
    const int low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>(high * 16 + low);
  }
  return true;
}

bool AppendStamp(TBSONWriter& w, std::string_view key, std::string_view text,
                 TPgStamp::TForm form) {
  TPgStamp stamp;
  // BC stamps and instants outside kFirstBsonDateMs..kLastBsonDateMs return false, so the caller
  // stores the printed text.
  if (!ParsePgStamp(text, form, stamp) || stamp.Bc) return false;
  const std::int64_t ms = stamp.UnixMilliseconds();
  if (ms < kFirstBsonDateMs || ms > kLastBsonDateMs) return false;
  w.AppendDateTime(key, ms);
  return true;
}

// "0", "1", ... for array positions.
std::string_view IndexKey(char (&buffer)[16], std::uint32_t index) {
  // A uint32 has at most 10 digits, so the 16-byte buffer always suffices and the error code needs
  // no check.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, index);
  (void)ec;
  return std::string_view(buffer, static_cast<std::size_t>(end - buffer));
}

}  // namespace

std::string NumericTypeName(TNumericType type) {
  // Double and any other value give "Double".
  switch (type) {
    case TNumericType::Decimal128:
      return "Decimal128";
    case TNumericType::String:
      return "String";
    case TNumericType::Double:
      break;
  }
  return "Double";
}

bool NumericTypeFromName(std::string_view name, TNumericType& type) {
  for (const TNumericType candidate :
       {TNumericType::Double, TNumericType::Decimal128, TNumericType::String}) {
    // The names are tried in turn with SameText; on no match, type is left unchanged.
    if (SameText(name, NumericTypeName(candidate))) {
      type = candidate;
      return true;
    }
  }
  return false;
}

TValueEncoder::TValueEncoder() = default;
TValueEncoder::~TValueEncoder() = default;

void TValueEncoder::ClearPlans() {
  plans_.clear();
}

const TValuePlan* TValueEncoder::PlanFor(const TColumnType* type, const TValueOptions& options) {
  return Plan(type, options, true);
}

const TValuePlan* TValueEncoder::Plan(const TColumnType* type, const TValueOptions& options,
                                      bool top) {
  // Every node, nested ones included, goes into plans_. unique_ptr keeps each node at a fixed
  // address while the vector grows, so Element and Attributes pointers stay valid.
  auto plan = std::make_unique<TValuePlan>();
  if (type == nullptr) {
    // A type that is not known is typed by content as a whole column but is plain text inside
    // arrays and composites.
    plan->Kind = top ? TValueKind::ByContent : TValueKind::Text;
  } else if (type->Shape == TColumnType::TShape::Array && type->Element) {
    plan->Kind = TValueKind::Array;
    plan->Delimiter = type->Delimiter;
    plan->Element = Plan(type->Element.get(), options, false);
  } else if (type->Shape == TColumnType::TShape::Composite) {
    plan->Kind = TValueKind::Composite;
    for (const TColumnType::TAttribute& attribute : type->Attributes)
      plan->Attributes.emplace_back(attribute.Name, Plan(attribute.Type.get(), options, false));
  } else {
    plan->Kind = ScalarKind(type->Oid, options, top);
  }
  plans_.push_back(std::move(plan));
  return plans_.back().get();
}

TPgArrayScanner& TValueEncoder::ArrayScanner(std::size_t depth) {
  // One scanner per depth, made on demand. A nested array must not reset the scanner its outer
  // array is still reading, and unique_ptr keeps the outer reference valid when the vector grows.
  while (arrayScanners_.size() <= depth)
    arrayScanners_.push_back(std::make_unique<TPgArrayScanner>());
  return *arrayScanners_[depth];
}

TPgRecordScanner& TValueEncoder::RecordScanner(std::size_t depth) {
  while (recordScanners_.size() <= depth)
    recordScanners_.push_back(std::make_unique<TPgRecordScanner>());
  return *recordScanners_[depth];
}

void TValueEncoder::Encode(TBSONWriter& writer, std::string_view key, const TValuePlan& plan,
                           std::string_view text, TValueNotes& notes) {
  // A false result leaves nothing of the value in the writer, so the text can go under the same
  // key.
  if (EncodeValue(writer, key, plan, text, notes, 0)) return;
  writer.AppendString(key, text);
  notes.Note(TValueNotes::AsText, text);
}

bool TValueEncoder::EncodeValue(TBSONWriter& w, std::string_view key, const TValuePlan& plan,
                                std::string_view text, TValueNotes& notes, std::size_t depth) {
  switch (plan.Kind) {
    case TValueKind::ByContent:
    case TValueKind::Text:
      w.AppendString(key, text);
      return true;
    case TValueKind::Int32: {
      std::int32_t number = 0;
      if (!ParseInteger(text, number)) return false;
      w.AppendInt32(key, number);
      return true;
    }
    case TValueKind::Int64: {
      std::int64_t number = 0;
      if (!ParseInteger(text, number)) return false;
      w.AppendInt64(key, number);
      return true;
    }
    case TValueKind::Double: {
      double number = 0;
      if (!ParsePgDouble(text, number)) return false;
      w.AppendDouble(key, number);
      return true;
    }
    case TValueKind::NumericDouble: {
      double number = 0;
      if (!ParsePgDouble(text, number)) return false;  // beyond the double range
      // NaN and infinities skip the exactness check, so only finite values can be noted as
      // Rounded.
      if (std::isfinite(number) && !DoubleHoldsDecimal(text, number))
        notes.Note(TValueNotes::Rounded, text);
      w.AppendDouble(key, number);
      return true;
    }
    case TValueKind::NumericDecimal128: {
      TDecimal128 number;
      if (!ParseDecimal128(text, number)) return false;
      w.AppendDecimal128(key, number.Low, number.High);
      return true;
    }
    case TValueKind::Bool:
      // Only PostgreSQL's printed forms "t" and "f" are accepted.
      if (text == "t" || text == "f") {
        w.AppendBool(key, text == "t");
        return true;
      }
      return false;
    case TValueKind::Date:
      return AppendStamp(w, key, text, TPgStamp::TForm::Date);
    case TValueKind::Timestamp:
      return AppendStamp(w, key, text, TPgStamp::TForm::Timestamp);
    case TValueKind::TimestampTz:
      return AppendStamp(w, key, text, TPgStamp::TForm::TimestampTz);
    case TValueKind::Uuid:
      // bytes_ is reused from value to value, so it stops allocating once it has grown.
      if (!ParseUuid(text, bytes_)) return false;
      w.AppendBinary(key, bsUuid, bytes_);
      return true;
    case TValueKind::Bytes:
      if (!ParseByteaHex(text, bytes_)) return false;
      w.AppendBinary(key, bsGeneric, bytes_);
      return true;
    case TValueKind::Json:
      return AppendJsonValue(w, key, text, notes);
    case TValueKind::Array:
      // Past kMaxDepth the whole nested value is refused and ends up as text.
      return depth < kMaxDepth && EncodeArray(w, key, plan, text, notes, depth);
    case TValueKind::Composite:
      return depth < kMaxDepth && EncodeComposite(w, key, plan, text, notes, depth);
  }
  return false;
}

bool TValueEncoder::EncodeArray(TBSONWriter& w, std::string_view key, const TValuePlan& plan,
                                std::string_view text, TValueNotes& notes, std::size_t depth) {
  // Recording size and open frames lets fail drop everything this array wrote, including
  // sub-arrays still open.
  const std::size_t mark = w.Size();
  const std::size_t frames = w.Depth();
  const auto fail = [&] {
    w.Buffer().resize(mark);
    w.PopFramesTo(frames);
    return false;
  };
  TPgArrayScanner& scanner = ArrayScanner(depth);
  scanner.Reset(text, plan.Delimiter);
  // The next position in each open dimension.
  std::uint32_t next[kMaxDimensions] = {};
  int level = 0;
  char buffer[16];
  for (TPgArrayScanner::TToken token;;) {
    if (!scanner.Next(token)) return fail();
    if (token == TPgArrayScanner::TToken::End) return true;
    if (token == TPgArrayScanner::TToken::Close) {
      w.End();
      --level;
      continue;
    }
    // The outermost Open takes the caller's key; every item inside takes its position in the
    // enclosing dimension. For "{{1,2},{3}}" the inner arrays get "0" and "1", and the elements 1,
    // 2 and 3 get "0", "1" and "0".
    const std::string_view itemKey = level == 0 ? key : IndexKey(buffer, next[level - 1]++);
    switch (token) {
      case TPgArrayScanner::TToken::Open:
        // Checked before BeginArray, so next is never indexed past its end.
        if (level == kMaxDimensions) return fail();
        w.BeginArray(itemKey);
        next[level++] = 0;
        break;
      case TPgArrayScanner::TToken::Null:
        w.AppendNull(itemKey);
        break;
      case TPgArrayScanner::TToken::Element:
        // An element that does not fit its kind becomes a string with a note; the array itself is
        // kept.
        if (!EncodeValue(w, itemKey, *plan.Element, scanner.Element(), notes, depth + 1)) {
          w.AppendString(itemKey, scanner.Element());
          notes.Note(TValueNotes::AsText, scanner.Element());
        }
        break;
      case TPgArrayScanner::TToken::Close:
      // Already handled above; listed so the switch covers every token.
      case TPgArrayScanner::TToken::End:
        break;
    }
  }
}

bool TValueEncoder::EncodeComposite(TBSONWriter& w, std::string_view key, const TValuePlan& plan,
                                    std::string_view text, TValueNotes& notes, std::size_t depth) {
  const std::size_t mark = w.Size();
  const std::size_t frames = w.Depth();
  const auto fail = [&] {
    w.Buffer().resize(mark);
    w.PopFramesTo(frames);
    return false;
  };
  // With no attributes, only "()" (blanks removed by Trim) is accepted, as an empty document.
  if (plan.Attributes.empty()) {
    if (Trim(text) != "()") return false;
    w.BeginSubDocument(key);
    w.End();
    return true;
  }
  TPgRecordScanner& scanner = RecordScanner(depth);
  scanner.Reset(text);
  // The document is opened before the fields so that fail's rollback removes it too.
  w.BeginSubDocument(key);
  TPgRecordScanner::TToken token;
  // Fields match attributes by position. A record with fewer fields fails here, and one with more
  // fails at the End check below.
  for (const auto& [name, attribute] : plan.Attributes) {
    if (!scanner.Next(token) || token == TPgRecordScanner::TToken::End) return fail();
    if (token == TPgRecordScanner::TToken::Null) {
      w.AppendNull(name);
    } else if (!EncodeValue(w, name, *attribute, scanner.Field(), notes, depth + 1)) {
      w.AppendString(name, scanner.Field());
      notes.Note(TValueNotes::AsText, scanner.Field());
    }
  }
  if (!scanner.Next(token) || token != TPgRecordScanner::TToken::End) return fail();
  w.End();
  return true;
}

}  // namespace vod

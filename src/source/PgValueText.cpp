/*
 * Rewrites the text the server prints for a value into the form the application writes out.
 * Booleans become true or false, bytea becomes its hex digits, timestamps take a "T", timestamptz
 * is converted to UTC ending in "Z", money is reduced to a number, and known arrays become JSON.
 * PgTextRuleFor picks a rule from the type oid, and PgValueText applies it to each value. When a
 * conversion fails, PgValueText returns raw unchanged. A converted result lives in the caller's
 * out buffer, so the returned view stays valid only while out is unchanged.
 */
#include "source/PgValueText.h"

#include <cstdint>
#include <cstdio>

#include "app/base/DateTime.h"
#include "app/base/TextUtils.h"
#include "source/types/FieldType.h"
#include "source/types/PgText.h"

namespace vod {

namespace {

// Any type not listed here passes through as Plain.
TPgTextKind ScalarKind(unsigned oid) {
  switch (oid) {
    case pgoid::Bool:
      return TPgTextKind::Bool;
    case pgoid::Bytea:
      return TPgTextKind::Bytes;
    case pgoid::Timestamp:
      return TPgTextKind::Timestamp;
    case pgoid::TimestampTz:
      return TPgTextKind::TimestampTz;
    case pgoid::Money:
      return TPgTextKind::Money;
    default:
      return TPgTextKind::Plain;
  }
}

// This decides how an array element appears in JSON: numbers bare, booleans as true or false, json
// and jsonb embedded as written, and everything else as a string.
TPgElementKind ElementJsonKind(unsigned oid) {
  switch (oid) {
    case pgoid::Int2:
    case pgoid::Int4:
    case pgoid::Int8:
    case pgoid::Float4:
    case pgoid::Float8:
    case pgoid::Numeric:
    case pgoid::Oid:
    case pgoid::Money:
      return TPgElementKind::Number;
    case pgoid::Bool:
      return TPgElementKind::Bool;
    case pgoid::Json:
    case pgoid::Jsonb:
      return TPgElementKind::Json;
    default:
      return TPgElementKind::String;
  }
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The width is a minimum and never cuts the value: value 7 with width 4 gives "0007".
void AppendPadded(std::int64_t value, int width, std::string& out) {
  char buffer[24];
  const int n =
      std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
  out.append(buffer, static_cast<std::size_t>(n));
}

// The JSON text of one array element.
void AppendJsonElement(const TPgTextRule& rule, std::string_view element, std::string& out,
                       std::string& scratch, std::string& convertScratch) {
  switch (rule.elementJson) {
    case TPgElementKind::Number:
      // A money element is first reduced by PgMoneyText, so "$1,234.50" becomes 1234.50. If the
      // result is still not a JSON number, the element is written as a string.
      if (rule.elementKind == TPgTextKind::Money) {
        if (PgMoneyText(element, scratch) && IsJsonNumber(scratch)) {
          out += scratch;
          return;
        }
      } else if (IsJsonNumber(element)) {
        out += element;
        return;
      }
      // Element texts that are not JSON numbers, such as NaN or Infinity, become JSON strings.
      AppendJsonString(out, element, TJsonEscaping{});  // NaN, Infinity
      return;
    case TPgElementKind::Bool:
      // Only the exact texts "t" and "f" become JSON booleans.
      if (element == "t" || element == "f") {
        out += element == "t" ? "true" : "false";
        return;
      }
      AppendJsonString(out, element, TJsonEscaping{});
      return;
    case TPgElementKind::Json:
      // json and jsonb elements are already JSON text, so they are copied without escaping.
      out += element;
      return;
    case TPgElementKind::String:
      break;
  }
  // A string element first goes through its scalar rule (for example, a timestamp gains its "T")
  // and is then quoted. scratch serves as the output of this inner call.
  const std::string_view text =
      PgValueText(TPgTextRule{rule.elementKind, TPgTextKind::Plain, TPgElementKind::String, ','},
                  element, scratch, convertScratch);
  AppendJsonString(out, text, TJsonEscaping{});
}

// Work buffers that keep their capacity from value to value.
TPgArrayScanner& ArrayScanner() {
  // Each thread has its own scanner. Elements are converted with scalar rules only, so the scanner
  // is never re-entered while it is in use.
  static thread_local TPgArrayScanner scanner;
  return scanner;
}

std::string& ConvertBuffer() {
  static thread_local std::string buffer;
  return buffer;
}

}  // namespace

// Maps each array type oid listed here to its element oid. For any other oid it returns false and
// leaves elementOid untouched.
bool IsKnownPgArray(unsigned oid, unsigned& elementOid) {
  switch (oid) {
    case 1000:
      elementOid = pgoid::Bool;
      return true;
    case 1001:
      elementOid = pgoid::Bytea;
      return true;
    case 1002:
      elementOid = pgoid::Char;
      return true;
    case 1003:
      elementOid = pgoid::Name;
      return true;
    case 1005:
      elementOid = pgoid::Int2;
      return true;
    case 1007:
      elementOid = pgoid::Int4;
      return true;
    case 1009:
      elementOid = pgoid::Text;
      return true;
    case 1014:
      elementOid = pgoid::Bpchar;
      return true;
    case 1015:
      elementOid = pgoid::Varchar;
      return true;
    case 1016:
      elementOid = pgoid::Int8;
      return true;
    case 1021:
      elementOid = pgoid::Float4;
      return true;
    case 1022:
      elementOid = pgoid::Float8;
      return true;
    case 1028:
      elementOid = pgoid::Oid;
      return true;
    case 1115:
      elementOid = pgoid::Timestamp;
      return true;
    case 1182:
      elementOid = pgoid::Date;
      return true;
    case 1183:
      elementOid = pgoid::Time;
      return true;
    case 1185:
      elementOid = pgoid::TimestampTz;
      return true;
    case 1187:
      elementOid = pgoid::Interval;
      return true;
    case 1231:
      elementOid = pgoid::Numeric;
      return true;
    case 1270:
      elementOid = pgoid::TimeTz;
      return true;
    case 2951:
      elementOid = pgoid::Uuid;
      return true;
    case 199:
      elementOid = pgoid::Json;
      return true;
    case 3807:
      elementOid = pgoid::Jsonb;
      return true;
    case 143:
      elementOid = pgoid::Xml;
      return true;
    case 791:
      elementOid = pgoid::Money;
      return true;
    default:
      return false;
  }
}

TPgTextRule PgArrayRuleFor(unsigned elementOid, char delimiter) {
  TPgTextRule rule;
  rule.kind = TPgTextKind::Array;
  rule.elementKind = ScalarKind(elementOid);
  rule.elementJson = ElementJsonKind(elementOid);
  rule.delimiter = delimiter;
  return rule;
}

TPgTextRule PgTextRuleFor(unsigned oid) {
  unsigned element = 0;
  // Arrays whose type is found from the oid alone use a comma as the delimiter.
  if (IsKnownPgArray(oid, element)) return PgArrayRuleFor(element, ',');
  TPgTextRule rule;
  rule.kind = ScalarKind(oid);
  return rule;
}

bool PgTimestampText(std::string_view raw, std::string& out) {
  TPgStamp stamp;
  // BC values and text that does not parse are refused, so the caller keeps raw.
  if (!ParsePgStamp(raw, TPgStamp::TForm::Timestamp, stamp) || stamp.Bc) return false;
  out.assign(raw);
  // The space between the date and the time becomes "T".
  out[raw.find(' ')] = 'T';
  return true;
}

bool PgTimestampTzUtcText(std::string_view raw, std::string& out) {
  TPgStamp stamp;
  // " BC" and anything unexpected stay as written.
  if (!ParsePgStamp(raw, TPgStamp::TForm::TimestampTz, stamp) || stamp.Bc) return false;
  // The fraction is taken off before the conversion and then appended exactly as written, so none
  // of its digits are rounded or lost.
  const std::string_view fraction = stamp.Fraction;
  stamp.Fraction = {};
  const TDateTimeParts utc = UnixMsToParts(stamp.UnixMilliseconds());
  // Instants that fall before year 1 in UTC are refused.
  if (utc.year < 1) return false;
  out.clear();
  AppendPadded(utc.year, 4, out);
  out += '-';
  AppendPadded(utc.month, 2, out);
  out += '-';
  AppendPadded(utc.day, 2, out);
  out += 'T';
  AppendPadded(utc.hour, 2, out);
  out += ':';
  AppendPadded(utc.minute, 2, out);
  out += ':';
  AppendPadded(utc.second, 2, out);
  if (!fraction.empty()) {
    out += '.';
    out += fraction;
  }
  out += 'Z';
  return true;
}

bool PgByteaHexText(std::string_view raw, std::string& out) {
  // The value needs the "\x" prefix, and any character that is not a hex digit fails the whole
  // value. A bare "\x" gives an empty text.
  if (raw.size() < 2 || raw[0] != '\\' || raw[1] != 'x') return false;
  out.clear();
  for (std::size_t i = 2; i < raw.size(); ++i) {
    const int v = HexDigitValue(raw[i]);
    if (v < 0) return false;
    out += HexDigitChar(static_cast<unsigned>(v));
  }
  return true;
}

bool PgMoneyText(std::string_view raw, std::string& out) {
  out.clear();
  bool digits = false;
  // Digits, "-" and "." are kept, and "(" becomes "-"; currency signs, group separators and ")"
  // are dropped. For example, "($1,234.50)" gives "-1234.50". Text with no digit fails.
  for (char c : raw) {
    if (IsDigit(c)) {
      out += c;
      digits = true;
    } else if (c == '-' || c == '.') {
      out += c;
    } else if (c == '(') {
      out += '-';
    }
  }
  return digits;
}

bool PgArrayJsonText(const TPgTextRule& rule, std::string_view raw, std::string& out,
                     std::string& scratch) {
  out.clear();
  TPgArrayScanner& scanner = ArrayScanner();
  scanner.Reset(raw, rule.delimiter);
  std::string& convertScratch = ConvertBuffer();
  bool first = true;
  // first records whether the next item opens a level or follows a sibling and needs a comma. For
  // example, {1,NULL,{2}} gives [1,null,[2]].
  for (TPgArrayScanner::TToken token;;) {
    if (!scanner.Next(token)) return false;
    // Explicit bounds have no JSON form: such a value stays as the server wrote it.
    if (scanner.HasBounds()) return false;
    switch (token) {
      case TPgArrayScanner::TToken::End:
        return true;
      case TPgArrayScanner::TToken::Close:
        out += ']';
        // A closed sub-array counts as an item, so whatever follows it needs a comma.
        first = false;
        continue;
      case TPgArrayScanner::TToken::Open:
        if (!first) out += ',';
        out += '[';
        first = true;
        continue;
      case TPgArrayScanner::TToken::Null:
        if (!first) out += ',';
        out += "null";
        break;
      case TPgArrayScanner::TToken::Element:
        if (!first) out += ',';
        AppendJsonElement(rule, scanner.Element(), out, scratch, convertScratch);
        break;
    }
    first = false;
  }
}

// Follows the JSON number grammar: an optional minus, then a single 0 or digits without a leading
// zero, then an optional fraction and an optional exponent, each needing at least one digit. "01",
// "1.", ".5" and "-" are all refused.
bool IsJsonNumber(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  if (i >= t.size()) return false;
  if (t[i] == '0') {
    ++i;
  } else if (IsDigit(t[i])) {
    while (i < t.size() && IsDigit(t[i])) ++i;
  } else {
    return false;
  }
  if (i < t.size() && t[i] == '.') {
    ++i;
    if (i >= t.size() || !IsDigit(t[i])) return false;
    while (i < t.size() && IsDigit(t[i])) ++i;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (i >= t.size() || !IsDigit(t[i])) return false;
    while (i < t.size() && IsDigit(t[i])) ++i;
  }
  return i == t.size();
}

std::string_view PgValueText(const TPgTextRule& rule, std::string_view raw, std::string& out,
                             std::string& scratch) {
  switch (rule.kind) {
    case TPgTextKind::Plain:
      // A plain value is returned as it is, and out is not touched.
      return raw;
    case TPgTextKind::Bool:
      if (raw == "t") return "true";
      if (raw == "f") return "false";
      return raw;
    case TPgTextKind::Bytes:
      return PgByteaHexText(raw, out) ? std::string_view(out) : raw;
    case TPgTextKind::Timestamp:
      return PgTimestampText(raw, out) ? std::string_view(out) : raw;
    case TPgTextKind::TimestampTz:
      return PgTimestampTzUtcText(raw, out) ? std::string_view(out) : raw;
    case TPgTextKind::Money:
      return PgMoneyText(raw, out) ? std::string_view(out) : raw;
    case TPgTextKind::Array:
      return PgArrayJsonText(rule, raw, out, scratch) ? std::string_view(out) : raw;
  }
  // Only reached for a kind value outside the cases above.
  return raw;
}

}  // namespace vod

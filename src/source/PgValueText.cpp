#include "source/PgValueText.h"

#include <cstdint>
#include <cstdio>

#include "app/base/TextUtils.h"
#include "source/types/FieldType.h"

namespace vod {

namespace {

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

// Reads exactly n digits at pos.
bool ReadDigits(std::string_view text, std::size_t& pos, std::size_t n, int& value) {
  if (pos + n > text.size()) return false;
  value = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[pos + i];
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  pos += n;
  return true;
}

struct Stamp {
  std::int64_t year = 0;
  int month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::string_view fraction;  // digits after the point, without it
  std::size_t end = 0;        // position after the seconds and fraction
};

// "yyyy[y...]-mm-dd hh:mi:ss[.f...]" at the start of text.
bool ParseStamp(std::string_view text, Stamp& stamp) {
  std::size_t pos = 0;
  while (pos < text.size() && IsDigit(text[pos])) {
    stamp.year = stamp.year * 10 + (text[pos] - '0');
    if (++pos > 9) return false;
  }
  if (pos < 4 || pos >= text.size() || text[pos] != '-') return false;
  ++pos;
  if (!ReadDigits(text, pos, 2, stamp.month) || pos >= text.size() || text[pos++] != '-')
    return false;
  if (!ReadDigits(text, pos, 2, stamp.day) || pos >= text.size() || text[pos++] != ' ')
    return false;
  if (!ReadDigits(text, pos, 2, stamp.hour) || pos >= text.size() || text[pos++] != ':')
    return false;
  if (!ReadDigits(text, pos, 2, stamp.minute) || pos >= text.size() || text[pos++] != ':')
    return false;
  if (!ReadDigits(text, pos, 2, stamp.second)) return false;
  if (pos < text.size() && text[pos] == '.') {
    const std::size_t start = ++pos;
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    if (pos == start) return false;
    stamp.fraction = text.substr(start, pos - start);
  }
  stamp.end = pos;
  return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

void AppendPadded(std::int64_t value, int width, std::string& out) {
  char buffer[24];
  const int n =
      std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
  out.append(buffer, static_cast<std::size_t>(n));
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Recursive parser of the array literal.
class ArrayParser {
 public:
  ArrayParser(const TPgTextRule& rule, std::string_view text, std::string& out,
              std::string& scratch)
      : rule_(rule),
        text_(text),
        out_(out),
        scratch_(scratch),
        element_(ElementBuffer()),
        convertScratch_(ConvertBuffer()) {}

  bool Parse() {
    SkipSpace();
    if (!ParseArray()) return false;
    SkipSpace();
    return pos_ == text_.size();
  }

 private:
  void SkipSpace() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
  }

  bool ParseArray() {
    if (pos_ >= text_.size() || text_[pos_] != '{') return false;
    ++pos_;
    out_ += '[';
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      out_ += ']';
      return true;
    }
    for (bool first = true;; first = false) {
      if (!first) out_ += ',';
      SkipSpace();
      if (pos_ >= text_.size()) return false;
      if (text_[pos_] == '{') {
        if (!ParseArray()) return false;
      } else if (!ParseElement()) {
        return false;
      }
      SkipSpace();
      if (pos_ >= text_.size()) return false;
      const char c = text_[pos_++];
      if (c == '}') break;
      if (c != rule_.delimiter) return false;
    }
    out_ += ']';
    return true;
  }

  bool ParseElement() {
    element_.clear();
    if (text_[pos_] == '"') {
      ++pos_;
      for (;;) {
        if (pos_ >= text_.size()) return false;
        char c = text_[pos_++];
        if (c == '"') break;
        if (c == '\\') {
          if (pos_ >= text_.size()) return false;
          c = text_[pos_++];
        }
        element_ += c;
      }
    } else {
      while (pos_ < text_.size() && text_[pos_] != rule_.delimiter && text_[pos_] != '}' &&
             text_[pos_] != '{' && text_[pos_] != '"') {
        char c = text_[pos_++];
        if (c == '\\') {
          if (pos_ >= text_.size()) return false;
          c = text_[pos_++];
        }
        element_ += c;
      }
      while (!element_.empty() && IsSpace(element_.back())) element_.pop_back();
      if (element_.empty()) return false;
      if (element_.size() == 4 && (element_[0] | 0x20) == 'n' && (element_[1] | 0x20) == 'u' &&
          (element_[2] | 0x20) == 'l' && (element_[3] | 0x20) == 'l') {
        out_ += "null";
        return true;
      }
    }
    switch (rule_.elementJson) {
      case TPgElementKind::Number:
        if (rule_.elementKind == TPgTextKind::Money) {
          if (PgMoneyText(element_, scratch_) && IsJsonNumber(scratch_)) {
            out_ += scratch_;
            return true;
          }
        } else if (IsJsonNumber(element_)) {
          out_ += element_;
          return true;
        }
        AppendJsonString(out_, element_, TJsonEscaping{});  // NaN, Infinity
        return true;
      case TPgElementKind::Bool:
        if (element_ == "t" || element_ == "f") {
          out_ += element_ == "t" ? "true" : "false";
          return true;
        }
        AppendJsonString(out_, element_, TJsonEscaping{});
        return true;
      case TPgElementKind::Json:
        out_ += element_;
        return true;
      case TPgElementKind::String:
        break;
    }
    const std::string_view text =
        PgValueText(TPgTextRule{rule_.elementKind, TPgTextKind::Plain, TPgElementKind::String, ','},
                    element_, scratch_, convertScratch_);
    AppendJsonString(out_, text, TJsonEscaping{});
    return true;
  }

  // Work buffers that keep their capacity from value to value.
  static std::string& ElementBuffer() {
    static thread_local std::string buffer;
    return buffer;
  }
  static std::string& ConvertBuffer() {
    static thread_local std::string buffer;
    return buffer;
  }

  const TPgTextRule& rule_;
  std::string_view text_;
  std::string& out_;
  std::string& scratch_;
  std::string& element_;
  std::string& convertScratch_;
  std::size_t pos_ = 0;
};

}  // namespace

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
  if (IsKnownPgArray(oid, element)) return PgArrayRuleFor(element, ',');
  TPgTextRule rule;
  rule.kind = ScalarKind(oid);
  return rule;
}

bool PgTimestampText(std::string_view raw, std::string& out) {
  Stamp stamp;
  if (!ParseStamp(raw, stamp) || stamp.end != raw.size()) return false;
  out.assign(raw);
  out[raw.find(' ')] = 'T';
  return true;
}

bool PgTimestampTzUtcText(std::string_view raw, std::string& out) {
  Stamp stamp;
  if (!ParseStamp(raw, stamp)) return false;
  std::size_t pos = stamp.end;
  if (pos >= raw.size() || (raw[pos] != '+' && raw[pos] != '-')) return false;
  const int sign = raw[pos] == '-' ? -1 : 1;
  ++pos;
  int oh = 0, om = 0, os = 0;
  if (!ReadDigits(raw, pos, 2, oh)) return false;
  if (pos < raw.size() && raw[pos] == ':') {
    ++pos;
    if (!ReadDigits(raw, pos, 2, om)) return false;
    if (pos < raw.size() && raw[pos] == ':') {
      ++pos;
      if (!ReadDigits(raw, pos, 2, os)) return false;
    }
  }
  if (pos != raw.size()) return false;  // " BC" and anything unexpected stay as written
  if (stamp.month < 1 || stamp.month > 12 || stamp.day < 1 || stamp.day > 31) return false;
  const std::int64_t offset = sign * (oh * 3600 + om * 60 + os);
  std::int64_t seconds = DaysFromCivil(stamp.year, stamp.month, stamp.day) * 86400 +
                         stamp.hour * 3600 + stamp.minute * 60 + stamp.second - offset;
  std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  std::int64_t rest = seconds - days * 86400;
  std::int64_t year = 0;
  int month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  if (year < 1) return false;
  out.clear();
  AppendPadded(year, 4, out);
  out += '-';
  AppendPadded(month, 2, out);
  out += '-';
  AppendPadded(day, 2, out);
  out += 'T';
  AppendPadded(rest / 3600, 2, out);
  out += ':';
  AppendPadded(rest % 3600 / 60, 2, out);
  out += ':';
  AppendPadded(rest % 60, 2, out);
  if (!stamp.fraction.empty()) {
    out += '.';
    out += stamp.fraction;
  }
  out += 'Z';
  return true;
}

bool PgByteaHexText(std::string_view raw, std::string& out) {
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
  ArrayParser parser(rule, raw, out, scratch);
  return parser.Parse();
}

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
  return raw;
}

}  // namespace vod

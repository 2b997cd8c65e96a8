#pragma once

#include <string>
#include <string_view>

namespace vod {

// How the text PostgreSQL sends for a column becomes the value text the reader hands out.
enum class TPgTextKind {
  Plain,        // as the server writes it (numbers, dates, times, texts, json, ...)
  Bool,         // "t"/"f" -> "true"/"false"
  Bytes,        // "\x0aff" -> "0AFF"
  Timestamp,    // "2024-01-02 03:04:05.5" -> "2024-01-02T03:04:05.5"
  TimestampTz,  // converted to UTC: "2024-01-02 03:04:05+02" -> "2024-01-02T01:04:05Z"
  Money,        // "-$1,234.56" -> "-1234.56"
  Array,        // "{1,2,NULL}" -> "[1,2,null]" when the array has no explicit bounds
};

// JSON form of array elements.
enum class TPgElementKind { String, Number, Bool, Json };

struct TPgTextRule {
  TPgTextKind kind = TPgTextKind::Plain;
  // For arrays: the conversion of each element's text and how it is written in JSON.
  TPgTextKind elementKind = TPgTextKind::Plain;
  TPgElementKind elementJson = TPgElementKind::String;
  char delimiter = ',';
};

// The rule for a column of the given type OID; arrays need the element type (elementOid, and
// the array delimiter) which the caller looks up. Returns whether oid is a known array type;
// known arrays get their rule filled in directly.
TPgTextRule PgTextRuleFor(unsigned oid);
TPgTextRule PgArrayRuleFor(unsigned elementOid, char delimiter);
bool IsKnownPgArray(unsigned oid, unsigned& elementOid);

// Converts raw (the server's text of a non-NULL value) by rule. Returns raw itself when it
// needs no change, else a view of out (which is overwritten; scratch is a work buffer). Both
// buffers keep their capacity, so converting row after row does not allocate.
std::string_view PgValueText(const TPgTextRule& rule, std::string_view raw, std::string& out,
                             std::string& scratch);

// Individual conversions; each returns false (leaving out unspecified) when raw does not have
// the expected shape, in which case the caller keeps raw unchanged.
bool PgTimestampText(std::string_view raw, std::string& out);
bool PgTimestampTzUtcText(std::string_view raw, std::string& out);
bool PgByteaHexText(std::string_view raw, std::string& out);
bool PgMoneyText(std::string_view raw, std::string& out);
bool PgArrayJsonText(const TPgTextRule& rule, std::string_view raw, std::string& out,
                     std::string& scratch);
// Whether text is a number in JSON syntax.
bool IsJsonNumber(std::string_view text);

}  // namespace vod

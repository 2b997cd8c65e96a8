#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/contract/ColumnType.h"
#include "mongo/ValueNotes.h"
#include "source/types/PgText.h"

namespace vod {

class TBSONWriter;

// How the values of numeric columns are stored: doubles (what sessions have always made),
// exact decimal128 values, or the text PostgreSQL prints.
enum class TNumericType : std::uint8_t { Double, Decimal128, String };

// "Double", "Decimal128", "String".
std::string NumericTypeName(TNumericType type);
// The type named name (any case); false when there is none.
bool NumericTypeFromName(std::string_view name, TNumericType& type);

// A session's choices of value types (keys of the section "Convert", see the destination
// options).
struct TValueOptions {
  TNumericType Numeric = TNumericType::Double;
  // Text columns are typed by their content (dates, numbers, booleans, JSON and the shell forms
  // such as ISODate(...)), for databases that keep such values in text columns. Off: a text
  // column's values are stored as strings, exactly as they are.
  bool TextByContent = false;

  bool operator==(const TValueOptions&) const = default;
};

// What the values of a column become.
enum class TValueKind : std::uint8_t {
  ByContent,  // typed by the shape of each text (columns of unknown type, or TextByContent)
  Text,       // a string, exactly as the source prints it
  Int32,
  Int64,
  Double,
  Bool,
  Date,         // a date at midnight UTC
  Timestamp,    // a date-time taken as UTC
  TimestampTz,  // a date-time with an offset, converted to UTC
  Uuid,         // binary subtype 4
  Bytes,        // binary subtype 0 from the hexadecimal form
  Json,         // an embedded document, array or scalar
  NumericDouble,
  NumericDecimal128,
  Array,      // elements by Element
  Composite,  // an embedded document of Attributes
};

// The decision for a column (or an array element, or an attribute), made once per item.
struct TValuePlan {
  TValueKind Kind = TValueKind::Text;
  char Delimiter = ',';
  const TValuePlan* Element = nullptr;
  std::vector<std::pair<std::string, const TValuePlan*>> Attributes;
};

// The earliest and latest instants a stored date may have: years 1 to 9999, the dates every
// MongoDB tool and driver can show. Milliseconds since 1970-01-01 UTC.
inline constexpr std::int64_t kFirstBsonDateMs = -62135596800000LL;  // 0001-01-01T00:00:00Z
inline constexpr std::int64_t kLastBsonDateMs = 253402300799999LL;   // 9999-12-31T23:59:59.999Z

// Decides what the values of each column become and writes them as BSON, straight into the
// outgoing buffer: no value is built as an object first, and the work buffers are kept from
// value to value.
//
// The PostgreSQL type of a column decides: smallint and integer int32; bigint and oid int64;
// real and double precision double (NaN, infinities and -0 kept); numeric by TValueOptions;
// boolean bool; date, timestamp and timestamptz a date (UTC, milliseconds; digits below the
// millisecond are dropped); uuid binary subtype 4; bytea binary subtype 0; json and jsonb an
// embedded document, array or scalar; arrays BSON arrays whose elements follow the same rules
// (NULL elements are null, dimensions nest, explicit lower bounds are not kept); composite types
// embedded documents with the attribute names (NULL attributes are null); text types strings
// (or by content, TextByContent); every other type the string PostgreSQL prints. A value BSON
// cannot hold (an infinite or BC date, a year beyond 9999, a number beyond the double range) is
// stored as the string PostgreSQL printed and noted (TValueNotes::AsText); a numeric whose
// digits a double cannot hold is stored as the nearest double and noted (Rounded).
class TValueEncoder {
 public:
  TValueEncoder();
  ~TValueEncoder();
  TValueEncoder(const TValueEncoder&) = delete;
  TValueEncoder& operator=(const TValueEncoder&) = delete;

  // Forgets every plan (at the start of an item).
  void ClearPlans();
  // The plan for a column of type; a column whose type is not known (null) is typed by content.
  // Valid until ClearPlans.
  const TValuePlan* PlanFor(const TColumnType* type, const TValueOptions& options);

  // Writes text, the source's text of a non-NULL value, as the value of key by plan (whose kind
  // is not ByContent).
  void Encode(TBSONWriter& writer, std::string_view key, const TValuePlan& plan,
              std::string_view text, TValueNotes& notes);

 private:
  const TValuePlan* Plan(const TColumnType* type, const TValueOptions& options, bool top);
  // False when the value has no form of the plan's kind: the caller stores the text.
  bool EncodeValue(TBSONWriter& writer, std::string_view key, const TValuePlan& plan,
                   std::string_view text, TValueNotes& notes, std::size_t depth);
  bool EncodeArray(TBSONWriter& writer, std::string_view key, const TValuePlan& plan,
                   std::string_view text, TValueNotes& notes, std::size_t depth);
  bool EncodeComposite(TBSONWriter& writer, std::string_view key, const TValuePlan& plan,
                       std::string_view text, TValueNotes& notes, std::size_t depth);
  TPgArrayScanner& ArrayScanner(std::size_t depth);
  TPgRecordScanner& RecordScanner(std::size_t depth);

  std::vector<std::unique_ptr<TValuePlan>> plans_;
  std::vector<std::unique_ptr<TPgArrayScanner>> arrayScanners_;
  std::vector<std::unique_ptr<TPgRecordScanner>> recordScanners_;
  std::string bytes_;
};

}  // namespace vod

/*
 * Converts field types to and from their enumerator names, sorts them into families (date-time,
 * number, blob, memo, bytes), and picks the field type for a PostgreSQL result column from its
 * type OID and type modifier. Both name functions use one table indexed by enumerator value. The
 * family tests and the OID mapping are plain switches with no shared state.
 */
#include "source/types/FieldType.h"

#include <array>

namespace vod {

namespace {

// Holds one name per enumerator, at the index equal to its value, so this order must follow the
// enumeration exactly. The size ftSingle + 1 relies on ftSingle being the last enumerator.
constexpr std::array<const char*, ftSingle + 1> kNames = {
    "ftUnknown",      "ftString",      "ftSmallint", "ftInteger",       "ftWord",
    "ftBoolean",      "ftFloat",       "ftCurrency", "ftBCD",           "ftDate",
    "ftTime",         "ftDateTime",    "ftBytes",    "ftVarBytes",      "ftAutoInc",
    "ftBlob",         "ftMemo",        "ftGraphic",  "ftFmtMemo",       "ftParadoxOle",
    "ftDBaseOle",     "ftTypedBinary", "ftCursor",   "ftFixedChar",     "ftWideString",
    "ftLargeint",     "ftADT",         "ftArray",    "ftReference",     "ftDataSet",
    "ftOraBlob",      "ftOraClob",     "ftVariant",  "ftInterface",     "ftIDispatch",
    "ftGuid",         "ftTimeStamp",   "ftFMTBcd",   "ftFixedWideChar", "ftWideMemo",
    "ftOraTimeStamp", "ftOraInterval", "ftLongWord", "ftShortint",      "ftByte",
    "ftExtended",     "ftConnection",  "ftParams",   "ftStream",        "ftTimeStampOffset",
    "ftObject",       "ftSingle",
};

}  // namespace

std::string FieldTypeName(TFieldType type) {
  const int index = static_cast<int>(type);
  // A cast can produce a value outside the enumeration. Anything below 0 or past ftSingle falls
  // back to entry 0, "ftUnknown", rather than reading past the table.
  if (index < 0 || index > ftSingle) return kNames[0];
  return kNames[static_cast<std::size_t>(index)];
}

bool FieldTypeFromName(std::string_view name, TFieldType& type) {
  // The scan is linear and case-sensitive. When nothing matches, type is left as it was, so the
  // caller must check the result.
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (name == kNames[i]) {
      type = static_cast<TFieldType>(i);
      return true;
    }
  }
  return false;
}

bool IsDateTimeType(TFieldType type) {
  switch (type) {
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
    case ftTimeStampOffset:
      return true;
    default:
      return false;
  }
}

bool IsNumberType(TFieldType type) {
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
    case ftShortint:
      return true;
    default:
      return false;
  }
}

bool IsBlobType(TFieldType type) {
  switch (type) {
    // IsBytesType also counts ftVarBytes, so a column of that type answers true to both tests.
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftOraBlob:
      return true;
    default:
      return false;
  }
}

bool IsMemoType(TFieldType type) {
  switch (type) {
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob:
    case ftWideMemo:
      return true;
    default:
      return false;
  }
}

bool IsLobType(TFieldType type) {
  return IsBlobType(type) || IsMemoType(type);
}

bool IsBytesType(TFieldType type) {
  return type == ftBytes || type == ftVarBytes;
}

TFieldType FieldTypeFromPgType(unsigned oid, int typeModifier) {
  switch (oid) {
    case pgoid::Bool:
      return ftBoolean;
    case pgoid::Bytea:
      return ftVarBytes;
    case pgoid::Char:
    case pgoid::Name:
    case pgoid::Varchar:
    case pgoid::Interval:
    case pgoid::TimeTz:
    case pgoid::Bit:
    case pgoid::Varbit:
    case pgoid::Tid:
    case pgoid::Regproc:
    case pgoid::Refcursor:
      return ftString;
    case pgoid::Bpchar:
      return ftFixedChar;
    case pgoid::Int8:
      return ftLargeint;
    case pgoid::Int2:
      return ftSmallint;
    case pgoid::Int4:
      return ftInteger;
    // These system identifiers are unsigned 32-bit values, which can exceed a signed 32-bit
    // integer, so they widen to ftLargeint.
    case pgoid::Oid:
    case pgoid::Xid:
    case pgoid::Cid:
      return ftLargeint;
    case pgoid::Float4:
    case pgoid::Float8:
      return ftFloat;
    case pgoid::Money:
      return ftCurrency;
    case pgoid::Numeric: {
      // A numeric with a declared precision that fits 18 digits reads as ftBCD; an unbounded
      // or wider one as ftFMTBcd.
      if (typeModifier >= 4) {
        // The modifier holds ((precision << 16) | scale) + 4. For example, numeric(10,2) arrives
        // as 655366; 655362 >> 16 gives precision 10, so the type is ftBCD. A column without a
        // modifier (-1) fails the test above and becomes ftFMTBcd.
        const int precision = ((typeModifier - 4) >> 16) & 0xFFFF;
        if (precision > 0 && precision <= 18) return ftBCD;
      }
      return ftFMTBcd;
    }
    case pgoid::Date:
      return ftDate;
    case pgoid::Time:
      return ftTime;
    case pgoid::Timestamp:
      return ftDateTime;
    case pgoid::TimestampTz:
      return ftTimeStampOffset;
    case pgoid::Uuid:
      return ftGuid;
    default:
      // text, json, jsonb, xml, arrays, enums, ranges, geometric and user-defined types
      return ftMemo;
  }
}

}  // namespace vod

#pragma once

#include <string>
#include <string_view>

namespace vod {

// Field type of a result column. The names ("ftString", "ftInteger", ...) appear in log texts
// and session descriptions, so the enumerators keep them.
enum TFieldType : int {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftADT,
  ftArray,
  ftReference,
  ftDataSet,
  ftOraBlob,
  ftOraClob,
  ftVariant,
  ftInterface,
  ftIDispatch,
  ftGuid,
  ftTimeStamp,
  ftFMTBcd,
  ftFixedWideChar,
  ftWideMemo,
  ftOraTimeStamp,
  ftOraInterval,
  ftLongWord,
  ftShortint,
  ftByte,
  ftExtended,
  ftConnection,
  ftParams,
  ftStream,
  ftTimeStampOffset,
  ftObject,
  ftSingle,
};

// "ftString" for ftString; "ftUnknown" for a value outside the enumeration.
std::string FieldTypeName(TFieldType type);
// The enumerator named name (exact spelling); false when there is none.
bool FieldTypeFromName(std::string_view name, TFieldType& type);

// ftDate, ftTime, ftDateTime, ftTimeStamp, ftTimeStampOffset.
bool IsDateTimeType(TFieldType type);
// ftSmallint, ftInteger, ftWord, ftFloat, ftCurrency, ftBCD, ftAutoInc, ftLargeint, ftShortint.
bool IsNumberType(TFieldType type);
// ftVarBytes, ftBlob, ftGraphic, ftOraBlob.
bool IsBlobType(TFieldType type);
// ftMemo, ftFmtMemo, ftOraClob, ftWideMemo.
bool IsMemoType(TFieldType type);
bool IsLobType(TFieldType type);
// Columns whose values read as upper-case hexadecimal: ftBytes, ftVarBytes.
bool IsBytesType(TFieldType type);

// Well-known PostgreSQL type OIDs (pg_type.oid) that the reader treats specially.
namespace pgoid {
inline constexpr unsigned Bool = 16;
inline constexpr unsigned Bytea = 17;
inline constexpr unsigned Char = 18;
inline constexpr unsigned Name = 19;
inline constexpr unsigned Int8 = 20;
inline constexpr unsigned Int2 = 21;
inline constexpr unsigned Int2Vector = 22;
inline constexpr unsigned Int4 = 23;
inline constexpr unsigned Regproc = 24;
inline constexpr unsigned Text = 25;
inline constexpr unsigned Oid = 26;
inline constexpr unsigned Tid = 27;
inline constexpr unsigned Xid = 28;
inline constexpr unsigned Cid = 29;
inline constexpr unsigned OidVector = 30;
inline constexpr unsigned Json = 114;
inline constexpr unsigned Xml = 142;
inline constexpr unsigned Float4 = 700;
inline constexpr unsigned Float8 = 701;
inline constexpr unsigned Unknown = 705;
inline constexpr unsigned Money = 790;
inline constexpr unsigned Bpchar = 1042;
inline constexpr unsigned Varchar = 1043;
inline constexpr unsigned Date = 1082;
inline constexpr unsigned Time = 1083;
inline constexpr unsigned Timestamp = 1114;
inline constexpr unsigned TimestampTz = 1184;
inline constexpr unsigned Interval = 1186;
inline constexpr unsigned TimeTz = 1266;
inline constexpr unsigned Bit = 1560;
inline constexpr unsigned Varbit = 1562;
inline constexpr unsigned Numeric = 1700;
inline constexpr unsigned Refcursor = 1790;
inline constexpr unsigned Uuid = 2950;
inline constexpr unsigned Jsonb = 3802;
inline constexpr unsigned Int8Array = 1016;
}  // namespace pgoid

// The field type of a result column of the given PostgreSQL type OID and type modifier
// (PQfmod; -1 when the column has none). Unknown and user-defined types read as text (ftMemo),
// arrays as ftMemo holding their JSON text.
TFieldType FieldTypeFromPgType(unsigned oid, int typeModifier);

}  // namespace vod

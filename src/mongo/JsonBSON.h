#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "app/base/TextUtils.h"
#include "mongo/BSONDocument.h"

// JSON text (shell flavoured: unquoted keys, ISODate("...") and new Date(y, m, d) values) to and
// from documents. Both directions work with explicit stacks and always use "." as the decimal
// separator. Decoding errors are EJsonDecodeException, encoding errors EJsonEncodeException;
// numbers and dates that do not convert raise EConvertError.
namespace vod {

// A new document filled by LoadJsonInto.
TDocumentRef JsonToNewDocument(std::string_view text);
// Parses one JSON object into the document; only blanks and control characters may follow it
// ("JSON with unexpected data past end #<position>").
void LoadJsonInto(std::string_view text, IBSONDocument& document);
// The parser itself. endPosition: the 1-based character position just after the outermost
// closing brace. A failed parse leaves the members assigned so far in the document.
void ParseJsonObject(std::string_view text, IBSONDocument& document, std::size_t& endPosition);
// Compact JSON text of a document.
std::string DocumentToJson(IBSONDocument& document);
// How the encoder writes string literals (AppendJsonString of the text utilities): "/" escaped,
// upper-case digits in \u00XX.
inline constexpr TJsonEscaping kJsonEncoderEscaping{true, true};

// The date of a text ISODate("yyyy-mm-dd") or ISODate("yyyy-mm-ddThh:nn:ss[.zzz][Z|+hh:mm]");
// a time-zone offset is ignored, nothing is converted to or from UTC.
TDateValue ReadIsoDate(std::string_view text);
// The date of the arguments of new Date(year, month, day): three comma-separated integers.
TDateValue ReadNewDate(std::string_view text);

}  // namespace vod

#pragma once

#include <string>
#include <string_view>

namespace vod {

class TBSONWriter;
struct TValueNotes;

// Writes json, one JSON value (RFC 8259, the text PostgreSQL prints for json and jsonb), as the
// BSON value of key: an object as an embedded document with every member in its order (members
// whose value is null are kept), an array as an array, strings, true, false and null as
// themselves. Whole numbers become int32 when they fit, else int64; other numbers doubles. A
// number BSON cannot hold (a whole number beyond 64 bits, a number beyond the double range) is
// written as its text and noted (AsText); one with more digits than a double holds is noted as
// rounded. Works without recursion.
//
// Returns false and leaves the writer as it was when json is not one valid JSON value, or holds
// what BSON cannot: a member name with a NUL character, an escape of a lone UTF-16 surrogate.
bool AppendJsonValue(TBSONWriter& writer, std::string_view key, std::string_view json,
                     TValueNotes& notes);

}  // namespace vod

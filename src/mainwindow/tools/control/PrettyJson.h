#pragma once

#include <string>
#include <string_view>

namespace vod {

// The JSON text indented: every member and element on a line of its own, two blanks per level,
// a blank after each colon; empty objects and arrays stay "{}" and "[]". Strings keep their
// escapes. Text that is not one JSON value fails with EJsonDecodeException naming the position.
std::string PrettyJson(std::string_view json);

}  // namespace vod

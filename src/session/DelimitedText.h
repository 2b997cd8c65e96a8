#pragma once

#include <string>
#include <string_view>

#include "app/base/TextUtils.h"

namespace vod {

// Reads a delimited list: items separated by delimiter; an item may be enclosed in double quotes
// (a doubled quote inside stands for one); outside quotes, blanks and control characters also
// separate items. A text ending in a delimiter gives a last empty item; an empty text gives none.
TStringList SplitDelimitedText(std::string_view text, char delimiter = ',');
// Joins items with delimiter; an item holding a blank, a control character, a double quote or the
// delimiter is enclosed in double quotes with inner quotes doubled.
std::string JoinDelimitedText(const TStringList& items, char delimiter = ',');

}  // namespace vod

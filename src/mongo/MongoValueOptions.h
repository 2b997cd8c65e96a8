#pragma once

#include <string>

#include "mongo/ValueEncoder.h"

namespace vod {

// The keys of TValueOptions in a session file's section: "NumericType" ("Double", "Decimal128"
// or "String"; Double when the key is missing) and "TextContentTyping" (1 or 0; 0 when
// missing).
void SaveValueOptions(const std::string& fileName, const std::string& section,
                      const TValueOptions& options);
// Raises EConvertError naming the key and the allowed values for a NumericType it does not know.
TValueOptions LoadValueOptions(const std::string& fileName, const std::string& section);

}  // namespace vod

#pragma once

#include <string>

namespace vod {

// The text of a file (a UTF-8 byte-order mark is dropped). Raises Exception naming the file and
// the reason when it cannot be read.
std::string ReadTextFile(const std::string& fileName);
// Writes text as the whole file. Raises Exception naming the file when it cannot be written.
void WriteTextFile(const std::string& fileName, const std::string& text);

}  // namespace vod

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// UTF-8 helpers. Texts in the core are UTF-8; where a length or position counts characters, it
// counts Unicode code points. Invalid bytes count as one character each.
namespace vod::utf8 {

std::size_t Length(std::string_view text);
// Byte offset of the code point with the given 0-based index (text.size() when past the end).
std::size_t ByteOffset(std::string_view text, std::size_t index);
// Code points [start, start + count) as a string.
std::string Substr(std::string_view text, std::size_t start, std::size_t count = std::string::npos);
// Decodes one code point at offset, advancing it; invalid bytes decode as themselves (0x80-0xFF).
char32_t Next(std::string_view text, std::size_t& offset);
void Append(std::string& out, char32_t codePoint);
std::u32string ToU32(std::string_view text);
std::string FromU32(std::u32string_view text);
// Each byte as the code point of the same value (ISO 8859-1 to UTF-8).
std::string FromLatin1(std::string_view bytes);
bool IsValid(std::string_view text);

}  // namespace vod::utf8

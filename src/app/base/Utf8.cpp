/*
 * Decodes and encodes UTF-8 one code point at a time. Next is the only decoder, and every reader
 * here (Length, ByteOffset, Substr, ToU32, IsValid) walks the text through it. They therefore all
 * agree that a byte which cannot begin a well-formed sequence is one character whose value is the
 * byte itself. Append is the matching encoder, used by FromU32 and FromLatin1.
 */
#include "app/base/Utf8.h"

namespace vod::utf8 {
namespace {

// Length of the sequence that starts with lead byte b, or 0 when b cannot start one.
int SequenceLength(unsigned char b) {
  if (b < 0x80) return 1;
  // Leads 0xC0 and 0xC1 could only give overlong two-byte forms of values below 0x80, so they are
  // refused here. Overlong three- and four-byte forms can only be told after decoding.
  if ((b & 0xE0) == 0xC0) return b >= 0xC2 ? 2 : 0;
  if ((b & 0xF0) == 0xE0) return 3;
  // Leads 0xF5-0xF7 match the four-byte pattern but are refused; 0xF8-0xFF fall through to 0.
  if ((b & 0xF8) == 0xF0) return b <= 0xF4 ? 4 : 0;
  return 0;
}

bool IsContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

}  // namespace

char32_t Next(std::string_view text, std::size_t& offset) {
  const auto lead = static_cast<unsigned char>(text[offset]);
  const int length = SequenceLength(lead);
  if (length == 1) {
    ++offset;
    return lead;
  }
  // A byte that cannot lead, or a sequence cut off by the end of text, advances one byte only, so
  // the following bytes are examined on their own.
  if (length == 0 || offset + static_cast<std::size_t>(length) > text.size()) {
    ++offset;
    return lead;
  }
  // 0x7F >> length keeps the payload bits of the lead: 0x1F for 2, 0x0F for 3, 0x07 for 4. For C3
  // A9: 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
  char32_t code = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[offset + static_cast<std::size_t>(i)]);
    // Only the lead is consumed, so the non-continuation byte starts the next character.
    if (!IsContinuation(b)) {
      ++offset;
      return lead;
    }
    code = (code << 6) | (b & 0x3F);
  }
  // Reject overlong forms and surrogates: treat the lead byte as a character of its own.
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  // The range check is still needed after the lead filter: F4 90 80 80 decodes to 0x110000.
  if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
    ++offset;
    return lead;
  }
  offset += static_cast<std::size_t>(length);
  return code;
}

std::size_t Length(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t offset = 0; offset < text.size(); ++count) {
    // ASCII shortcut with the same result as Next, which also consumes one byte below 0x80.
    if (static_cast<unsigned char>(text[offset]) < 0x80)
      ++offset;
    else
      Next(text, offset);
  }
  return count;
}

std::size_t ByteOffset(std::string_view text, std::size_t index) {
  std::size_t offset = 0;
  // Stops at text.size() when index is past the last character.
  for (std::size_t i = 0; i < index && offset < text.size(); ++i) Next(text, offset);
  return offset;
}

std::string Substr(std::string_view text, std::size_t start, std::size_t count) {
  const std::size_t begin = ByteOffset(text, start);
  // npos takes the rest without walking the characters.
  if (count == std::string::npos) return std::string(text.substr(begin));
  std::size_t end = begin;
  for (std::size_t i = 0; i < count && end < text.size(); ++i) Next(text, end);
  return std::string(text.substr(begin, end - begin));
}

// Picks the form by range. For example, U+20AC gives E2 82 AC.
void Append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::u32string ToU32(std::string_view text) {
  std::u32string out;
  // A code point never takes less than one byte, so text.size() bounds the result.
  out.reserve(text.size());
  for (std::size_t offset = 0; offset < text.size();) out.push_back(Next(text, offset));
  return out;
}

std::string FromU32(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) Append(out, c);
  return out;
}

std::string FromLatin1(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // The cast to unsigned char keeps bytes 0x80-0xFF as U+0080-U+00FF rather than negative values.
  // Each such byte becomes two output bytes.
  for (char c : bytes) Append(out, static_cast<unsigned char>(c));
  return out;
}

bool IsValid(std::string_view text) {
  for (std::size_t offset = 0; offset < text.size();) {
    const std::size_t before = offset;
    const auto lead = static_cast<unsigned char>(text[offset]);
    Next(text, offset);
    // Next consumes a non-ASCII byte alone only when it is invalid; a valid sequence always
    // advances two or more bytes.
    if (lead >= 0x80 && offset - before == 1) return false;
  }
  return true;
}

}  // namespace vod::utf8

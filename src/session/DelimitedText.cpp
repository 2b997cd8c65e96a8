/*
 * Splits delimited lists in a single forward scan and joins them, quoting any item the scan would
 * otherwise cut apart.
 */
#include "session/DelimitedText.h"

namespace vod {
namespace {

bool IsBlank(char c) {
  // NUL is excluded, so it stays inside an unquoted item instead of separating items.
  return c != '\0' && static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

TStringList SplitDelimitedText(std::string_view text, char delimiter) {
  TStringList items;
  std::size_t p = 0;
  const std::size_t n = text.size();
  while (p < n && IsBlank(text[p])) ++p;
  while (p < n) {
    std::string item;
    // A missing closing quote takes the rest of the text. Text right after a closing quote starts
    // a new item: "\"a\"b" gives "a" and "b".
    if (text[p] == '"') {
      ++p;
      while (p < n) {
        if (text[p] == '"') {
          if (p + 1 < n && text[p + 1] == '"') {
            item += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += text[p++];
      }
    } else {
      const std::size_t start = p;
      while (p < n && !IsBlank(text[p]) && text[p] != delimiter) ++p;
      item.assign(text.substr(start, p - start));
    }
    items.push_back(std::move(item));
    while (p < n && IsBlank(text[p])) ++p;
    if (p < n && text[p] == delimiter) {
      // An empty last item is added only when the delimiter is the very last character: "a," gives
      // "a" and "", but "a, " gives only "a".
      if (p + 1 == n) items.emplace_back();
      // Exactly one delimiter and its following blanks are consumed, so ",," gives three empty
      // items.
      do {
        ++p;
      } while (p < n && IsBlank(text[p]));
    }
  }
  return items;
}

std::string JoinDelimitedText(const TStringList& items, char delimiter) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += delimiter;
    const std::string& item = items[i];
    bool quote = false;
    for (char c : item)
      if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == delimiter) quote = true;
    if (!quote) {
      text += item;
      continue;
    }
    text += '"';
    for (char c : item) {
      if (c == '"') text += '"';
      text += c;
    }
    text += '"';
  }
  return text;
}

}  // namespace vod

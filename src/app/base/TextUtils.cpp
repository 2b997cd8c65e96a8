/*
 * Provides text helpers on byte strings: trimming, case mapping and comparison, searching and
 * replacing, splitting and joining, quote removal, number parsing, and hex and JSON output. Case
 * folding touches only A to Z, so all other bytes, UTF-8 sequences included, compare exactly. The
 * functions that count characters go through the utf8 helpers and count code points, not bytes.
 * One private parser serves StrToInt, StrToInt64, their Def variants and StrToBool, so all of them
 * accept the same number forms.
 */
#include "app/base/TextUtils.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>

#include "app/base/Exception.h"
#include "app/base/Regex.h"
#include "app/base/Utf8.h"

namespace vod {
namespace {

// Every control byte and the space count as blank; the cast keeps bytes of 0x80 and above out, so
// trimming never cuts into UTF-8 text.
bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}
char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Example: 7 gives "07", while 12 stays "12".
std::string TwoDigits(int value) {
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

// Rounds half to even, like the program's other number formatting.
long long RoundHalfEven(double value) {
  return std::llrint(value);
}

}  // namespace

std::string Trim(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string TrimLeft(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && IsBlank(text[begin])) ++begin;
  return std::string(text.substr(begin));
}

std::string TrimRight(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(0, end));
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Upper(c);
  return out;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Returns the byte offset of the first match that ignores ASCII case, e.g. FindText("Abc", "BC")
// is 1. An empty what matches at 0, and a what longer than text gives npos at once.
std::size_t FindText(std::string_view text, std::string_view what) {
  if (what.empty()) return 0;
  if (what.size() > text.size()) return std::string::npos;
  for (std::size_t i = 0; i + what.size() <= text.size(); ++i)
    if (SameText(text.substr(i, what.size()), what)) return i;
  return std::string::npos;
}

bool ContainsText(std::string_view text, std::string_view what) {
  return FindText(text, what) != std::string::npos;
}

// Matches exactly, from left to right and without overlap, e.g. "aaa" with "aa" to "b" gives "ba".
// An empty from would match everywhere, so text comes back unchanged.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  std::size_t pos = 0;
  for (std::size_t hit; (hit = text.find(from, pos)) != std::string_view::npos;
       pos = hit + from.size()) {
    out.append(text.substr(pos, hit - pos));
    out.append(to);
  }
  out.append(text.substr(pos));
  return out;
}

// Matching ignores ASCII case, and each search starts just after the previous match. Example:
// "Ab-aB" with "ab" to "x" gives "x-x".
std::string ReplaceAllText(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t hit = FindText(text.substr(pos), from);
    if (hit == std::string::npos) break;
    out.append(text.substr(pos, hit));
    out.append(to);
    pos += hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

std::string JoinText(const TStringList& list, std::string_view delimiter) {
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out.append(delimiter);
    out.append(list[i]);
  }
  return out;
}

// The whole text is trimmed first, but the pieces are not: " a,,b " split on "," gives "a", "",
// "b". An empty text gives one empty element, and an empty delimiter gives the trimmed text as the
// only element.
void SplitText(std::string_view text, std::string_view delimiter, TStringList& list) {
  list.clear();
  const std::string trimmed = Trim(text);
  std::string_view rest = trimmed;
  if (!delimiter.empty()) {
    for (std::size_t hit; (hit = rest.find(delimiter)) != std::string_view::npos;) {
      list.emplace_back(rest.substr(0, hit));
      rest.remove_prefix(hit + delimiter.size());
    }
  }
  list.emplace_back(rest);
}

TStringList SplitText(std::string_view text, std::string_view delimiter) {
  TStringList list;
  SplitText(text, delimiter, list);
  return list;
}

std::string TextAfter(std::string_view text, std::string_view marker) {
  const std::size_t hit = text.find(marker);
  if (hit == std::string_view::npos) return "";
  return std::string(text.substr(hit + marker.size()));
}

std::string TextBefore(std::string_view text, std::string_view marker) {
  const std::size_t hit = text.find(marker);
  if (hit == std::string_view::npos) return "";
  return std::string(text.substr(0, hit));
}

// Both markers use their first exact occurrence, the end marker searched after the start marker:
// "x[1]y" with "[" and "]" gives "1", and a missing marker gives "".
std::string TextBetween(std::string_view text, std::string_view start, std::string_view end) {
  return TextBefore(TextAfter(text, start), end);
}

// Takes the prefix first and the text second; EndsWithText takes the same order.
bool StartsWithText(std::string_view prefix, std::string_view text) {
  return text.substr(0, prefix.size()) == prefix && text.size() >= prefix.size();
}

bool EndsWithText(std::string_view suffix, std::string_view text) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Example: "'it''s' x" with quote ' decodes to "it's" and drops what follows the closing quote.
// With no closing quote the text is kept, and the lone leading quote is cut below, so "'abc" gives
// "abc".
std::string RemoveQuotes(std::string_view text, char quote) {
  std::string result(text);
  if (!text.empty() && text.front() == quote) {
    // Take the text up to the closing quote; a doubled quote stands for one quote character.
    std::string inner;
    bool closed = false;
    std::size_t i = 1;
    while (i < text.size()) {
      if (text[i] == quote) {
        if (i + 1 < text.size() && text[i + 1] == quote) {
          inner.push_back(quote);
          i += 2;
          continue;
        }
        closed = true;
        break;
      }
      inner.push_back(text[i]);
      ++i;
    }
    if (closed) result = inner;
  }
  const bool starts = !result.empty() && result.front() == quote;
  const bool ends = !result.empty() && result.back() == quote;
  if (starts && !ends)
    result.erase(0, 1);
  else if (ends && !starts)
    result.pop_back();
  // A result of just two quote characters, e.g. six single quotes that decode to two, becomes
  // empty, but only for " and '.
  if (result.size() == 2 && result[0] == quote && result[1] == quote &&
      (quote == '"' || quote == '\''))
    result.clear();
  return result;
}

// Counts code points from 1 and returns the position of the last match, or -1 when there is none:
// "éaé" with 'é' gives 3.
int LastIndexOfChar(char32_t character, std::string_view text) {
  int position = -1;
  int index = 0;
  for (std::size_t offset = 0; offset < text.size();) {
    ++index;
    if (utf8::Next(text, offset) == character) position = index;
  }
  return position;
}

// width counts code points, so "5" padded to 3 with '0' gives "005"; text at or above width is
// returned uncut.
std::string PadLeft(std::string_view text, std::size_t width, char32_t character) {
  const std::size_t length = utf8::Length(text);
  if (length >= width) return std::string(text);
  std::string out;
  for (std::size_t i = length; i < width; ++i) utf8::Append(out, character);
  out.append(text);
  return out;
}

// Compares whole code points and removes at most one: "ab€" with '€' gives "ab".
std::string DropTrailingChar(std::string_view text, char32_t character) {
  if (text.empty()) return "";
  const std::size_t length = utf8::Length(text);
  const std::size_t lastOffset = utf8::ByteOffset(text, length - 1);
  std::size_t offset = lastOffset;
  if (utf8::Next(text, offset) == character) return std::string(text.substr(0, lastOffset));
  return std::string(text);
}

std::string DropLastChars(std::string_view text, std::size_t n) {
  const std::size_t length = utf8::Length(text);
  // Removing as many code points as the text has, or more, leaves "".
  if (n >= length) return "";
  return std::string(text.substr(0, utf8::ByteOffset(text, length - n)));
}

// Example: a 30-character text with limit 20, head 5 and tail 5 gives the first 5 characters, the
// separator and the last 5. A tail not shorter than the text keeps the whole text after the
// separator.
std::string ShortenText(std::string_view text, std::size_t limit, std::size_t head,
                        std::size_t tail) {
  const std::size_t length = utf8::Length(text);
  if (length <= limit) return std::string(text);
  const std::size_t tailStart = tail >= length ? 0 : length - tail;
  return utf8::Substr(text, 0, head) + "   ......   " + utf8::Substr(text, tailStart);
}

std::string FirstMatch(std::string_view text, const std::string& expression) {
  // Expressions are few and reused (date patterns, value checks): compile each once.
  static std::mutex mutex;
  // Keyed by the exact expression text, and entries stay for the life of the process. The lock
  // covers only lookup and insert; the search runs outside it. No match and an empty match both
  // give "".
  static std::map<std::string, std::shared_ptr<TRegex>> cache;
  std::shared_ptr<TRegex> regex;
  {
    std::lock_guard lock(mutex);
    auto& slot = cache[expression];
    if (!slot) slot = std::make_shared<TRegex>(expression);
    regex = slot;
  }
  const TRegex::Match match = regex->Find(text);
  if (!match.found) return "";
  return std::string(text.substr(match.offset, match.length));
}

// Example: 3723456 gives hours 1, minutes 2 and a rest of 3456. With milliseconds that is
// "01:02:03.456"; without, 3.456 seconds rounds to 3, giving "01:02:03". The %.2 precision sets a
// minimum of two digits, so hours above 99 are not cut.
std::string FormatDuration(std::int64_t milliseconds, bool withMilliseconds) {
  std::int64_t rest = milliseconds;
  const std::int64_t hours = rest >= 3600000 ? rest / 3600000 : 0;
  rest -= hours * 3600000;
  const std::int64_t minutes = rest >= 60000 ? rest / 60000 : 0;
  rest -= minutes * 60000;
  char buffer[64];
  if (withMilliseconds) {
    const std::int64_t seconds = rest / 1000;
    const std::int64_t millis = rest - seconds * 1000;
    std::snprintf(buffer, sizeof buffer, "%.2lld:%.2lld:%.2lld.%.3lld",
                  static_cast<long long>(hours), static_cast<long long>(minutes),
                  static_cast<long long>(seconds), static_cast<long long>(millis));
  } else {
    const long long seconds = RoundHalfEven(static_cast<double>(rest) / 1000.0);
    std::snprintf(buffer, sizeof buffer, "%.2lld:%.2lld:%.2lld", static_cast<long long>(hours),
                  static_cast<long long>(minutes), seconds);
  }
  return buffer;
}

// Example: done 25 of total 100 after elapsed 30 gives 30 / 0.25 - 30 = 90, in the unit of
// elapsed. A zero done or total gives 0 instead of dividing by zero.
double EstimateRemaining(double done, double total, double elapsed) {
  if (done == 0 || total == 0) return 0;
  return elapsed / (done / total) - elapsed;
}

std::string ExpandDatePlaceholders(std::string_view text) {
  // Without a '#' there is nothing to replace, so the clock is not read.
  if (text.find('#') == std::string_view::npos) return std::string(text);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string out(text);
  // Local time is read once, so all placeholders share one moment. Matching ignores case, so
  // "#YYYY#" works too; #mm# is the month and #mi# the minutes.
  out = ReplaceAllText(out, "#yyyy#", std::to_string(local.tm_year + 1900));
  out = ReplaceAllText(out, "#mm#", TwoDigits(local.tm_mon + 1));
  out = ReplaceAllText(out, "#dd#", TwoDigits(local.tm_mday));
  out = ReplaceAllText(out, "#hh#", TwoDigits(local.tm_hour));
  out = ReplaceAllText(out, "#mi#", TwoDigits(local.tm_min));
  out = ReplaceAllText(out, "#ss#", TwoDigits(local.tm_sec));
  return out;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Any byte that is not a hex digit gives -1.
  return -1;
}

char HexDigitChar(unsigned value, bool upperCase) {
  // Only the low four bits count, so callers may pass a whole byte or a shifted byte.
  value &= 15;
  if (value < 10) return static_cast<char>('0' + value);
  return static_cast<char>((upperCase ? 'A' : 'a') + value - 10);
}

std::string HexText(std::string_view bytes, bool upperCase) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char b : bytes) {
    const auto v = static_cast<unsigned char>(b);
    // Two characters per byte, high half first: a byte 0x2A gives "2a", or "2A" with upperCase.
    text += HexDigitChar(v >> 4, upperCase);
    text += HexDigitChar(v, upperCase);
  }
  return text;
}

std::string HexNumber(std::uint64_t value, int width) {
  std::string text;
  do {
    // Digits are built from the low end, so a value of 0 still gives "0".
    text.insert(text.begin(), HexDigitChar(static_cast<unsigned>(value & 15)));
    value >>= 4;
  } while (value != 0);
  // width only pads with zeros and never cuts: 0x2A with width 4 gives four characters, two of
  // them leading zeros.
  if (static_cast<int>(text.size()) < width)
    text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  return text;
}

void AppendJsonString(std::string& out, std::string_view text, TJsonEscaping escaping) {
  out += '"';
  for (const char ch : text) {
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '/':
        out += escaping.Slash ? "\\/" : "/";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(ch) < 0x20) {
          const auto c = static_cast<unsigned char>(ch);
          out += "\\u00";
          out += HexDigitChar(c >> 4, escaping.UpperHex);
          out += HexDigitChar(c, escaping.UpperHex);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

// Each entry has the form name=value. The name is compared ignoring ASCII case and without
// trimming, the value is trimmed, and the first match wins. A missing name and an empty value both
// give "", which HasParam tells apart.
std::string ParamValue(const TStringList& params, std::string_view name) {
  for (const std::string& param : params) {
    const std::size_t eq = param.find('=');
    if (eq == std::string::npos) continue;
    if (SameText(std::string_view(param).substr(0, eq), name)) return Trim(param.substr(eq + 1));
  }
  return "";
}

bool HasParam(const TStringList& params, std::string_view name) {
  for (const std::string& param : params) {
    const std::size_t eq = param.find('=');
    if (eq != std::string::npos && SameText(std::string_view(param).substr(0, eq), name))
      return true;
  }
  return false;
}

namespace {

// Accepts blanks around the number, an optional sign, then "$" or "0x"/"0X" for hex, then only
// digits. "0x" alone stays base 10 and fails at 'x'. from_chars on an unsigned value takes no
// sign, so "+-5" fails.
bool ParseInt64(std::string_view text, std::int64_t& value) {
  std::string trimmed = Trim(text);
  std::string_view digits = trimmed;
  if (digits.empty()) return false;
  bool negative = false;
  if (digits.front() == '+' || digits.front() == '-') {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  int base = 10;
  if (!digits.empty() && digits.front() == '$') {
    base = 16;
    digits.remove_prefix(1);
  } else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  if (digits.empty()) return false;
  std::uint64_t magnitude = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return false;
  if (negative) {
    // A negative number may reach one past INT64_MAX: "-9223372036854775808" has magnitude 2^63,
    // and the unsigned negation gives its two's-complement value.
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1) return false;
    value = static_cast<std::int64_t>(0 - magnitude);
  } else {
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX)) return false;
    value = static_cast<std::int64_t>(magnitude);
  }
  return true;
}

}  // namespace

std::int64_t StrToInt64(std::string_view text) {
  std::int64_t value = 0;
  if (!ParseInt64(text, value))
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return value;
}

int StrToInt(std::string_view text) {
  const std::int64_t value = StrToInt64(text);
  // The range is checked after the 64-bit parse, so "3000000000" fails with the same
  // invalid-integer message as a non-number.
  if (value < INT32_MIN || value > INT32_MAX)
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return static_cast<int>(value);
}

int StrToIntDef(std::string_view text, int def) {
  std::int64_t value = 0;
  // Unparsable text and values outside the int range both give def.
  if (!ParseInt64(text, value) || value < INT32_MIN || value > INT32_MAX) return def;
  return static_cast<int>(value);
}

std::int64_t StrToInt64Def(std::string_view text, std::int64_t def) {
  std::int64_t value = 0;
  return ParseInt64(text, value) ? value : def;
}

bool StrToBool(std::string_view text) {
  std::int64_t number = 0;
  // Numbers are tried first, so "2" and "$10" are true and "0" false; otherwise only True or False
  // are accepted, ignoring case and surrounding blanks.
  if (ParseInt64(text, number)) return number != 0;
  const std::string trimmed = Trim(text);
  if (SameText(trimmed, "True")) return true;
  if (SameText(trimmed, "False")) return false;
  throw EConvertError("'" + std::string(text) + "' is not a valid boolean value");
}

bool StrToBoolDef(std::string_view text, bool def) {
  try {
    return StrToBool(text);
  } catch (const EConvertError&) {
    return def;
  }
}

std::string BoolToStr(bool value) {
  return value ? "True" : "False";
}

}  // namespace vod

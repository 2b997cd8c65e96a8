#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Small text functions shared by every layer. Positions count characters (code points) from 1.
namespace vod {

using TStringList = std::vector<std::string>;

// Removes leading and trailing blanks and control characters (every byte up to and including
// the space).
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
std::string LowerCase(std::string_view text);           // ASCII letters only
std::string UpperCase(std::string_view text);           // ASCII letters only
bool SameText(std::string_view a, std::string_view b);  // ASCII case-insensitive equality
// Position of the first occurrence (0-based byte offset) ignoring ASCII case, or npos.
std::size_t FindText(std::string_view text, std::string_view what);
bool ContainsText(std::string_view text, std::string_view what);
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
std::string ReplaceAllText(std::string_view text, std::string_view from, std::string_view to);
std::string JoinText(const TStringList& list, std::string_view delimiter);

// Empties list; trims text; splits at every occurrence of delimiter, keeping empty pieces; the
// rest is added even when empty.
void SplitText(std::string_view text, std::string_view delimiter, TStringList& list);
TStringList SplitText(std::string_view text, std::string_view delimiter);
std::string TextAfter(std::string_view text, std::string_view marker);
std::string TextBefore(std::string_view text, std::string_view marker);
std::string TextBetween(std::string_view text, std::string_view start, std::string_view end);
bool StartsWithText(std::string_view prefix, std::string_view text);
bool EndsWithText(std::string_view suffix, std::string_view text);
std::string RemoveQuotes(std::string_view text, char quote);
int LastIndexOfChar(char32_t character, std::string_view text);
std::string PadLeft(std::string_view text, std::size_t width, char32_t character);
std::string DropTrailingChar(std::string_view text, char32_t character);
std::string DropLastChars(std::string_view text, std::size_t n);
std::string ShortenText(std::string_view text, std::size_t limit, std::size_t head,
                        std::size_t tail);
// The whole match of the regular expression (PCRE2 syntax), or empty.
std::string FirstMatch(std::string_view text, const std::string& expression);
// "hh:mm:ss.zzz" or "hh:mm:ss"; hours are not limited to 24.
std::string FormatDuration(std::int64_t milliseconds, bool withMilliseconds);
double EstimateRemaining(double done, double total, double elapsed);
// Replaces #yyyy#, #mm#, #dd#, #hh#, #mi#, #ss# (any case) by the current local date and time.
std::string ExpandDatePlaceholders(std::string_view text);

// Hexadecimal digits. The value of a digit '0'-'9', 'a'-'f' or 'A'-'F', or -1 for any other
// character.
int HexDigitValue(char c);
// The digit of value (0-15).
char HexDigitChar(unsigned value, bool upperCase = true);
// Two digits per byte, high nibble first.
std::string HexText(std::string_view bytes, bool upperCase = true);
// value in upper-case digits, zero-padded to at least width digits ("%0*X").
std::string HexNumber(std::uint64_t value, int width);

// JSON string literals. Besides the quote, the backslash and the control characters that have a
// short form (\b \f \n \r \t), control characters are written as \u00XX.
struct TJsonEscaping {
  bool Slash = false;     // "/" as "\/"
  bool UpperHex = false;  // \u001F rather than \u001f
};
// Appends text in double quotes with those escapes.
void AppendJsonString(std::string& out, std::string_view text, TJsonEscaping escaping);

// Command-line parameters name=value: the value of the first parameter whose name (the text
// before the first "=") equals name without regard to case, trimmed; empty when absent.
std::string ParamValue(const TStringList& params, std::string_view name);
bool HasParam(const TStringList& params, std::string_view name);

// Decimal conversions in the style of the rest of the program: StrToInt raises EConvertError
// "'<text>' is not a valid integer value"; the Def variants return the default instead.
std::int64_t StrToInt64(std::string_view text);
int StrToInt(std::string_view text);
int StrToIntDef(std::string_view text, int def);
std::int64_t StrToInt64Def(std::string_view text, std::int64_t def);
// "-1", "1", any non-zero number and "True" are true; "0" and "False" are false; anything else
// raises EConvertError "'<text>' is not a valid boolean value".
bool StrToBool(std::string_view text);
bool StrToBoolDef(std::string_view text, bool def);
// "True" / "False".
std::string BoolToStr(bool value);

}  // namespace vod

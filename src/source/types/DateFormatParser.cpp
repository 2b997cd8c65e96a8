/*
 * Recognises date and time texts by matching them against an ordered table of regular expressions,
 * and turns a match into date-time parts. TDateFormatDetector compiles every table expression once
 * and reports the first that fits the trimmed, upper-cased text. TDateFormatParser adds a check
 * that any month name in the text is a known month. To parse, it splits the chosen expression into
 * its capture groups, tags each group with a Token by the group's exact text, and reads each
 * matched group according to its tag. Month names go through TDateLocaleTranslator, which maps the
 * locale's abbreviations and English names to numbers.
 */
#include "source/types/DateFormatParser.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <map>

#include "app/base/Exception.h"
#include "app/base/RttiUtil.h"

namespace vod {
namespace {

// What a capture group of a format expression stands for.
enum class Token {
  // Groups whose text is not a key of TokenOf get None and are skipped when parsing. These include
  // the AM/PM designator "([^\d\s]*)", "(GMT)", "(UTC)" and the spreadsheet number groups.
  None,
  Century,  // "(19|20)": the first two digits of a four-digit year
  Year4,
  Year2,
  Month,
  MonthName,
  Day,
  Hour,
  Minute,
  Second,
  Fraction,  // digits of a fraction of a second
};

// Looks a group up by its exact text, parentheses included, so the same pattern written
// differently (for example "([0-9]{4})") reads as None. The keys must stay character for character
// in step with the groups in Formats(). std::less<> lets find take the string_view without
// building a std::string.
Token TokenOf(std::string_view group) {
  static const std::map<std::string, Token, std::less<>> tokens = {
      {R"((\d{4}))", Token::Year4},
      {R"((\d{2}))", Token::Year2},
      {R"((1[0-2]|0?[0-9]))", Token::Month},
      {R"((1[0-2]|0[0-9]))", Token::Month},
      {R"(([^\d\s\-\\]*))", Token::MonthName},
      {R"(([1|2][0-9]|3[0-1]|0?[0-9]))", Token::Day},
      {R"(([1|2][0-9]|3[0-1]|0[0-9]))", Token::Day},
      {R"((2[0-4]|1[0-9]|0?[0-9]))", Token::Hour},
      {R"(([0-5]?[0-9]))", Token::Minute},
      {R"((0?[0-9]|[1-5][0-9]))", Token::Second},
      {R"((\d{3}))", Token::Fraction},
      {R"((\d{6}))", Token::Fraction},
      {R"((\d{7}))", Token::Fraction},
      {R"((\d{9}))", Token::Fraction},
      {R"((19|20))", Token::Century},
  };
  auto it = tokens.find(group);
  return it == tokens.end() ? Token::None : it->second;
}

// The capture groups of an expression as written: every piece from a "(" to the last ")" before
// the next "(", with the position where the piece starts.
std::vector<std::pair<std::string, std::size_t>> GroupTexts(const std::string& expression) {
  std::vector<std::pair<std::string, std::size_t>> groups;
  // Each round takes one "(" and cuts its piece at the next "(". The result is in the same order
  // as the regex's capture groups, which is what lets CompiledFormat line tokens up with match
  // groups by index.
  std::size_t open = expression.find('(');
  while (open != std::string::npos) {
    const std::size_t next = expression.find('(', open + 1);
    const std::size_t limit = next == std::string::npos ? expression.size() : next;
    // Searching backwards from just before the next "(" finds the last ")" of the piece. For
    // "(\d{4})-(1[0-2]..." this yields "(\d{4})". The last group searches from the end of the
    // expression, so "([0-5]?[0-9])?$" still yields "([0-5]?[0-9])". limit is at least open + 1,
    // so limit - 1 never underflows.
    const std::size_t close = expression.rfind(')', limit - 1);
    // A "(" with no ")" after it before the next "(" gives no piece, which would shift every later
    // group's token by one.
    if (close != std::string::npos && close > open)
      groups.emplace_back(expression.substr(open, close - open + 1), open);
    open = next;
  }
  return groups;
}

// Milliseconds of a fraction of a second written with any number of digits.
int FractionToMilliseconds(std::string_view digits) {
  // Reads exactly three places, padding short input with zeros and ignoring digits past the third.
  // "5" gives 500, "45" gives 450, "1234567" gives 123, and empty gives 0.
  int ms = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    ms *= 10;
    if (i < digits.size()) ms += digits[i] - '0';
  }
  return ms;
}

// The text trimmed, upper-cased unless keepCase, and without one pair of enclosing double quotes,
// then of single quotes. The case never changes a length, so both forms line up byte for byte.
std::string TrimAndUnquote(std::string_view text, bool keepCase = false) {
  // Trimming happens before the quote test, so surrounding spaces do not hide the quotes.
  std::string t = keepCase ? std::string(Trim(text)) : UpperCase(Trim(text));
  // Double quotes are stripped before single ones, so "'12/03/2024'" (both pairs) ends as
  // 12/03/2024. Inside the stripped pair a doubled quote collapses to one, so 'O''NEIL' gives
  // O'NEIL.
  for (char quote : {'"', '\''}) {
    if (t.size() >= 2 && t.front() == quote && t.back() == quote) {
      t = ReplaceAll(t.substr(1, t.size() - 2), std::string(2, quote), std::string(1, quote));
    }
  }
  return t;
}

std::string LocaleText(locale_t locale, nl_item item) {
  // A locale that could not be made, or an item the locale has no text for, gives an empty string
  // instead of a null pointer.
  const char* text = locale ? nl_langinfo_l(item, locale) : nullptr;
  return text ? text : "";
}

}  // namespace

// Built once on first call; C++ makes that first initialisation thread-safe. Order is meaningful
// because detection returns the first match. For example, "03/04/2024" is reported as
// "mm/dd/yyyy", while "25/12/2024" fails that expression (month "2" is not followed by "/") and
// falls through to "dd/mm/yyyy".
const std::vector<TDateFormatDetector::Format>& TDateFormatDetector::Formats() {
  static const std::vector<Format>
      formats =
          {
              {"dd/mon/yyyy:hh24:mi:ss TZR",
               R"re(^([1|2][0-9]|3[0-1]|0?[0-9])/([^\d\s\-\\]*)/(\d{4}):(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)re"},
              {"mon dd yyyy hh:miAM",
               R"re(^([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])([^\d\s]*)$)re"},
              {"mm/dd/yyyy", R"re(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{4})$)re"},
              {"yyyy.mm.dd", R"re(^(\d{4})\.(1[0-2]|0?[0-9])\.([1|2][0-9]|3[0-1]|0?[0-9])$)re"},
              {"dd/mm/yyyy", R"re(^([1|2][0-9]|3[0-1]|0?[0-9])/(1[0-2]|0?[0-9])/(\d{4})$)re"},
              {"dd.mm.yyyy", R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\.(1[0-2]|0?[0-9])\.(\d{4})$)re"},
              {"dd-mm-yyyy", R"re(^([1|2][0-9]|3[0-1]|0?[0-9])-(1[0-2]|0?[0-9])-(\d{4})$)re"},
              {"dd mon yyyy", R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]*)\s+(\d{4})$)re"},
              {"mon dd, yyyy", R"re(^([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9]),\s+(\d{4})$)re"},
              {"hh24:mi:ss", R"re(^(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"},
              {"mon dd yyyy hh:mi:ss:fffAM",
               R"re(^([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9]):(\d{3})([^\d\s]*)$)re"},
              {"mm-dd-yyyy", R"re(^(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])-(\d{4})$)re"},
              {"yyyy/mm/dd", R"re(^(\d{4})/(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])$)re"},
              {"yyyymmdd", R"re(^(19|20)(\d{2})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])$)re"},
              {"yyyymmddhh24miss",
               R"re(^(\d{4})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])(2[0-4]|1[0-9]|0?[0-9])([0-5]?[0-9])(0?[0-9]|[1-5][0-9])$)re"},
              {"dd mon yyyy hh24:mi:ss:fff",
               R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]*)\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9]):(\d{3})$)re"},
              {"hh24:mi:ss:fff",
               R"re(^(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9]):(\d{3})$)re"},
              {"hh24:mi:ss AM",
               R"re(^(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+([^\d\s]*)$)re"},
              {"yyyy-mm-dd hh24:mi:ss",
               R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"},
              {"yyyy-mm-dd hh24:mi",
               R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$)re"},
              {"yyyymmdd hh24:mi:ss",
               R"re(^(\d{4})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"},
              {"yyyy-mm-dd hh24:mi:ss.f",
               R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d)$)re"},
              {"yyyy-mm-dd hh24:mi:ss.ff",
               R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{2})$)re"},
              {"yyyy-mm-dd hh24:mi:ss.fff",
               R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{3})$)re"},
              {"yyyy-mm-ddThh24:mi:ss.fff",
               R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{3})$)re"},
              {"yyyy.mm.dd hh24:mi:ss.fff",
               R"re(^(\d{4}).(1[0-2]|0?[0-9]).([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{3})$)re"},
              {"yyyy mm dd hh24:mi:ss",
               R"re(^(\d{4})\s+(1[0-2]|0?[0-9])\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"},
              {"mm/dd/yy", R"re(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{2})$)re"},
              {"yy.mm.dd", R"re(^(\d{2})\.(1[0-2]|0?[0-9])\.([1|2][0-9]|3[0-1]|0?[0-9])$)re"},
              {"dd/mm/yy", R"re(^([1|2][0-9]|3[0-1]|0?[0-9])/(1[0-2]|0?[0-9])/(\d{2})$)re"},
              {"dd.mm.yy", R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\.(1[0-2]|0?[0-9])\.(\d{2})$)re"},
              {"dd-mm-yy", R"re(^([1|2][0-9]|3[0-1]|0?[0-9])-(1[0-2]|0?[0-9])-(\d{2})$)re"},
              {"dd mon yy", R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]*)\s+(\d{2})$)re"},
              {"mon dd, yy", R"re(^([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9]),\s+(\d{2})$)re"},
              {"mm-dd-yy", R"re(^(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])-(\d{2})$)re"},
              {"yy/mm/dd", R"re(^(\d{2})/(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])$)re"},
              {"yymmdd", R"re(^(\d{2})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])$)re"},
              {"yyyymm", R"re(^(\d{4})(1[0-2]|0[0-9])$)re"},
              {"yyyy-mm", R"re(^(\d{4})-(1[0-2]|0[0-9])$)re"},
              {"mm/dd/yy hh:mi:ss AM",
               R"re(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{2})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+([^\d\s]*)$)re"},
              {"yyyy-mm-dd", R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])$)re"},
              {"dd/mm/yyyy hh24:mi:ss",
               R"re(^([1|2][0-9]|3[0-1]|0?[0-9])/(1[0-2]|0?[0-9])/(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"},
              {"mm.dd.yyyy hh24.mi.ss",
               R"re(^(1[0-2]|0?[0-9])\.([1|2][0-9]|3[0-1]|0?[0-9])\.(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9])\.([0-5]?[0-9])\.(0?[0-9]|[1-5][0-9])$)re"},
              {"yyyy/mm/dd hh24:mi",
               R"re(^(\d{4})/(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$)re"},
              {"dd/mm/yyyy hh24:mi",
               R"re(^([1|2][0-9]|3[0-1]|0?[0-9])/(1[0-2]|0?[0-9])/(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$)re"},
              {"dd-mon-yy", R"re(^([1|2][0-9]|3[0-1]|0?[0-9])-([^\d\s\-\\]*)-(\d{2})$)re"},
              {"yyyy/mm/dd AM hh:mi:ss",
               R"re(^(\d{4})/(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s]*)\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"},
              {"yyyy-mm-dd AM hh:mi:ss",
               R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s]*)\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"},
              {"yyyy-mm-dd-hh24.mi.ss.ffffff",
               R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])-(2[0-4]|1[0-9]|0?[0-9])\.([0-5]?[0-9])\.(0?[0-9]|[1-5][0-9])\.(\d{6})$)re"},
              {"yyyy-mm-dd hh24:mi:ss.ffffff",
               R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{6})$)re"},
              {"yyyy-mm-dd hh24:mi:ss.fffffff",
               R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{7})$)re"},
              {"yyyy-mm-dd hh24:mi:ss.fffffffff",
               R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{9})$)re"},
              {"yyyy-mm-dd hh24:mi:ss.fffffff TZR",
               R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{7})\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)re"},
              {"yyyy-mm-dd hh24:mi:ss.ffffffTZR",
               R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{6})[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)re"},
              {"dy, dd mon yyyy",
               R"re(^\w{3},\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]*)\s+(\d{4})$)re"},
              {"dy, dd mon yyyy hh24:mi:ss TZR", R"re(^\w{3},\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]*)\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)re"},
              {"dy mon dd yyyy hh24:mi:ss GMTTZR",
               R"re(^\w{3}\s+([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+(GMT)[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)re"},
              {"dy mon dd hh24:mi:ss TZR yyyy",
               R"re(^\w{3}\s+([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?\s+(\d{4})$)re"},
              {"ISODate", R"re(^ISODATE)re"},
              {"yyyy-mm-dd hh24:mi:ssTZR",
               R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)re"},
              {"yyyy-mm-dd hh24:mi:ssZ",
               R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])Z$)re"},
              {"yyyy-mm-ddThh24:mi:ssZ",
               R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])Z$)re"},
              {"yyyy-mm-ddThh24:mi:ss.fffZ",
               R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{3})Z$)re"},
              {"yyyy-mm-ddThh24:mi:ss.ffffffZ",
               R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{6})Z$)re"},
              {"yyyy-mm-ddThh24:mi:ss.ffffff",
               R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{6})$)re"},
              {"yyyy-mm-ddThh24:mi:ss",
               R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"},
              {"yyyy-mm-ddThh24:mi:ssTZR",
               R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)re"},
              {"yyyy-mm-ddThh24:mi:ss.fffTZR",
               R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{3})[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)re"},
              {"dd.mm.yyyy.", R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\.(1[0-2]|0?[0-9])\.(\d{4})\.$)re"},
              {"dd.mm.yyyy. hh24:mi:ss",
               R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\.(1[0-2]|0?[0-9])\.(\d{4})\.\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"},
              {"dd.mm.yyyy hh24:mi:ss",
               R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\.(1[0-2]|0?[0-9])\.(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"},
              {"yyyy/mm/dd hh24:mi:ss",
               R"re(^(\d{4})/(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"},
              {"mm/dd/yy hh24:mi:ss",
               R"re(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{2})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"},
              {"dd-mm-yy hh24:mi",
               R"re(^(\d{2})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$)re"},
              {"mm/dd/yyyy hh:mi:ss AM",
               R"re(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+([^\d\s]*)$)re"},
              {"dd/mm/yyyy hh:mi:ss AM",
               R"re(^([1|2][0-9]|3[0-1]|0?[0-9])/(1[0-2]|0?[0-9])/(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+([^\d\s]*)$)re"},
              {"mm/dd/yy hh:mi AM",
               R"re(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{2})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])\s+([^\d\s]*)$)re"},
              {"dd/mm/yyyy hh24.mi",
               R"re(^([1|2][0-9]|3[0-1]|0?[0-9])/(1[0-2]|0?[0-9])/(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9])\.([0-5]?[0-9])$)re"},
              {"yyyy_mm_dd_hh24:mi:ss",
               R"re(^(\d{4})_(1[0-2]|0?[0-9])_([1|2][0-9]|3[0-1]|0?[0-9])_(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"},
              {"yyyy_mm_dd hh24:mi:ss",
               R"re(^(\d{4})_(1[0-2]|0?[0-9])_([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"},
              {"yyyy_mm_dd hh24_mi_ss",
               R"re(^(\d{4})_(1[0-2]|0?[0-9])_([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9])_([0-5]?[0-9])_(0?[0-9]|[1-5][0-9])$)re"},
              {"yyyy:mm:dd", R"re(^(\d{4}):(1[0-2]|0?[0-9]):([1|2][0-9]|3[0-1]|0?[0-9])$)re"},
              {"yyyy:mm:dd hh24:mi:ss",
               R"re(^(\d{4}):(1[0-2]|0?[0-9]):([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"},
              {"yyyy:mm:dd hh24:mi:ssTZR",
               R"re(^(\d{4}):(1[0-2]|0?[0-9]):([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)re"},
              {"yyyy-mm-dd hh24:mi:ss UTC",
               R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+(UTC)$)re"},
              {"Excel Time", R"re(^0\.(\d*)$)re"},
              {"Excel Date", R"re(^(\d{1,5})$)re"},
              {"Excel DateTime", R"re(^(\d{1,5})\.(\d*)$)re"},
          };
  // Index positions in this vector are shared by regexes_ in the detector and by compiled_ in the
  // parser. Inserting or reordering entries changes which format wins, but both parallel vectors
  // follow automatically because they are built from this table.
  return formats;
}

// A linear search through the table with a case-insensitive compare. Any name not in the table,
// including "Cannot Detect" and "Auto Detect", gives -1.
int TDateFormatDetector::IndexOf(std::string_view name) {
  const auto& formats = Formats();
  for (std::size_t i = 0; i < formats.size(); ++i)
    if (SameText(formats[i].name, name)) return static_cast<int>(i);
  return -1;
}

// The three spreadsheet expressions repeat the last three table entries and are used only as a
// fallback after the table fails.
TDateFormatDetector::TDateFormatDetector()
    : excelDateTime_(R"(^(\d{1,5})\.(\d*)$)"),
      excelDate_(R"(^(\d{1,5})$)"),
      excelTime_(R"(^0\.(\d*)$)") {
  // regexes_[i] is the compiled form of Formats()[i], so DetectFormat can index both with the same
  // i.
  regexes_.reserve(Formats().size());
  for (const Format& format : Formats()) regexes_.emplace_back(format.expression);
}

std::string TDateFormatDetector::DetectFormat(std::string_view text) const {
  // Matching the upper-cased text lets lower-case input such as "2024-01-01t10:00:00z" satisfy the
  // literal "T" and "Z", and "isodate" satisfy "^ISODATE".
  const std::string t = TrimAndUnquote(text);
  const auto& formats = Formats();
  for (std::size_t i = 0; i < regexes_.size(); ++i)
    if (regexes_[i].IsMatch(t)) return formats[i].name;
  // The fallbacks test the text as given, without trimming or unquoting.
  if (excelDateTime_.IsMatch(text)) return "Excel DateTime";
  if (excelDate_.IsMatch(text)) return "Excel Date";
  if (excelTime_.IsMatch(text)) return "Excel Time";
  return CannotDetect;
}

// Lower-case three-letter abbreviations, where entry i stands for month i + 1. MonthToNumber
// depends on this order and casing.
const TStringList& TDateLocaleTranslator::EnglishMonths() {
  static const TStringList months = {"jan", "feb", "mar", "apr", "may", "jun",
                                     "jul", "aug", "sep", "oct", "nov", "dec"};
  return months;
}

TDateLocaleTranslator::TDateLocaleTranslator() {
  // The empty locale name takes LC_TIME from the environment. If that fails, the "C" locale is
  // tried.
  locale_t locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
  if (!locale) locale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
  static const nl_item abbreviations[] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                          ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  // If both locales failed, locale is null and all twelve entries, plus both AmPm entries, are
  // empty strings.
  for (nl_item item : abbreviations) LocalMonths.push_back(LocaleText(locale, item));
  AmPm = {LocaleText(locale, AM_STR), LocaleText(locale, PM_STR)};
  // Only a locale that was actually created is released. The strings copied out of it stay valid
  // after freelocale.
  if (locale) freelocale(locale);
}

TDateLocaleTranslator::TDateLocaleTranslator(TStringList localMonths)
    : AmPm{"AM", "PM"}, LocalMonths(std::move(localMonths)) {
  // Pads with empty strings, or truncates, to exactly twelve entries, so MonthToNumber can index
  // months 0 to 11 without a check.
  LocalMonths.resize(12);
}

std::string TDateLocaleTranslator::MonthToNumber(std::string_view text) const {
  static const TStringList fullNames = {"january",   "february", "march",    "april",
                                        "may",       "june",     "july",     "august",
                                        "september", "october",  "november", "december"};
  std::string t(text);
  const TStringList& english = EnglishMonths();
  for (std::size_t i = 0; i < 12; ++i) {
    // Skipping empty abbreviations matters because find("") returns 0, so an empty entry would
    // insert an English abbreviation at the start of every text.
    if (LocalMonths[i].empty()) continue;
    const std::size_t hit = t.find(LocalMonths[i]);
    // The local abbreviation is searched case-sensitively, before lower-casing, and only its first
    // occurrence is replaced. "MAR" therefore matches a local "Mar" only through the English pass
    // below.
    if (hit != std::string::npos) t.replace(hit, LocalMonths[i].size(), english[i]);
  }
  t = LowerCase(t);
  // A month written in full ("March") is a month too, not "3ch".
  for (std::size_t i = 0; i < 12; ++i) {
    // The full-name test is an exact match of the whole lower-cased text. "march" returns "3", but
    // "march 5" does not, and instead goes to the abbreviation pass.
    if (t == fullNames[i]) return std::to_string(i + 1);
  }
  for (std::size_t i = 0; i < 12; ++i) {
    const std::size_t hit = t.find(english[i]);
    // Each English abbreviation has its first occurrence replaced by its number. "mar" becomes
    // "3", while "sept" becomes "9t".
    if (hit != std::string::npos) t.replace(hit, english[i].size(), std::to_string(i + 1));
  }
  return t;
}

int TDateLocaleTranslator::MonthNumber(std::string_view name) const {
  // A leftover that is not wholly a number falls back to 0. "Sept" becomes "9t", which gives 0,
  // and "abc" stays "abc", which gives 0. A bare number outside 1 to 12, such as "13", is also
  // reduced to 0.
  const int month = StrToIntDef(MonthToNumber(name), 0);
  return month >= 1 && month <= 12 ? month : 0;
}

struct TDateFormatParser::CompiledFormat {
  // The regex and the tokens come from the same expression, so tokens[k] describes match group k.
  explicit CompiledFormat(const std::string& expression) : regex(expression) {
    const auto groups = GroupTexts(expression);
    Token previous = Token::None;
    for (const auto& [group, position] : groups) {
      Token token = TokenOf(group);
      // Digits after the seconds and a point are a fraction of a second, however many there are:
      // "(\d)" and "(\d{2})" would otherwise read as nothing or as a two-digit year.
      const bool afterPoint = position >= 2 && expression.compare(position - 2, 2, "\\.") == 0;
      // This only applies directly after a Second token. A "(\d{2})" elsewhere, such as the year
      // in "dd.mm.yy", keeps its Year2 tag.
      if (previous == Token::Second && afterPoint &&
          (group == R"((\d))" || token == Token::Year2 || token == Token::Fraction))
        token = Token::Fraction;
      tokens.push_back(token);
      previous = token;
    }
  }
  TRegex regex;
  std::vector<Token> tokens;
};

TDateFormatParser::TDateFormatParser()
    : detector_(std::make_unique<TDateFormatDetector>()),
      translator_(std::make_unique<TDateLocaleTranslator>()),
      compiled_(TDateFormatDetector::Formats().size()) {
  // "Auto Detect" sits at index 0, so selectable_[i + 1] is Formats()[i].
  selectable_.push_back("Auto Detect");
  for (const auto& format : TDateFormatDetector::Formats()) selectable_.push_back(format.name);
}

TDateFormatParser::~TDateFormatParser() = default;

std::string TDateFormatParser::DetectFormat(std::string_view text) {
  const std::string format = detector_->DetectFormat(text);
  // A non-table result such as "Cannot Detect" is passed through unchanged and never reaches
  // Compiled(), which would throw.
  if (TDateFormatDetector::IndexOf(format) < 0) return format;
  const CompiledFormat& compiled = Compiled(format);
  if (std::find(compiled.tokens.begin(), compiled.tokens.end(), Token::MonthName) ==
      compiled.tokens.end())
    return format;
  // The expression matched the upper-cased text; the month names are read as they are written.
  const std::string upper = TrimAndUnquote(text);
  const std::string written = TrimAndUnquote(text, true);
  // Reused per thread to avoid allocating on every call. Each entry is a start and a length, and
  // the start is npos for a group that took no part in the match.
  thread_local std::vector<std::pair<std::size_t, std::size_t>> groups;
  // If the upper-cased text no longer matches, the detector's answer is kept as it is.
  if (!compiled.regex.MatchGroups(upper, groups)) return format;
  for (std::size_t k = 0; k < groups.size() && k < compiled.tokens.size(); ++k) {
    // Optional groups that did not take part are skipped, so only month names actually present are
    // checked.
    if (compiled.tokens[k] != Token::MonthName || groups[k].first == std::string::npos) continue;
    // A month name nobody knows ("Sept", "abc") does not make the text a date.
    if (translator_->MonthNumber(Trim(written.substr(groups[k].first, groups[k].second))) == 0)
      return TDateFormatDetector::CannotDetect;
  }
  return format;
}

const TDateFormatParser::CompiledFormat& TDateFormatParser::Compiled(std::string_view format) {
  const int index = TDateFormatDetector::IndexOf(format);
  // Both unknown names and "Auto Detect" or "Cannot Detect" throw here. A caller must resolve
  // auto-detection to a table name first.
  if (index < 0) throw Exception("Unknown date format: " + std::string(format));
  auto& slot = compiled_[static_cast<std::size_t>(index)];
  // The CompiledFormat is built lazily on the first request and reused for every later call with
  // the same format.
  if (!slot)
    slot = std::make_unique<CompiledFormat>(
        TDateFormatDetector::Formats()[static_cast<std::size_t>(index)].expression);
  return *slot;
}

bool TDateFormatParser::ParseDateTimeParts(std::string_view text, std::string_view format,
                                           TDateTimeParts& parts) {
  // Resetting first means every return, including the early false ones, leaves parts at their
  // defaults for any field no group sets.
  parts = TDateTimeParts{};
  const CompiledFormat& compiled = Compiled(format);
  thread_local std::vector<std::pair<std::size_t, std::size_t>> groups;
  // The text is matched exactly as given, without the trimming, upper-casing or unquoting that
  // DetectFormat applies.
  if (!compiled.regex.MatchGroups(text, groups)) return false;

  // -1 means no century group has been seen. The Century group must come before its Year2 group in
  // the expression for the two to combine.
  int century = -1;
  // Only the first hour and first minute groups are kept. In the TZR formats the zone offset uses
  // the same patterns and comes later. For "12/Mar/2024:10:30:00 +05:30", the parts are 10:30:00
  // and the 05 and 30 are ignored.
  bool hourTaken = false, minuteTaken = false;
  for (std::size_t k = 0; k < groups.size() && k < compiled.tokens.size(); ++k) {
    if (groups[k].first == std::string::npos) continue;
    // Each pair is (start, length), so substr cuts exactly the group's text. Trim then removes any
    // spaces the group captured.
    const std::string value = Trim(text.substr(groups[k].first, groups[k].second));
    auto number = [&](int def) { return StrToIntDef(value, def); };
    switch (compiled.tokens[k]) {
      case Token::None:
        break;
      case Token::Century:
        century = number(-1);
        break;
      case Token::Year4:
        parts.year = number(1900);
        break;
      case Token::Year2:
        // In "yyyymmdd", "20240315" gives century 20 and Year2 24, so the year is 2024. Without a
        // century group, "31.12.99" gives 2000 + 99 = 2099.
        parts.year = century >= 0 ? century * 100 + number(0) : 2000 + number(0);
        break;
      case Token::Month:
        parts.month = number(1);
        break;
      case Token::MonthName:
        // A text whose month name is not known does not fit the format.
        parts.month = translator_->MonthNumber(value);
        if (parts.month == 0) {
          parts = TDateTimeParts{};
          return false;
        }
        break;
      case Token::Day:
        parts.day = number(1);
        break;
      case Token::Hour:
        if (!hourTaken) parts.hour = number(0);
        hourTaken = true;
        break;
      case Token::Minute:
        if (!minuteTaken) parts.minute = number(0);
        minuteTaken = true;
        break;
      case Token::Second:
        parts.second = number(0);
        break;
      case Token::Fraction:
        // Any digit count works here. ".7" is 700 ms and ".123456" is 123 ms.
        parts.millisecond = FractionToMilliseconds(value);
        break;
    }
  }
  // 12-hour clock: 1 PM is 13:00, 12 PM is noon and 12 AM is midnight.
  const std::string upper = UpperCase(text);
  // The whole upper-cased text is searched, not just the designator group, so any "PM" or "AM"
  // anywhere triggers the conversion. Hour 1 with PM becomes 13, hour 12 with PM stays 12, and
  // hour 12 with AM becomes 0.
  if (upper.find("PM") != std::string::npos) {
    if (parts.hour < 12) parts.hour += 12;
  } else if (upper.find("AM") != std::string::npos && parts.hour == 12) {
    parts.hour = 0;
  }
  // The encoded value is discarded; this call only proves that the parts form a valid date-time
  // before returning true.
  EncodeDateTime(parts);  // raises when the numbers cannot form a date-time
  return true;
}

TDateTime TDateFormatParser::ParseDateTime(std::string_view text, std::string_view format) {
  TDateTimeParts parts;
  // The result of the fit test is ignored. A text that does not fit still returns a value, encoded
  // from the reset parts.
  ParseDateTimeParts(text, format, parts);
  return EncodeDateTime(parts);
}

// Makes both parser classes known to TRttiUtil under the two names given here.
// TPostgresDateFormatParser adds nothing, so both behave the same.
void RegisterDateFormatParserClasses() {
  TRttiUtil::Register<TDateFormatParser>("DateFormatParser");
  TRttiUtil::Register<TPostgresDateFormatParser>("PostgresDateFormatParser");
}

}  // namespace vod

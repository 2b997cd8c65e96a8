#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/DateTime.h"
#include "app/base/Object.h"
#include "app/base/Regex.h"
#include "app/base/TextUtils.h"

namespace vod {

// The ordered table of date formats: each a name and the expression that recognises it.
class TDateFormatDetector {
 public:
  static constexpr const char* CannotDetect = "Cannot Detect";

  TDateFormatDetector();
  // The name of the first format whose expression matches the trimmed, upper-cased text (one pair
  // of enclosing double quotes, then of single quotes, removed); then the plain text against the
  // number forms of spreadsheet dates; else "Cannot Detect".
  std::string DetectFormat(std::string_view text) const;

  struct Format {
    std::string name;
    std::string expression;
  };
  static const std::vector<Format>& Formats();
  // Index into Formats() of the name (compared without case), or -1.
  static int IndexOf(std::string_view name);

 private:
  std::vector<TRegex> regexes_;
  TRegex excelDateTime_, excelDate_, excelTime_;
};

// Month names of the user's locale and of English, and the AM/PM designators.
class TDateLocaleTranslator {
 public:
  TDateLocaleTranslator();
  // With explicit local month abbreviations (twelve, January first).
  explicit TDateLocaleTranslator(TStringList localMonths);
  // The text with month names replaced by month numbers ("JAN" -> "1", "December" -> "12").
  std::string MonthToNumber(std::string_view text) const;
  // The number (1 to 12) of a month name, 0 when the name is not a known month.
  int MonthNumber(std::string_view name) const;

  TStringList AmPm;
  TStringList LocalMonths;
  static const TStringList& EnglishMonths();
};

// Recognises and parses date texts.
class TDateFormatParser : public TObject {
 public:
  TDateFormatParser();
  ~TDateFormatParser() override;

  // The detector's format, or "Cannot Detect" when the text names a month nobody knows.
  std::string DetectFormat(std::string_view text);
  // The date-time of text in the named format; 1900-01-01 when the text does not fit the format
  // (also when its month name is not known);
  // raises EConvertError when its numbers cannot form a date-time.
  TDateTime ParseDateTime(std::string_view text, std::string_view format);
  // The same as parts; false when the text does not fit the format (parts then hold 1900-01-01).
  // Raises EConvertError when the numbers cannot form a date-time.
  bool ParseDateTimeParts(std::string_view text, std::string_view format, TDateTimeParts& parts);
  // "Auto Detect" followed by every format name in table order.
  const TStringList& SelectableFormats() const { return selectable_; }
  TDateLocaleTranslator& Translator() { return *translator_; }

 private:
  struct CompiledFormat;
  const CompiledFormat& Compiled(std::string_view format);

  std::unique_ptr<TDateFormatDetector> detector_;
  std::unique_ptr<TDateLocaleTranslator> translator_;
  std::vector<std::unique_ptr<CompiledFormat>> compiled_;  // by table index, made on first use
  TStringList selectable_;
};

// The parser that table structures of PostgreSQL sources create; it reads dates as the generic one.
class TPostgresDateFormatParser : public TDateFormatParser {};

// Registers "UDateFormatParser.TDateFormatParser" and
// "UPostgresDateFormatParser.TPostgresDateFormatParser" with the class registry.
void RegisterDateFormatParserClasses();

}  // namespace vod

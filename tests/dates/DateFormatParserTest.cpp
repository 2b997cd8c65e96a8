/*
 * Checks date format detection and parsing. TDateFormatDetector walks a fixed table of named
 * formats, each with a matching expression, and the first entry that matches names the format.
 * TDateFormatParser parses a text against a named format, either into TDateTimeParts with a
 * success flag or straight into a day count, resolving month names through its
 * TDateLocaleTranslator. Detection ignores case, surrounding quotes and outer spaces, while
 * parsing is strict and falls back to a default date on a mismatch.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/base/Exception.h"
#include "app/base/RttiUtil.h"
#include "source/types/DateFormatParser.h"

namespace vod {
namespace {

TEST(DateFormatDetectorTest, TableHasEightyEightDistinctEntries) {
  const auto& formats = TDateFormatDetector::Formats();
  // The size and the first, 58th and last names pin the table order, which decides which format
  // wins.
  ASSERT_EQ(formats.size(), 88u);
  for (std::size_t i = 0; i < formats.size(); ++i)
    for (std::size_t j = i + 1; j < formats.size(); ++j) {
      EXPECT_NE(formats[i].name, formats[j].name);
      EXPECT_NE(formats[i].expression, formats[j].expression);
    }
  EXPECT_EQ(formats.front().name, "dd/mon/yyyy:hh24:mi:ss TZR");
  EXPECT_EQ(formats[58].name, "ISODate");
  EXPECT_EQ(formats.back().name, "Excel DateTime");
}

TEST(DateFormatDetectorTest, FirstMatchingFormatWins) {
  TDateFormatDetector detector;
  struct Case {
    std::string text, format;
  };
  // Where several formats fit, table order decides; an ambiguous day and month reads as month
  // first.
  const Case cases[] = {
      {"2021-05-03T10:20:30.123", "yyyy-mm-ddThh24:mi:ss.fff"},
      {"2021-05-03t10:20:30.123", "yyyy-mm-ddThh24:mi:ss.fff"},  // detection ignores case
      {"03/05/2021", "mm/dd/yyyy"},                              // before dd/mm/yyyy
      {"\"2021-05-03\"", "yyyy-mm-dd"},
      {"'2021-05-03'", "yyyy-mm-dd"},
      {"  2021-05-03  ", "yyyy-mm-dd"},
      {"40123", "Excel Date"},
      {"0.5", "Excel Time"},
      {"44321.25", "Excel DateTime"},
      {"Mon, 03 May 2021 10:20:30 +0200", "dy, dd mon yyyy hh24:mi:ss TZR"},
      {"05/03/21 01:02:03 PM", "mm/dd/yy hh:mi:ss AM"},
      {"2021-05-03 10:20:30", "yyyy-mm-dd hh24:mi:ss"},
      {"2021-05-03T10:20:30Z", "yyyy-mm-ddThh24:mi:ssZ"},
      {"2021-05-03T10:20:30.123456Z", "yyyy-mm-ddThh24:mi:ss.ffffffZ"},
      {"ISODate(\"2021-05-03T10:20:30Z\")", "ISODate"},
      {"hello", "Cannot Detect"},
      {"", "Cannot Detect"},
  };
  for (const Case& c : cases) EXPECT_EQ(detector.DetectFormat(c.text), c.format) << c.text;
}

// A text, its format and the date-time it must parse to.
struct TParseCase {
  std::string text, format;
  TDateTimeParts expected;
};

// Parses every case with a parser whose local month names are the English ones; the result must
// be the expected date-time, both as parts and as a day count.
void ExpectParses(const std::vector<TParseCase>& cases) {
  TDateFormatParser parser;
  // The local names are set to the English ones, so the month names in the cases resolve.
  parser.Translator() = TDateLocaleTranslator(TDateLocaleTranslator::EnglishMonths());
  for (const TParseCase& c : cases) {
    TDateTimeParts parts;
    EXPECT_TRUE(parser.ParseDateTimeParts(c.text, c.format, parts)) << c.text;
    EXPECT_EQ(FormatIsoUtc(parts), FormatIsoUtc(c.expected)) << c.text;
    // Both paths must agree: the parts and the encoded day count.
    EXPECT_DOUBLE_EQ(parser.ParseDateTime(c.text, c.format), EncodeDateTime(c.expected)) << c.text;
  }
}

TEST(DateFormatParserTest, ParsesTheGroupsOfTheFormat) {
  ExpectParses({
      {"2021-05-03T10:20:30.123", "yyyy-mm-ddThh24:mi:ss.fff", {2021, 5, 3, 10, 20, 30, 123}},
      {"03/05/2021", "mm/dd/yyyy", {2021, 3, 5, 0, 0, 0, 0}},
      {"Mon, 03 May 2021 10:20:30 +0200",
       "dy, dd mon yyyy hh24:mi:ss TZR",
       {2021, 5, 3, 10, 20, 30, 0}},
      {"05/03/21 01:02:03 PM", "mm/dd/yy hh:mi:ss AM", {2021, 5, 3, 13, 2, 3, 0}},
      {"DEC 24, 2020", "mon dd, yyyy", {2020, 12, 24, 0, 0, 0, 0}},
      {"2021-05-03 10:20:30.5", "yyyy-mm-dd hh24:mi:ss.f", {2021, 5, 3, 10, 20, 30, 500}},
      {"2021-05-03 10:20:30+02:00", "yyyy-mm-dd hh24:mi:ssTZR", {2021, 5, 3, 10, 20, 30, 0}},
  });
}

TEST(DateFormatParserTest, TextNotFittingItsFormatGivesTheDefaultDate) {
  TDateFormatParser parser;
  TDateTimeParts parts;
  // The parse is case-sensitive: a lower-case "t" does not fit.
  EXPECT_FALSE(
      parser.ParseDateTimeParts("2021-05-03t10:20:30.123", "yyyy-mm-ddThh24:mi:ss.fff", parts));
  // A failed parse returns the default encoded from year 1900, month 1, day 1 instead of raising;
  // an unknown format name does raise.
  EXPECT_DOUBLE_EQ(parser.ParseDateTime("2021-05-03t10:20:30.123", "yyyy-mm-ddThh24:mi:ss.fff"),
                   EncodeDateTime({1900, 1, 1, 0, 0, 0, 0}));
  EXPECT_THROW(parser.ParseDateTime("x", "no such format"), Exception);
}

// Values the literal reading of the table would corrupt: each keeps its real date here.
TEST(DateFormatParserTest, NoSilentlyWrongDates) {
  ExpectParses({
      // four-digit year split over "(19|20)" and "(\d{2})"
      {"19991231", "yyyymmdd", {1999, 12, 31, 0, 0, 0, 0}},
      // two fraction digits are hundredths, not a year
      {"2021-05-03 10:20:30.45", "yyyy-mm-dd hh24:mi:ss.ff", {2021, 5, 3, 10, 20, 30, 450}},
      // six, seven and nine fraction digits are cut to milliseconds
      {"2021-05-03 10:20:30.123456", "yyyy-mm-dd hh24:mi:ss.ffffff", {2021, 5, 3, 10, 20, 30, 123}},
      {"2021-05-03 10:20:30.1234567",
       "yyyy-mm-dd hh24:mi:ss.fffffff",
       {2021, 5, 3, 10, 20, 30, 123}},
      {"2021-05-03 10:20:30.123456789",
       "yyyy-mm-dd hh24:mi:ss.fffffffff",
       {2021, 5, 3, 10, 20, 30, 123}},
      {"2021-05-03T10:20:30.999999Z",
       "yyyy-mm-ddThh24:mi:ss.ffffffZ",
       {2021, 5, 3, 10, 20, 30, 999}},
      // 12 PM is noon, 12 AM is midnight
      {"05/03/21 12:30:00 PM", "mm/dd/yy hh:mi:ss AM", {2021, 5, 3, 12, 30, 0, 0}},
      {"05/03/21 12:30:00 AM", "mm/dd/yy hh:mi:ss AM", {2021, 5, 3, 0, 30, 0, 0}},
      // a month written in full
      {"March 3, 2021", "mon dd, yyyy", {2021, 3, 3, 0, 0, 0, 0}},
  });
}

// A month name nobody knows makes a text no date: neither detected nor parsed (not January).
TEST(DateFormatParserTest, UnknownMonthNameIsNotADate) {
  TDateFormatParser parser;
  // Local German names are set, so both English and local names have to resolve.
  parser.Translator() = TDateLocaleTranslator(
      {"Jan", "Feb", "M\u00e4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"});
  struct Case {
    std::string text, format;
    int month;  // 0: not a date
  };
  const Case cases[] = {
      {"03 Sept 2021", "dd mon yyyy", 0},
      {"31 abc 2021", "dd mon yyyy", 0},
      {"03  2021", "dd mon yyyy", 0},  // no month name at all
      {"Junk 3, 2021", "mon dd, yyyy", 0},
      {"Mon, 03 Mayo 2021 10:20:30 +0200", "dy, dd mon yyyy hh24:mi:ss TZR", 0},
      {"03 Sep 2021", "dd mon yyyy", 9},
      {"\"03 sep 2021\"", "dd mon yyyy", 9},
      {"03 M\u00e4r 2021", "dd mon yyyy", 3},  // a local name
      {"03 Okt 2021", "dd mon yyyy", 10},
      {"December 3, 2021", "mon dd, yyyy", 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parser.DetectFormat(c.text), c.month ? c.format : "Cannot Detect") << c.text;
    TDateTimeParts parts;
    const std::string unquoted =
        c.text.front() == '"' ? c.text.substr(1, c.text.size() - 2) : c.text;
    EXPECT_EQ(parser.ParseDateTimeParts(unquoted, c.format, parts), c.month != 0) << c.text;
    // On failure the parts keep their defaults, month 1 and year 1900, rather than a guessed
    // month.
    EXPECT_EQ(parts.month, c.month ? c.month : 1) << c.text;
    EXPECT_EQ(parts.year, c.month ? 2021 : 1900) << c.text;
  }
}

TEST(DateFormatParserTest, NumbersThatCannotFormADateRaise) {
  TDateFormatParser parser;
  // Numbers that fit the format but not the calendar, such as day 30 of February or month 0, raise
  // EConvertError instead of giving the default date.
  EXPECT_THROW(parser.ParseDateTime("2021-02-30", "yyyy-mm-dd"), EConvertError);
  EXPECT_THROW(parser.ParseDateTime("2021-00-03", "yyyy-mm-dd"), EConvertError);
}

TEST(DateLocaleTranslatorTest, LocalThenEnglishMonthNames) {
  TDateLocaleTranslator german(
      {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"});
  EXPECT_EQ(german.MonthToNumber("Mär"), "3");
  EXPECT_EQ(german.MonthToNumber("Dez"), "12");
  // Local names are tried first, then English ones, without case. MonthToNumber returns unknown
  // text unchanged, while MonthNumber gives 0.
  EXPECT_EQ(german.MonthToNumber("DEC"), "12");
  EXPECT_EQ(german.MonthToNumber("jan"), "1");
  EXPECT_EQ(german.MonthToNumber("x"), "x");
  EXPECT_EQ(german.MonthNumber("Dez"), 12);
  EXPECT_EQ(german.MonthNumber("march"), 3);
  // Abbreviations outside the lists, longer words that start with a month name, and plain numbers
  // are not months.
  for (const char* unknown : {"x", "", "Sept", "Mayday", "13"})
    EXPECT_EQ(german.MonthNumber(unknown), 0) << unknown;
}

TEST(DateFormatParserTest, RegisteredForTheTableStructure) {
  // Registration must happen before the parser class can be created by its qualified name.
  RegisterDateFormatParserClasses();
  auto parser =
      TRttiUtil::CreateAs<TDateFormatParser>("UPostgresDateFormatParser.TPostgresDateFormatParser");
  EXPECT_EQ(parser->ClassName(), "TPostgresDateFormatParser");
  // There are 89 choices: "Auto Detect" first, then one for each of the 88 table entries.
  EXPECT_EQ(parser->SelectableFormats().size(), 89u);
  EXPECT_EQ(parser->SelectableFormats().front(), "Auto Detect");
}

}  // namespace
}  // namespace vod

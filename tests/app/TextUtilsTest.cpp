/*
 * Checks the shared text helpers in groups, from splitting and quoting through number conversion
 * to hex, JSON and UTF-8 output. Character counts, widths and positions are measured in code
 * points rather than bytes, which the cases with umlauts and other multibyte characters pin down.
 * Most checks are table-driven and stream the input into the failure message.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "app/base/Exception.h"
#include "app/base/TextUtils.h"
#include "app/base/Utf8.h"

namespace vod {
namespace {

TEST(SplitTextTest, KeepsEmptyPiecesAndTrimsTheWholeText) {
  struct Case {
    std::string text, delimiter;
    TStringList expected;
  };
  const Case cases[] = {
      {" a|b ", "|", {"a", "b"}}, {"a||b", "|", {"a", "", "b"}}, {"", "|", {""}},
      {"a|", "|", {"a", ""}},     {"abc", "|", {"abc"}},         {"1::2::3", "::", {"1", "2", "3"}},
  };
  // The whole text is trimmed before splitting, not each piece. An empty text gives one empty
  // piece, and a trailing delimiter gives an empty last piece.
  for (const Case& c : cases) EXPECT_EQ(SplitText(c.text, c.delimiter), c.expected) << c.text;
}

TEST(TextAfterBeforeTest, MissingMarkerGivesEmptyText) {
  // The text is split at the first marker, so the part after it may contain more markers.
  EXPECT_EQ(TextAfter("key=value=x", "="), "value=x");
  EXPECT_EQ(TextBefore("key=value=x", "="), "key");
  EXPECT_EQ(TextAfter("no marker", "="), "");
  EXPECT_EQ(TextBefore("no marker", "="), "");
  EXPECT_EQ(TextBetween("a[b]c", "[", "]"), "b");
  // Without the closing marker there is nothing between.
  EXPECT_EQ(TextBetween("a[b c", "[", "]"), "");
}

TEST(RemoveQuotesTest, Cases) {
  struct Case {
    std::string text;
    char quote;
    std::string expected;
  };
  const Case cases[] = {
      {"\"ab", '"', "ab"},                                   // never closed: the opening quote goes
      {"\"\"", '"', ""},                                     // an empty quoted text
      {"\"ab\"", '"', "ab"},   {"\"a\"\"b\"", '"', "a\"b"},  // doubled quote inside
      {"\"ab\"cd", '"', "ab"},  // text after the closing quote is dropped
      {"ab\"", '"', "ab"},      // unbalanced closing quote
      {"ab", '"', "ab"},       {"'x'", '\'', "x"},          {"''", '\'', ""},
  };
  // A doubled quote inside the text stands for one quote character.
  for (const Case& c : cases) EXPECT_EQ(RemoveQuotes(c.text, c.quote), c.expected) << c.text;
}

TEST(CharacterFunctionsTest, CountCodePointsNotBytes) {
  EXPECT_EQ(DropTrailingChar("abc::", U':'), "abc:");
  EXPECT_EQ(DropTrailingChar("abc", U':'), "abc");
  // U'ß' is one code point of two bytes, and dropping it leaves the ü intact.
  EXPECT_EQ(DropTrailingChar("grüß", U'ß'), "grü");
  EXPECT_EQ(DropLastChars("grüße", 2), "grü");
  EXPECT_EQ(DropLastChars("ab", 5), "");
  EXPECT_EQ(PadLeft("7", 3, U'0'), "007");
  EXPECT_EQ(PadLeft("ü", 3, U'·'), "··ü");
  EXPECT_EQ(PadLeft("1234", 3, U'0'), "1234");
  // Positions are 1-based code-point indexes, and -1 means not found. "a/b/c" giving 4 rules out
  // 0-based bytes, and "ü/b" giving 2 rules out 1-based bytes.
  EXPECT_EQ(LastIndexOfChar(U'/', "a/b/c"), 4);
  EXPECT_EQ(LastIndexOfChar(U'/', "ü/b"), 2);
  EXPECT_EQ(LastIndexOfChar(U'/', "abc"), -1);
  EXPECT_EQ(ShortenText("abcdef", 6, 2, 2), "abcdef");
  // The text is longer than 6 characters, so the first 2 and last 3 are kept around a fixed "
  // ......   "; a text of exactly 6 stays whole.
  EXPECT_EQ(ShortenText("abcdefgh", 6, 2, 3), "ab   ......   fgh");
  EXPECT_EQ(ShortenText("äöüäöüäöü", 4, 1, 1), "ä   ......   ü");
  // The first argument is the part looked for at the start or end of the second.
  EXPECT_TRUE(StartsWithText("ab", "abc"));
  EXPECT_FALSE(StartsWithText("abcd", "abc"));
  EXPECT_TRUE(EndsWithText("bc", "abc"));
  EXPECT_FALSE(EndsWithText("xabc", "abc"));
}

TEST(FirstMatchTest, WholeMatchOrEmpty) {
  EXPECT_EQ(FirstMatch("order 2021-05-03 shipped", "\\d{4}-\\d{2}-\\d{2}"), "2021-05-03");
  EXPECT_EQ(FirstMatch("no date", "\\d{4}"), "");
}

TEST(FormatDurationTest, Cases) {
  struct Case {
    std::int64_t ms;
    bool withMs;
    std::string expected;
  };
  const Case cases[] = {
      {3723004, true, "01:02:03.004"}, {3723004, false, "01:02:03"},
      {1500, true, "00:00:01.500"},    {1500, false, "00:00:02"},  // 1.5 rounds to even 2
      {2500, false, "00:00:02"},       {59600, false, "00:00:60"},
      {360000000, false, "100:00:00"}, {0, true, "00:00:00.000"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.ms, c.withMs), c.expected) << c.ms;
}

TEST(EstimateRemainingTest, ZeroWhenNothingIsKnown) {
  // 25 of 100 done in 60 s means 240 s in all, so 180 remain; nothing done, or no total, gives 0.
  EXPECT_DOUBLE_EQ(EstimateRemaining(25, 100, 60), 180);
  EXPECT_DOUBLE_EQ(EstimateRemaining(0, 100, 60), 0);
  EXPECT_DOUBLE_EQ(EstimateRemaining(10, 0, 60), 0);
}

TEST(ExpandDatePlaceholdersTest, ReplacesEveryPlaceholderInAnyCase) {
  // The expansion and the expected text must come from the same second, so an attempt where the
  // clock ticked is discarded and retried, up to three times.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::time_t before = std::time(nullptr);
    // Placeholders match in any case: #YYYY# is the year, #mm# the month, #hh# the 24-hour hour
    // and #MI# the minute.
    const std::string expanded = ExpandDatePlaceholders("bad_#YYYY##mm#_#dd#_#hh##MI##ss#.csv");
    const std::time_t after = std::time(nullptr);
    if (before != after) continue;  // the second changed in between: try again
    std::tm t{};
    localtime_r(&before, &t);
    char expected[64];
    std::strftime(expected, sizeof expected, "bad_%Y%m_%d_%H%M%S.csv", &t);
    EXPECT_EQ(expanded, expected);
    return;
  }
  FAIL() << "clock kept moving";
}

TEST(ExpandDatePlaceholdersTest, TextWithoutHashIsUnchanged) {
  EXPECT_EQ(ExpandDatePlaceholders("plain_yyyy.csv"), "plain_yyyy.csv");
  // An unknown placeholder stays in the text with its hashes.
  EXPECT_EQ(ExpandDatePlaceholders("#unknown#"), "#unknown#");
}

TEST(ConversionTest, IntegersAndBooleans) {
  // Surrounding spaces are allowed. 4294967296 is 2^32 and does not fit an int.
  EXPECT_EQ(StrToInt(" 42 "), 42);
  EXPECT_EQ(StrToInt("-7"), -7);
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_THROW(StrToInt("abc"), EConvertError);
  EXPECT_THROW(StrToInt("4294967296"), EConvertError);
  EXPECT_THROW(StrToInt(""), EConvertError);
  try {
    StrToInt("12x");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'12x' is not a valid integer value");
  }
  EXPECT_EQ(StrToIntDef("x", 5432), 5432);
  struct BoolCase {
    std::string text;
    bool expected;
  };
  for (const BoolCase& c :
       {BoolCase{"-1", true}, BoolCase{"1", true}, BoolCase{"7", true}, BoolCase{"true", true},
        BoolCase{"True", true}, BoolCase{"0", false}, BoolCase{"False", false}})
    EXPECT_EQ(StrToBool(c.text), c.expected) << c.text;
  EXPECT_THROW(StrToBool("yes"), EConvertError);
  EXPECT_FALSE(StrToBoolDef("", false));
}

TEST(ParamValueTest, FirstOccurrenceCaseInsensitiveTrimmed) {
  const TStringList params = {"SESSION= x.uld ", "logfile=run.log", "session=other.uld", "noequals",
                              "a=b=c"};
  // Names match without case and the first entry wins. The value is trimmed and split at the first
  // '=', and an entry without '=' is no parameter at all.
  EXPECT_EQ(ParamValue(params, "session"), "x.uld");
  EXPECT_EQ(ParamValue(params, "LOGFILE"), "run.log");
  EXPECT_EQ(ParamValue(params, "a"), "b=c");
  EXPECT_EQ(ParamValue(params, "noequals"), "");
  EXPECT_FALSE(HasParam(params, "noequals"));
  EXPECT_TRUE(HasParam(params, "Session"));
}

TEST(HexTest, DigitsBytesAndNumbers) {
  const std::string digits = "09afAFg/: ";
  std::vector<int> values;
  for (char c : digits) values.push_back(HexDigitValue(c));
  // 'g', '/' and ':' sit next to the hex digits in ASCII and must still give -1.
  EXPECT_EQ(values, (std::vector<int>{0, 9, 10, 15, 10, 15, -1, -1, -1, -1}));
  EXPECT_EQ(HexDigitChar(11), 'B');
  EXPECT_EQ(HexDigitChar(11, false), 'b');
  EXPECT_EQ(HexText(std::string("\x00\x1F\xA0\xFF", 4)), "001FA0FF");
  EXPECT_EQ(HexText(std::string("\x00\x1F\xA0\xFF", 4), false), "001fa0ff");
  EXPECT_EQ(HexText(""), "");
  EXPECT_EQ(HexNumber(0, 8), "00000000");
  // The width is a minimum, so extra digits are never cut; the full 64-bit maximum gives 16
  // digits.
  EXPECT_EQ(HexNumber(0x1A2B, 2), "1A2B");  // never cut short
  EXPECT_EQ(HexNumber(0xFFFFFFFFFFFFFFFFull, 8), "FFFFFFFFFFFFFFFF");
}

TEST(JsonStringTest, EscapesInBothStyles) {
  // Quote, backslash, slash, the short control escapes, other control characters, and UTF-8,
  // which passes unchanged.
  const std::string text = "a\"b\\c/d\b\f\n\r\t\x01\x1F\xC3\xBC";
  std::string plain, encoder;
  AppendJsonString(plain, text, TJsonEscaping{});
  AppendJsonString(encoder, text, TJsonEscaping{true, true});
  EXPECT_EQ(plain, "\"a\\\"b\\\\c/d\\b\\f\\n\\r\\t\\u0001\\u001f\xC3\xBC\"");
  EXPECT_EQ(encoder, "\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\\u0001\\u001F\xC3\xBC\"");
}

TEST(Utf8Test, LengthAndSubstrCountCodePoints) {
  EXPECT_EQ(utf8::Length("aü€😀"), 4u);
  // Substr takes a 0-based start and a count, both in code points.
  EXPECT_EQ(utf8::Substr("aü€😀", 1, 2), "ü€");
  EXPECT_EQ(utf8::FromLatin1(std::string("\xE4", 1)), "ä");
  EXPECT_TRUE(utf8::IsValid("aü€😀"));
  EXPECT_FALSE(utf8::IsValid("a\xFF"));
  // A truncated sequence counts as single bytes and never reads past the end.
  EXPECT_EQ(utf8::Length("\xE2\x82"), 2u);
}

}  // namespace
}  // namespace vod

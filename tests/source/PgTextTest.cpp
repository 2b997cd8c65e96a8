// The readers of PostgreSQL's value texts: time stamps, array literals and row literals, each
// against a table of the shapes the server prints (and a few it never prints but accepts).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/types/PgText.h"

namespace vod {
namespace {

TEST(PgStamp, ShapesAndTheInstantTheyName) {
  using TForm = TPgStamp::TForm;
  struct Case {
    const char* text;
    TForm form;
    bool ok;
    long long ms;  // milliseconds since 1970-01-01 UTC when ok
  };
  // Dates are counted in days from 1970. 2024-02-29 is day 19782, and 19782 × 86400000 =
  // 1709164800000. "0001 BC" is the year 0, 719528 days before 1970. A fraction beyond
  // milliseconds is cut towards the past, so .9999 keeps 999 and -0.5 ms becomes -1.
  const std::vector<Case> cases = {
      {"1970-01-01", TForm::Date, true, 0},
      {"2024-02-29", TForm::Date, true, 1709164800000LL},
      {"2023-02-29", TForm::Date, false, 0},
      {"2024-13-01", TForm::Date, false, 0},
      {"infinity", TForm::Date, false, 0},
      {"-infinity", TForm::Timestamp, false, 0},
      {"0001-01-01 BC", TForm::Date, true, -62167219200000LL},  // year 0 of the calendar
      {"0001-02-29 BC", TForm::Date, true, -62162121600000LL},  // 1 BC is a leap year
      {"1999-12-31 23:59:59.9999", TForm::Timestamp, true, 946684799999LL},
      {"1969-12-31 23:59:59.9995", TForm::Timestamp, true, -1},  // towards the past
      {"10000-01-01 00:00:00", TForm::Timestamp, true, 253402300800000LL},
      {"2024-01-01 24:00:00", TForm::Timestamp, false, 0},
      {"2024-01-01T00:00:00", TForm::Timestamp, false, 0},
      {"2024-01-01 00:00:00", TForm::TimestampTz, false, 0},  // no offset
      {"2021-03-05 03:04:05+05:30", TForm::TimestampTz, true, 1614893645000LL},
      {"2021-03-05 03:04:05.5-08", TForm::TimestampTz, true, 1614942245500LL},
      {"1900-01-01 00:00:00+00:09:21", TForm::TimestampTz, true, -2208989361000LL},
      {"0044-03-15 12:00:00+00 BC", TForm::TimestampTz, true, -63517780800000LL},
      {"2021-03-05 03:04:05+05:30 ", TForm::TimestampTz, false, 0},
  };
  // "1900-01-01 00:00:00+00:09:21" is 561 seconds before -2208988800 s, the UTC midnight of that
  // day, giving -2208989361000. "+05:30" subtracts 19800 s from the local time.
  for (const Case& c : cases) {
    TPgStamp stamp;
    // A time stamp with a time zone needs an offset. A trailing space, a "T" separator, hour 24
    // and infinity are all refused.
    EXPECT_EQ(ParsePgStamp(c.text, c.form, stamp), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(stamp.UnixMilliseconds(), c.ms) << c.text;
    }
  }
}

// The tokens of an array literal as text: [ ] for the arrays, the elements in single quotes,
// null; "error" where the scanner refuses the text.
std::string ArrayTokens(std::string_view text, char delimiter = ',') {
  // Reset takes the delimiter, so the same scanner reads arrays whose elements are split by ';'.
  TPgArrayScanner scanner;
  scanner.Reset(text, delimiter);
  std::string out;
  for (TPgArrayScanner::TToken token;;) {
    // Once Next fails, the tokens read so far are kept, followed by "error". The cases show how
    // far the scanner got before refusing.
    if (!scanner.Next(token)) return out + "error";
    switch (token) {
      case TPgArrayScanner::TToken::Open:
        out += "[";
        break;
      case TPgArrayScanner::TToken::Close:
        out += "]";
        break;
      case TPgArrayScanner::TToken::Null:
        out += "null ";
        break;
      case TPgArrayScanner::TToken::Element:
        out += "'" + std::string(scanner.Element()) + "' ";
        break;
      case TPgArrayScanner::TToken::End:
        // " bounds" is added when the literal began with dimension bounds such as "[0:2]=".
        return out + (scanner.HasBounds() ? " bounds" : "");
    }
  }
}

TEST(PgArrayScanner, LiteralsAndTheirTokens) {
  struct Case {
    const char* text;
    const char* tokens;
    char delimiter;
  };
  // Only unquoted NULL, in any case, is a null. A quoted "NULL" is an element. Spaces around
  // unquoted elements are trimmed, but inner ones stay. A backslash escapes the delimiter, and
  // text after the closing brace is an error.
  const std::vector<Case> cases = {
      {"{}", "[]", ','},
      {"{1,NULL,3}", "['1' null '3' ]", ','},
      {"{null,Null}", "[null null ]", ','},
      {R"({"NULL",""})", "['NULL' '' ]", ','},
      {R"({"x y","a\"b","back\\slash","{braces}"})", R"(['x y' 'a"b' 'back\slash' '{braces}' ])",
       ','},
      {"{{1,2},{3,4}}", "[['1' '2' ]['3' '4' ]]", ','},
      {"{{},{}}", "[[][]]", ','},
      {"[0:2]={7,8,9}", "['7' '8' '9' ] bounds", ','},
      {"[1:2][1:1]={{a},{b}}", "[['a' ]['b' ]] bounds", ','},
      {" { a b , c } ", "['a b' 'c' ]", ','},
      {R"({a\,b,c})", "['a,b' 'c' ]", ','},
      {"{(1,1),(0,0);(2,2),(1,1)}", "['(1,1),(0,0)' '(2,2),(1,1)' ]", ';'},
      {"{1,2", "['1' '2' error", ','},
      {"{1,}", "['1' error", ','},
      {"{,1}", "[error", ','},
      {"{1}}", "['1' ]error", ','},
      {"1,2", "error", ','},
      {R"({"open)", "[error", ','},
      {"{a{b}}", "[error", ','},
      {"[0:2]{1}", "error", ','},
  };
  // Each case passes its own delimiter, which with ';' lets commas stay inside elements.
  for (const Case& c : cases) EXPECT_EQ(ArrayTokens(c.text, c.delimiter), c.tokens) << c.text;
}

std::string RecordTokens(std::string_view text) {
  TPgRecordScanner scanner;
  scanner.Reset(text);
  std::string out;
  for (TPgRecordScanner::TToken token;;) {
    if (!scanner.Next(token)) return out + "error";
    // The tokens of one row read as the fields separated by "|", ending in "end" or "error".
    if (token == TPgRecordScanner::TToken::End) return out + "end";
    out += token == TPgRecordScanner::TToken::Null ? std::string("null|")
                                                   : "'" + std::string(scanner.Field()) + "'|";
  }
}

TEST(PgRecordScanner, RowsAndTheirFields) {
  struct Case {
    const char* text;
    const char* tokens;
  };
  // An empty unquoted field is null, while "" is an empty string, so "()" holds one null field.
  // Doubled quotes stand for one quote. Quoted and unquoted parts join into one field. Spaces are
  // kept, unlike in arrays.
  const std::vector<Case> cases = {
      {"(1,abc,)", "'1'|'abc'|null|end"},
      {"(,)", "null|null|end"},
      {"()", "null|end"},
      {R"(("",x))", "''|'x'|end"},
      {R"(("Main St, 1","say ""hi""",3))", R"('Main St, 1'|'say "hi"'|'3'|end)"},
      {R"(("back\\slash",a\,b))", R"('back\slash'|'a,b'|end)"},
      {R"x(("{1,2}","(x,""y z"")"))x", R"x('{1,2}'|'(x,"y z")'|end)x"},
      {R"((ab"c d"e))", "'abc de'|end"},
      {"( lead,trail )", "' lead'|'trail '|end"},
      {"(1,2", "'1'|error"},
      {"1,2)", "error"},
      {R"(("open))", "error"},
      {"(1)x", "'1'|error"},
  };
  for (const Case& c : cases) EXPECT_EQ(RecordTokens(c.text), c.tokens) << c.text;
}

}  // namespace
}  // namespace vod

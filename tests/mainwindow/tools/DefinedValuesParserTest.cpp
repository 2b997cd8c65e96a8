/*
 * Tests the substitution of values into SQL text: DEFINE lines give name=value pairs that replace
 * each &&name, and single-& macros get their values through a prompt callback. The parser reads
 * DEFINE lines through a pointer to a line list, so SetLines comes before Parse, and Substitute
 * then rewrites the whole text. DEFINE lines are blanked before a run, while their line ends stay.
 */
#include <gtest/gtest.h>

#include "mainwindow/tools/control/DefinedValuesParser.h"

namespace vod {
namespace {

// The DEFINE lines stay as written. parser is declared after lines, so it is destroyed first,
// while the list it points to still lives.
std::string Substituted(const std::string& text) {
  TStringList lines = SplitText(text, "\n");
  TDefinedValuesParser parser;
  parser.SetLines(&lines);
  parser.Parse();
  return parser.Substitute(text);
}

TEST(DefinedValuesParserTest, DefinitionsAndTheirUses) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Names match in any case, and one line may define several pairs. Double quotes around the whole
  // pair, or around only the value, let the value hold a blank.
  const Case cases[] = {
      {"DEFINE tab = orders\nselect * from &&tab", "DEFINE tab = orders\nselect * from orders"},
      {"DEFINE tab=orders\nselect * from &&TAB", "DEFINE tab=orders\nselect * from orders"},
      {"DEFINE a=1 b=2\nselect &&a + &&b", "DEFINE a=1 b=2\nselect 1 + 2"},
      {"DEFINE \"who=John Smith\"\nselect '&&who'",
       "DEFINE \"who=John Smith\"\nselect 'John Smith'"},
      {"DEFINE who=\"Ann Lee\"\nselect '&&who'", "DEFINE who=\"Ann Lee\"\nselect 'Ann Lee'"},
      // Every occurrence; a longer name that is not defined stays.
      {"DEFINE t=x\n&&t &&t &&table", "DEFINE t=x\nx x &&table"},
      // Blanks around "=" in any number.
      {"DEFINE t  =  y\n&&t", "DEFINE t  =  y\ny"},
      // No definition: the text as it is.
      {"select a && b from t", "select a && b from t"},
  };
  for (const Case& c : cases) EXPECT_EQ(Substituted(c.text), c.expected) << c.text;
}

TEST(DefinedValuesParserTest, TheListHoldsTheDefinedPairs) {
  TStringList lines = {"DEFINE tab = orders", "select * from &&tab"};
  TDefinedValuesParser parser;
  parser.SetLines(&lines);
  parser.Parse();
  ASSERT_EQ(parser.Values().size(), 1u);
  EXPECT_EQ(parser.Values()[0].first, "tab");
  EXPECT_EQ(parser.Values()[0].second, "orders");
  // The parser still points at lines, so it reads the new content without another SetLines.
  lines = {"select 1"};
  parser.Parse();
  EXPECT_TRUE(parser.Values().empty()) << "the list is emptied first";
}

TEST(DefinedValuesParserTest, DefineLinesAreBlankedForTheRun) {
  // Blanks before DEFINE are allowed, and each line end, \r\n or \n, is kept, so the text keeps
  // its line count.
  EXPECT_EQ(WithoutDefineLines("DEFINE t=x\r\nselect 1;\n  DEFINE u=2\nselect 2"),
            "\r\nselect 1;\n\nselect 2");
  EXPECT_EQ(WithoutDefineLines("define u=2"), "define u=2") << "as the definitions: upper case";
  EXPECT_EQ(WithoutDefineLines("select 'DEFINE' as defined"), "select 'DEFINE' as defined");
  EXPECT_EQ(WithoutDefineLines("DEFINED_TABLES"), "DEFINED_TABLES");
}

TEST(DefinedValuesParserTest, MacrosOutsideQuotesCommentsAndOperators) {
  // Each name is listed once, in the spelling and order of its first use, so &TAB adds nothing
  // after &tab.
  EXPECT_EQ(FindMacros("select * from &tab where id = &id and x = &TAB"),
            (TStringList{"tab", "id"}));
  EXPECT_EQ(FindMacros("select '&no', \"&no\", $$ &no $$ -- &no\n/* &no */ from t"), TStringList{});
  // An & right after a name or a parenthesis, between blanks, or doubled is taken as an operator.
  EXPECT_EQ(FindMacros("select a&b, c & 3, arr && other, f(x)&y from t"), TStringList{});
  // A name with no value keeps its &.
  EXPECT_EQ(ApplyMacros("select &a, &b, '&a' from &A", {{"a", "1"}}), "select 1, &b, '&a' from 1");
}

TEST(DefinedValuesParserTest, ACancelledValueKeepsTheAnswerBeforeIt) {
  std::vector<std::string> prompts;
  // A std::nullopt answer is a cancelled prompt.
  std::vector<std::optional<std::string>> answers = {std::nullopt, "7", std::nullopt};
  std::size_t next = 0;
  const auto values =
      AskMacroValues({"a", "b", "c"}, [&](const std::string& caption, const std::string& prompt) {
        EXPECT_EQ(caption, "Set Value");
        prompts.push_back(prompt);
        return answers[next++];
      });
  EXPECT_EQ(prompts, (std::vector<std::string>{"Enter value for \"a\"", "Enter value for \"b\"",
                                               "Enter value for \"c\""}));
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].second, "") << "nothing answered before the first";
  EXPECT_EQ(values[1].second, "7");
  EXPECT_EQ(values[2].second, "7") << "cancel keeps the answer before";
}

}  // namespace
}  // namespace vod

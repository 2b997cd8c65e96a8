/*
 * Two kinds of substitution in SQL text. DEFINE lines give values that Parse collects and
 * Substitute puts in for "&&name"; single "&name" uses are macros that FindMacros lists,
 * AskMacroValues asks for and ApplyMacros replaces, with ForEachCodePosition skipping quoted
 * texts, comments and dollar-quoted bodies. WithoutDefineLines blanks the DEFINE lines themselves.
 * Value and Substitute read only the pairs the last Parse stored.
 */
#include "mainwindow/tools/control/DefinedValuesParser.h"

#include "app/base/Regex.h"

namespace vod {
namespace {

bool IsWordChar(char c) {
  // Bytes from 0x80 up count as name characters, so UTF-8 letters in names stay whole.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool IsNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Blanks around "=" go until none is left.
std::string JoinAssignments(std::string text) {
  for (;;) {
    // One pass removes one blank on each side, so "a  =  b" needs two passes to become "a=b".
    std::string joined = ReplaceAll(ReplaceAll(text, " =", "="), "= ", "=");
    if (joined == text) return joined;
    text = std::move(joined);
  }
}

// Words at blanks; a double-quoted part belongs to its word and loses its quotes.
TStringList SplitWords(std::string_view text) {
  TStringList words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (char c : text) {
    // A quote toggles quoting and is dropped: x "a b"c gives the words x and a bc, and "" alone
    // still makes an empty word.
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// Calls visit(position) for every position of text outside quoted texts, quoted names, comments
// and dollar-quoted bodies.
template <class Visit>
void ForEachCodePosition(std::string_view s, Visit visit) {
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    // Line comment: skipped up to the newline, which is then visited as code.
    if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      // Block comments nest; an unclosed one runs to the end of the text.
      int depth = 0;
      while (i < s.size()) {
        if (s.compare(i, 2, "/*") == 0) {
          ++depth;
          i += 2;
        } else if (s.compare(i, 2, "*/") == 0) {
          i += 2;
          if (--depth == 0) break;
        } else {
          ++i;
        }
      }
    } else if (c == '\'' || c == '"') {
      // An E just before a single quote allows backslash escapes; in either kind, a doubled quote
      // stays inside, as in 'it''s'.
      const bool escapes = c == '\'' && i > 0 && (s[i - 1] == 'E' || s[i - 1] == 'e');
      ++i;
      while (i < s.size()) {
        if (escapes && s[i] == '\\') {
          i += 2;
        } else if (s[i] == c) {
          ++i;
          if (i < s.size() && s[i] == c) {
            ++i;
            continue;
          }
          break;
        } else {
          ++i;
        }
      }
    } else if (c == '$' && (i == 0 || !IsWordChar(s[i - 1]))) {
      std::size_t j = i + 1;
      while (j < s.size() && IsWordChar(s[j])) ++j;
      // $tag$ or $$ opens a body closed by the same tag, and an unclosed body runs to the end;
      // "$1" or a $ after a word character is plain code.
      if (j < s.size() && s[j] == '$') {
        const std::string_view tag = s.substr(i, j - i + 1);
        const std::size_t close = s.find(tag, j + 1);
        i = close == std::string_view::npos ? s.size() : close + tag.size();
      } else {
        visit(i);
        ++i;
      }
    } else {
      visit(i);
      ++i;
    }
  }
}

struct TMacroUse {
  std::size_t Position;  // of the "&"
  std::size_t Length;    // "&" and the name
  std::string Name;
};

std::vector<TMacroUse> MacroUses(std::string_view text) {
  std::vector<TMacroUse> uses;
  std::size_t skipTo = 0;
  ForEachCodePosition(text, [&](std::size_t i) {
    // skipTo keeps the characters of a use or a "&&" just handled from being looked at again.
    if (i < skipTo || text[i] != '&') return;
    // "&&" is an operator (or a use of a value that is not defined); "a&b" a bitwise and.
    if (i + 1 < text.size() && text[i + 1] == '&') {
      skipTo = i + 2;
      return;
    }
    if (i > 0) {
      const char before = text[i - 1];
      // After a word character, a closing bracket or "&", the sign is an operator, as in "a&b" or
      // "(x)&y".
      if (IsWordChar(before) || before == ')' || before == ']' || before == '&') return;
    }
    // The name must start with a letter, "_" or a high byte, so "&1" is no use.
    if (i + 1 >= text.size() || !IsNameStart(text[i + 1])) return;
    std::size_t end = i + 1;
    while (end < text.size() && IsWordChar(text[end])) ++end;
    uses.push_back({i, end - i, std::string(text.substr(i + 1, end - i - 1))});
    skipTo = end;
  });
  return uses;
}

}  // namespace

void TDefinedValuesParser::Parse() {
  values_.clear();
  if (!lines_) return;
  // The match runs from the first DEFINE in a line to its end; unlike WithoutDefineLines, DEFINE
  // need not start the line.
  static const TRegex definition("DEFINE.*");
  for (const std::string& line : *lines_) {
    const TRegex::Match match = definition.Find(line);
    if (!match.found) continue;
    const TStringList words = SplitWords(JoinAssignments(line.substr(match.offset, match.length)));
    // Word 0 is the DEFINE keyword: "DEFINE a = 1 b=2" yields a=1 and b=2, and words without '='
    // or starting with it are skipped.
    for (std::size_t i = 1; i < words.size(); ++i) {
      const std::size_t equals = words[i].find('=');
      if (equals == std::string::npos || equals == 0) continue;
      const std::string name = words[i].substr(0, equals);
      const std::string value = words[i].substr(equals + 1);
      bool replaced = false;
      // Names match without regard to case; a later definition replaces the value but keeps the
      // first spelling and position.
      for (auto& pair : values_)
        if (SameText(pair.first, name)) {
          pair.second = value;
          replaced = true;
        }
      if (!replaced) values_.emplace_back(name, value);
    }
  }
}

std::optional<std::string> TDefinedValuesParser::Value(const std::string& name) const {
  for (const auto& pair : values_)
    if (SameText(pair.first, name)) return pair.second;
  return std::nullopt;
}

std::string TDefinedValuesParser::Substitute(const std::string& text) const {
  if (values_.empty()) return text;
  static const TRegex use("&&([\\d|\\w]+)");
  std::string result;
  std::size_t from = 0;
  std::vector<std::pair<std::size_t, std::size_t>> groups;
  while (from <= text.size()) {
    const std::string_view rest = std::string_view(text).substr(from);
    if (!use.MatchGroups(rest, groups)) break;
    // groups[0] is the name; the use is "&&" and the name.
    const std::size_t start = from + groups[0].first - 2;
    const std::size_t length = groups[0].second + 2;
    const std::string name = text.substr(from + groups[0].first, groups[0].second);
    result.append(text, from, start - from);
    // A name with no definition is copied back as written.
    if (const auto value = Value(name))
      result += *value;
    else
      result.append(text, start, length);
    from = start + length;
  }
  if (from < text.size()) result.append(text, from, std::string::npos);
  return result;
}

std::string WithoutDefineLines(const std::string& text) {
  TStringList lines = SplitText(text, "\n");
  for (std::string& line : lines)
    if (const std::string start = TrimLeft(line);
        start.compare(0, 6, "DEFINE") == 0 &&
        (start.size() == 6 || static_cast<unsigned char>(start[6]) <= ' '))
      line = line.empty() || line.back() != '\r' ? "" : "\r";
  return JoinText(lines, "\n");
}

TStringList FindMacros(const std::string& text) {
  TStringList names;
  for (const TMacroUse& use : MacroUses(text)) {
    bool known = false;
    // Distinct names without regard to case, in order of first use, with the first spelling.
    for (const std::string& name : names) known = known || SameText(name, use.Name);
    if (!known) names.push_back(use.Name);
  }
  return names;
}

std::string ApplyMacros(const std::string& text,
                        const std::vector<std::pair<std::string, std::string>>& values) {
  std::string result;
  std::size_t from = 0;
  for (const TMacroUse& use : MacroUses(text)) {
    const std::string* value = nullptr;
    for (const auto& pair : values)
      if (SameText(pair.first, use.Name)) value = &pair.second;
    if (!value) continue;
    result.append(text, from, use.Position - from);
    result += *value;
    from = use.Position + use.Length;
  }
  result.append(text, from, std::string::npos);
  return result;
}

std::vector<std::pair<std::string, std::string>> AskMacroValues(
    const TStringList& macros,
    const std::function<std::optional<std::string>(const std::string& caption,
                                                   const std::string& prompt)>& ask) {
  std::vector<std::pair<std::string, std::string>> values;
  std::string answer;
  for (const std::string& name : macros) {
    // A declined prompt reuses the previous answer, empty for the first, so every macro gets a
    // value.
    if (auto given = ask("Set Value", "Enter value for \"" + name + "\"")) answer = *given;
    values.emplace_back(name, answer);
  }
  return values;
}

}  // namespace vod

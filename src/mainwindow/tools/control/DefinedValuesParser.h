#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/base/TextUtils.h"

namespace vod {

// The defined values of a SQL text: lines "DEFINE name=value ..." define names, and every use
// "&&name" of a defined name in the text stands for its value.
//
//   DEFINE tab = orders
//   select * from &&tab        -> select * from orders
//
// Names compare without regard to case. The DEFINE lines stay in the text.
class TDefinedValuesParser {
 public:
  // The lines worked on; not owned, must outlive the parser's use.
  void SetLines(const TStringList* lines) { lines_ = lines; }
  // Reads the definitions of the lines (the list is emptied first). In each "DEFINE ..." match
  // the blanks around "=" go; the rest splits into words at blanks (a double-quoted part belongs
  // to its word, without its quotes); every word after "DEFINE" that holds "=" is a name=value
  // pair.
  void Parse();
  // The text with every use "&&name" of a defined name replaced by its value.
  std::string Substitute(const std::string& text) const;

  const std::vector<std::pair<std::string, std::string>>& Values() const { return values_; }
  // The value of name (any case); empty optional when it is not defined.
  std::optional<std::string> Value(const std::string& name) const;

 private:
  const TStringList* lines_ = nullptr;  // not owned
  std::vector<std::pair<std::string, std::string>> values_;
};

// The text with the lines that start with DEFINE (after blanks, any case) blanked, so that the
// statements around them run and line numbers stay.
std::string WithoutDefineLines(const std::string& text);

// The macros of a SQL text: "&name" outside quoted texts, quoted names and comments, where the
// "&" is not part of an operator ("&&", "a&b"). Each name once, in order of appearance.
TStringList FindMacros(const std::string& text);
// The text with every macro replaced by its value (names without regard to case); macros
// without a value stay.
std::string ApplyMacros(const std::string& text,
                        const std::vector<std::pair<std::string, std::string>>& values);
// Asks for every macro of the text in turn ("Set Value", "Enter value for \"<name>\""); a
// cancelled question keeps the answer before it (empty for the first). Returns the values.
std::vector<std::pair<std::string, std::string>> AskMacroValues(
    const TStringList& macros,
    const std::function<std::optional<std::string>(const std::string& caption,
                                                   const std::string& prompt)>& ask);

}  // namespace vod

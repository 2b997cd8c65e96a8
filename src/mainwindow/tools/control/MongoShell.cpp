/*
 * Parses a MongoDB shell text into a TShellCall without running it. ParseShellText first checks
 * for "show collections". It then finds the collection in a db.<name>, db["name"],
 * db.getCollection("name") or bare <name>.find form. The remaining ".name(args)" chain goes to
 * CollectionCall, which maps the first method to a kind and checks its arguments. Bracket
 * matching, quote skipping and argument splitting are shared scanners that throw EShellTextError
 * on unbalanced text. A text matching none of the shapes gives an empty optional, while a known
 * shape with bad arguments throws.
 */
#include "mainwindow/tools/control/MongoShell.h"

#include <vector>

#include "app/base/TextUtils.h"

namespace vod {
namespace {

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$';
}

bool IsBlank(char c) {
  // Any byte at or below space, control characters included, counts as blank; bytes above 127 do
  // not, because the cast to unsigned char makes them larger than 32.
  return static_cast<unsigned char>(c) <= ' ';
}

// The position after the quoted text that starts at open; a backslash escapes the next character.
std::size_t SkipQuoted(std::string_view s, std::size_t open) {
  const char quote = s[open];
  std::size_t i = open + 1;
  while (i < s.size() && s[i] != quote) i += s[i] == '\\' ? 2 : 1;
  if (i >= s.size()) throw EShellTextError("A quoted text is not closed: " + std::string(s));
  return i + 1;
}

// The position of the bracket that closes the one at open.
std::size_t MatchingClose(std::string_view s, std::size_t open) {
  // expected stacks the closing characters still owed, innermost last; "([)]" fails at ")" because
  // "]" is owed there.
  std::vector<char> expected;
  std::size_t i = open;
  while (i < s.size()) {
    const char c = s[i];
    // Quoted texts are skipped whole, so brackets inside them are not counted.
    if (c == '"' || c == '\'') {
      i = SkipQuoted(s, i);
      continue;
    }
    if (c == '(' || c == '[' || c == '{') {
      expected.push_back(c == '(' ? ')' : c == '[' ? ']' : '}');
    } else if (c == ')' || c == ']' || c == '}') {
      if (expected.empty() || expected.back() != c)
        throw EShellTextError(std::string("Unexpected \"") + c + "\" at #" + std::to_string(i + 1) +
                              " of: " + std::string(s));
      expected.pop_back();
      // Precondition: s[open] is an opening bracket, so it pushes first and the stack empties
      // exactly at its partner.
      if (expected.empty()) return i;
    }
    ++i;
  }
  // Reached when the text ends with brackets still open.
  throw EShellTextError(std::string("\"") + s[open] + "\" at #" + std::to_string(open + 1) +
                        " is not closed: " + std::string(s));
}

std::size_t SkipBlanks(std::string_view s, std::size_t i) {
  while (i < s.size() && IsBlank(s[i])) ++i;
  return i;
}

// A quoted text argument ('...' or "...") without its quotes; simple escapes decoded.
std::optional<std::string> StringArgument(std::string_view argument) {
  if (argument.size() < 2) return std::nullopt;
  const char quote = argument.front();
  if ((quote != '"' && quote != '\'') || argument.back() != quote) return std::nullopt;
  // Rejects texts such as 'a' + 'b', where the first quote closes before the end.
  if (SkipQuoted(argument, 0) != argument.size()) return std::nullopt;
  std::string text;
  for (std::size_t i = 1; i + 1 < argument.size(); ++i) {
    // A backslash is dropped and the next character kept as it is: 'a\'b' gives a'b.
    if (argument[i] == '\\' && i + 2 < argument.size()) ++i;
    text += argument[i];
  }
  return text;
}

struct TMethod {
  std::string Name;
  std::vector<std::string> Arguments;
};

// ".name(args)" calls from position i to the end of the text.
std::vector<TMethod> ParseChain(std::string_view s, std::size_t i) {
  std::vector<TMethod> chain;
  for (;;) {
    i = SkipBlanks(s, i);
    // The chain ends cleanly only at the end of the text; anything other than "." between calls
    // throws.
    if (i >= s.size()) return chain;
    if (s[i] != '.')
      throw EShellTextError("\".\" expected at #" + std::to_string(i + 1) +
                            " of: " + std::string(s));
    i = SkipBlanks(s, i + 1);
    const std::size_t start = i;
    while (i < s.size() && IsNameChar(s[i])) ++i;
    TMethod method;
    method.Name = std::string(s.substr(start, i - start));
    i = SkipBlanks(s, i);
    // An empty name, such as from ".(x)", is caught here together with a missing "(".
    if (method.Name.empty() || i >= s.size() || s[i] != '(')
      throw EShellTextError("A call \".name(...)\" expected at #" + std::to_string(start) +
                            " of: " + std::string(s));
    const std::size_t close = MatchingClose(s, i);
    // The text between the parentheses, split at top-level commas, becomes the arguments.
    method.Arguments = SplitArguments(s.substr(i + 1, close - i - 1));
    chain.push_back(std::move(method));
    i = close + 1;
  }
}

std::string ObjectArgument(const TMethod& method, std::size_t index) {
  // A missing argument gives "", which TShellCall treats as not given.
  if (index >= method.Arguments.size()) return "";
  const std::string& argument = method.Arguments[index];
  // Only the first character is checked; the rest of the object is read later as JSON when the
  // command or query is built.
  if (argument.empty() || argument.front() != '{')
    throw EShellTextError("The argument " + std::to_string(index + 1) + " of " + method.Name +
                          " must be an object {...}: " + argument);
  return argument;
}

std::int64_t NumberArgument(const TMethod& method) {
  if (method.Arguments.size() != 1)
    throw EShellTextError(method.Name + " takes one number: ." + method.Name + "(<n>)");
  const std::string& argument = method.Arguments[0];
  std::int64_t value = 0;
  bool digits = !argument.empty();
  for (char c : argument) digits = digits && c >= '0' && c <= '9';
  // Only digits are accepted, at most 18 of them, so the value stays below 10^18 and fits int64;
  // "-1", "1e3" and "" are refused.
  if (!digits || argument.size() > 18)
    throw EShellTextError("The argument of " + method.Name +
                          " must be a whole number of 0 or more: " + argument);
  value = StrToInt64(argument);
  return value;
}

void CheckArgumentCount(const TMethod& method, std::size_t most) {
  if (method.Arguments.size() > most)
    throw EShellTextError(method.Name + " takes at most " + std::to_string(most) +
                          " argument(s): " + std::to_string(method.Arguments.size()) + " given");
}

bool IsCollectionMethod(std::string_view name) {
  // Only these names start a collection call; any other name makes CollectionCall and the
  // db.<name> scan return nothing.
  for (const char* known : {"find", "findOne", "count", "countDocuments", "estimatedDocumentCount",
                            "aggregate", "distinct"})
    if (name == known) return true;
  return false;
}

// The call on a collection, from its first method on.
std::optional<TShellCall> CollectionCall(std::string collection,
                                         const std::vector<TMethod>& chain) {
  if (collection.empty()) throw EShellTextError("The collection name is empty.");
  if (chain.empty() || !IsCollectionMethod(chain[0].Name)) return std::nullopt;
  TShellCall call;
  call.Collection = std::move(collection);
  const TMethod& first = chain[0];
  std::size_t next = 1;
  if (first.Name == "find" || first.Name == "findOne") {
    CheckArgumentCount(first, 2);
    call.Kind = first.Name == "find" ? TShellKind::Find : TShellKind::FindOne;
    call.Query = ObjectArgument(first, 0);
    call.Projection = ObjectArgument(first, 1);
    // Only find takes the cursor modifiers; for findOne the condition fails at once, so every call
    // after it goes to the trailing check below.
    for (; first.Name == "find" && next < chain.size(); ++next) {
      const TMethod& method = chain[next];
      if (method.Name == "sort") {
        CheckArgumentCount(method, 1);
        call.Sort = ObjectArgument(method, 0);
      } else if (method.Name == "skip") {
        call.Skip = NumberArgument(method);
      } else if (method.Name == "limit") {
        call.Limit = NumberArgument(method);
      } else if (method.Name == "count") {
        // .count() turns the find into a count that keeps its query, and any skip or limit;
        // modifiers after it are still read.
        call.Kind = TShellKind::Count;
      } else {
        // Any other name ends the modifiers, and the trailing check then throws unless it is
        // pretty() or toArray().
        break;
      }
    }
  } else if (first.Name == "count" || first.Name == "countDocuments") {
    CheckArgumentCount(first, 1);
    call.Kind = TShellKind::Count;
    call.Query = ObjectArgument(first, 0);
  } else if (first.Name == "estimatedDocumentCount") {
    CheckArgumentCount(first, 0);
    call.Kind = TShellKind::Count;
  } else if (first.Name == "aggregate") {
    CheckArgumentCount(first, 1);
    call.Kind = TShellKind::Aggregate;
    // aggregate() with no argument runs the empty pipeline "[]".
    call.Pipeline = first.Arguments.empty() ? "[]" : first.Arguments[0];
    if (call.Pipeline.front() != '[')
      throw EShellTextError("aggregate takes an array of stages: aggregate([{...}, ...])");
  } else if (first.Name == "distinct") {
    CheckArgumentCount(first, 2);
    call.Kind = TShellKind::Distinct;
    // The field must be a non-empty quoted text: distinct("a.b", {x:1}) gives Field a.b and Query
    // {x:1}.
    const auto field = first.Arguments.empty() ? std::nullopt : StringArgument(first.Arguments[0]);
    if (!field || field->empty())
      throw EShellTextError("distinct takes a field name first: distinct(\"field\", {query})");
    call.Field = *field;
    call.Query = ObjectArgument(first, 1);
  }
  for (; next < chain.size(); ++next) {
    const TMethod& method = chain[next];
    // pretty and toArray are accepted only without arguments and change nothing.
    if ((method.Name == "pretty" || method.Name == "toArray") && method.Arguments.empty()) continue;
    throw EShellTextError("." + method.Name + "() is not understood after ." + first.Name + "(). " +
                          NotUnderstoodText());
  }
  return call;
}

}  // namespace

std::vector<std::string> SplitArguments(std::string_view arguments) {
  std::vector<std::string> parts;
  // An all-blank text gives no part, while "a," gives two parts, the second one empty.
  if (Trim(arguments).empty()) return parts;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < arguments.size()) {
    const char c = arguments[i];
    if (c == '"' || c == '\'') {
      i = SkipQuoted(arguments, i);
    } else if (c == '(' || c == '[' || c == '{') {
      // Quoted texts and nested brackets are jumped over whole, so the comma in {a:1,b:2} stays
      // inside its argument.
      i = MatchingClose(arguments, i) + 1;
    } else if (c == ',') {
      parts.push_back(Trim(arguments.substr(start, i - start)));
      start = ++i;
    } else {
      ++i;
    }
  }
  parts.push_back(Trim(arguments.substr(start)));
  return parts;
}

std::string NotUnderstoodText() {
  return "Understood are: db.<collection>.find({query}, {projection}) with .sort({...}), "
         ".skip(n), .limit(n) and .count(); db.<collection>.findOne({query}); "
         "db.<collection>.countDocuments({query}) and .count({query}); "
         "db.<collection>.aggregate([{stage}, ...]); db.<collection>.distinct(\"field\", "
         "{query}); db.runCommand({command}); db.getCollectionNames(); show collections.";
}

std::optional<TShellCall> ParseShellText(std::string_view text) {
  std::string t = Trim(text);
  while (!t.empty() && (t.back() == ';' || IsBlank(t.back()))) t.pop_back();
  const std::string lower = LowerCase(t);
  // Compared in lower case, so "SHOW Collections" matches, but only with exactly one space between
  // the words.
  if (lower == "show collections" || lower == "show tables") {
    TShellCall call;
    call.Kind = TShellKind::ShowCollections;
    return call;
  }
  const std::string_view s = t;
  // Because t is trimmed and so ends in a non-blank, SkipBlanks from 2 stops inside the text and
  // the index is valid. "dbx.find()" is not a db form and falls to the bare form with collection
  // dbx.
  const bool fromDb = s.size() > 2 && s.substr(0, 2) == "db" &&
                      (s[SkipBlanks(s, 2)] == '.' || s[SkipBlanks(s, 2)] == '[');
  if (!fromDb) {
    // The find of the shell without its "db." prefix: <collection>.find(...).
    const std::size_t find = s.find(".find");
    // Everything before the first ".find" is the collection, so "orders.find({})" works and
    // ".findOne" also matches; a text starting with ".find" gives nothing.
    if (find == std::string_view::npos || find == 0) return std::nullopt;
    const std::string collection = Trim(s.substr(0, find));
    for (char c : collection)
      if (!IsNameChar(c) && c != '.' && c != '-') return std::nullopt;
    // The chain starts at the ".", so find is its first method.
    return CollectionCall(collection, ParseChain(s, find));
  }
  std::size_t i = SkipBlanks(s, 2);
  // db["name"] or db['name']: the brackets must hold exactly one quoted text.
  if (s[i] == '[') {
    const std::size_t close = MatchingClose(s, i);
    const auto name = StringArgument(Trim(s.substr(i + 1, close - i - 1)));
    if (!name) throw EShellTextError("db[\"<collection>\"] expected: " + t);
    return CollectionCall(*name, ParseChain(s, close + 1));
  }
  // db.<name> ...: a database method, or a collection (whose name may hold points) followed by
  // the first collection method.
  const std::size_t nameStart = SkipBlanks(s, i + 1);
  std::size_t nameEnd = nameStart;
  while (nameEnd < s.size() && IsNameChar(s[nameEnd])) ++nameEnd;
  const std::string word(s.substr(nameStart, nameEnd - nameStart));
  const std::size_t afterWord = SkipBlanks(s, nameEnd);
  // A word followed directly by "(" is a database method; only getCollection, getCollectionNames
  // and runCommand are understood, and any other returns nothing.
  if (afterWord < s.size() && s[afterWord] == '(') {
    const std::size_t close = MatchingClose(s, afterWord);
    TMethod method{word, SplitArguments(s.substr(afterWord + 1, close - afterWord - 1))};
    const std::vector<TMethod> rest = ParseChain(s, close + 1);
    if (word == "getCollection") {
      const auto name =
          method.Arguments.size() == 1 ? StringArgument(method.Arguments[0]) : std::nullopt;
      if (!name) throw EShellTextError("db.getCollection(\"<collection>\") expected: " + t);
      return CollectionCall(*name, rest);
    }
    if (word == "getCollectionNames" || word == "runCommand") {
      for (const TMethod& extra : rest)
        if (extra.Name != "pretty" && extra.Name != "toArray")
          throw EShellTextError("." + extra.Name + "() is not understood after db." + word +
                                "(). " + NotUnderstoodText());
      TShellCall call;
      if (word == "getCollectionNames") {
        CheckArgumentCount(method, 0);
        call.Kind = TShellKind::CollectionNames;
        return call;
      }
      call.Kind = TShellKind::RunCommand;
      if (method.Arguments.size() != 1)
        throw EShellTextError("db.runCommand takes one command: db.runCommand({...})");
      if (const auto name = StringArgument(method.Arguments[0]))
        call.Command = "{\"" + ReplaceAll(*name, "\"", "\\\"") + "\": 1}";
      else
        call.Command = ObjectArgument(method, 0);
      return call;
    }
    return std::nullopt;
  }
  // The collection runs up to the first ".<collection method>(".
  std::size_t j = nameStart;
  // For "db.a.b.find({})" the scan passes ".b", which is not a method, stops at ".find(" and gives
  // collection "a.b"; a "(" or quote reached first ends the scan with nothing.
  while (j < s.size()) {
    if (s[j] == '.') {
      std::size_t k = j + 1;
      while (k < s.size() && IsNameChar(s[k])) ++k;
      if (IsCollectionMethod(s.substr(j + 1, k - j - 1)) && SkipBlanks(s, k) < s.size() &&
          s[SkipBlanks(s, k)] == '(')
        return CollectionCall(Trim(s.substr(nameStart, j - nameStart)), ParseChain(s, j));
    }
    if (s[j] == '(' || s[j] == '"' || s[j] == '\'') break;
    ++j;
  }
  return std::nullopt;
}

}  // namespace vod

/*
 * Splits a SQL script into statements with one forward scan that skips comments, quoted texts and
 * dollar-quoted bodies and tracks BEGIN ATOMIC nesting, so that only top-level semicolons end a
 * statement. TUniScript's Execute and Describe both start from that split and both need an open
 * connection. Execute runs the statements in order and hands the ones that return rows to DataSet.
 * Describe runs all but the last inside a transaction or savepoint that is rolled back afterwards,
 * then has DataSet describe the last. Both report a failing statement through OnError before
 * rethrowing.
 */
#include "source/UniScript.h"

#include <libpq-fe.h>

#include "source/UniConnection.h"
#include "source/UniQuery.h"

namespace vod {

namespace {

bool IsIdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool IsIdentStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool IsBlank(char c) {
  // The byte is compared unsigned, so every control character and the space count as blank, while
  // bytes of 0x80 and up do not.
  return static_cast<unsigned char>(c) <= ' ';
}

// The position after the quoted text that starts at open (a quote character); a doubled quote
// stands for itself, and with escapes a backslash takes the next character.
std::size_t SkipQuoted(std::string_view s, std::size_t open, bool escapes) {
  const char quote = s[open];
  std::size_t i = open + 1;
  while (i < s.size()) {
    if (escapes && s[i] == '\\') {
      // The jump can step past the end; the loop test then fails and the end of the text is
      // returned.
      i += 2;
    } else if (s[i] == quote) {
      if (i + 1 < s.size() && s[i + 1] == quote) {
        i += 2;
      } else {
        return i + 1;
      }
    } else {
      ++i;
    }
  }
  // An unterminated quote swallows the rest of the script.
  return s.size();
}

}  // namespace

TStringList SplitSqlStatements(std::string_view s) {
  TStringList statements;
  std::size_t start = 0;
  bool content = false;  // the current statement has more than blanks and comments
  int atomicDepth = 0;   // nesting inside BEGIN ATOMIC ... END
  std::string lastWord, word;
  auto finish = [&](std::size_t end) {
    // end is the index of the ';' or the script size, and start moves past it; for "a;b",
    // finish(1) keeps "a" and start becomes 2.
    if (content) statements.push_back(Trim(s.substr(start, end - start)));
    start = end + 1;
    content = false;
    // Each statement starts outside any atomic body, so a missing END cannot leak into the next
    // statement.
    atomicDepth = 0;
    lastWord.clear();
  };
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      int depth = 0;
      while (i < s.size()) {
        if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
          ++depth;
          i += 2;
        } else if (s[i] == '*' && i + 1 < s.size() && s[i + 1] == '/') {
          i += 2;
          if (--depth == 0) break;
        } else {
          ++i;
        }
      }
      continue;
    }
    if (IsBlank(c)) {
      ++i;
      continue;
    }
    if (c == ';' && atomicDepth == 0) {
      finish(i);
      ++i;
      continue;
    }
    // This is set before strings and words are handled, so a statement made only of a quoted text
    // still counts.
    content = true;
    if (c == '\'' || c == '"') {
      // E'...' strings know backslash escapes; standard strings and quoted names only doubled
      // quotes.
      const bool escapes = c == '\'' && i > 0 && (s[i - 1] == 'E' || s[i - 1] == 'e') &&
                           (i < 2 || !IsIdentChar(s[i - 2]));
      i = SkipQuoted(s, i, escapes);
      lastWord.clear();
      continue;
    }
    // A '$' right after an identifier character is part of a name. For "$1", j stops at '1', no
    // '$' follows, and the scan goes on as plain text.
    if (c == '$' && (i == 0 || !IsIdentChar(s[i - 1]))) {
      std::size_t j = i + 1;
      if (j < s.size() && IsIdentStart(s[j])) {
        while (j < s.size() && IsIdentChar(s[j]) && s[j] != '$') ++j;
      }
      if (j < s.size() && s[j] == '$') {
        // The tag includes both dollars, e.g. "$$" or "$fn$", and the body ends at the next copy
        // of that exact tag.
        const std::string_view tag = s.substr(i, j - i + 1);
        const std::size_t close = s.find(tag, j + 1);
        // A body with no closing tag runs to the end of the script.
        i = close == std::string_view::npos ? s.size() : close + tag.size();
        lastWord.clear();
        continue;
      }
    }
    if (IsIdentStart(c)) {
      std::size_t j = i;
      while (j < s.size() && IsIdentChar(s[j])) ++j;
      word = LowerCase(s.substr(i, j - i));
      // lastWord survives only blanks and comments, because every other character clears it, so
      // "begin ( atomic" does not open a body.
      if (word == "atomic" && lastWord == "begin") {
        ++atomicDepth;
      } else if (atomicDepth > 0 && (word == "case" || (word == "begin"))) {
        // CASE ... END inside an atomic body also closes with END.
        if (word == "case") ++atomicDepth;
      } else if (atomicDepth > 0 && word == "end") {
        // When the depth is back at zero, a ';' splits statements again.
        --atomicDepth;
      }
      lastWord = word;
      i = j;
      continue;
    }
    lastWord.clear();
    ++i;
  }
  // This keeps trailing text that has no final ';'; a script ending in ';' leaves start at its
  // size and adds nothing.
  if (start < s.size()) finish(s.size());
  return statements;
}

void TUniScript::Execute() {
  if (!Connection || !Connection->Connected()) throw EDatabaseError("Connection is not opened");
  const TStringList statements = SplitSqlStatements(SQL);
  for (std::size_t i = 0; i < statements.size(); ++i) {
    const std::string& statement = statements[i];
    try {
      // Cursor statements go to DataSet itself, which is told whether the statement is the
      // script's last.
      if (DataSet && IsCursorStatement(statement)) {
        DataSet->Connection = Connection;
        DataSet->OpenStatement(statement, i + 1 == statements.size());
      } else {
        TPgResult result = Connection->Execute(statement);
        // A later statement that returns rows replaces the rows an earlier one opened.
        if (DataSet && result.ReturnsRows()) {
          DataSet->Connection = Connection;
          DataSet->OpenWhole(std::move(result), statement);
        }
      }
    } catch (const Exception& error) {
      if (OnError) OnError(error.Message(), statement);
      // Rethrowing stops the script; statements already run keep their effects.
      throw;
    }
  }
}

void TUniScript::Describe() {
  if (!Connection || !Connection->Connected()) throw EDatabaseError("Connection is not opened");
  if (!DataSet) throw Exception("TUniScript.Describe: no result query");
  const TStringList statements = SplitSqlStatements(SQL);
  DataSet->Connection = Connection;
  // An empty script closes DataSet instead of describing anything.
  if (statements.empty()) {
    DataSet->Close();
    return;
  }
  const auto fail = [this](const Exception& error, const std::string& statement) {
    if (OnError) OnError(error.Message(), statement);
  };
  // A lone statement depends on nothing before it, so no transaction is opened.
  if (statements.size() == 1) {
    try {
      DataSet->OpenDescribed(statements[0]);
    } catch (const Exception& error) {
      fail(error, statements[0]);
      throw;
    }
    return;
  }
  // The earlier statements run where their effects can be undone.
  const bool nested = PQtransactionStatus(Connection->Handle()) != PQTRANS_IDLE;
  Connection->ExecuteQuiet(nested ? "SAVEPOINT vod_describe" : "BEGIN");
  const auto undo = [&] {
    // Without a connection there is nothing to roll back.
    if (!Connection->Connected()) return;
    Connection->ExecuteIgnoringErrors(nested ? "ROLLBACK TO SAVEPOINT vod_describe" : "ROLLBACK");
    // Releasing after the rollback leaves no savepoint behind in the caller's transaction.
    if (nested) Connection->ExecuteIgnoringErrors("RELEASE SAVEPOINT vod_describe");
  };
  // current names the statement being run, so OnError gets the one that failed, including the last
  // if describing it fails.
  std::string current;
  try {
    for (std::size_t i = 0; i + 1 < statements.size(); ++i) {
      current = statements[i];
      Connection->Execute(current);
    }
    current = statements.back();
    DataSet->OpenDescribed(current);
  } catch (const Exception& error) {
    undo();
    fail(error, current);
    throw;
  }
  // Success is rolled back too, so the earlier statements never leave effects.
  undo();
}

}  // namespace vod

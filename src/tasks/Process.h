#pragma once

#include <string>
#include <vector>

namespace vod {

// What a finished child process left.
struct TProcessResult {
  int ExitCode = -1;  // -1 when it ended by a signal or could not start
  int Signal = 0;
  std::string Output;  // standard output
  std::string Errors;  // standard error (and why it could not start)
};

// Runs a program (argv[0] is searched on PATH when it has no "/"), feeds input to its standard
// input, collects its output and waits for it. The program never sees a shell.
TProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input);

// Splits a parameter text into words as a shell would, without any expansion: blanks separate
// words, single quotes keep everything literally, double quotes group with backslash escaping
// of \ " $ and `, a backslash outside quotes escapes the next character. Raises ETaskError on an
// unterminated quote.
std::vector<std::string> SplitParameters(const std::string& text);

// Quotes a word for /bin/sh between single quotes, an inner quote as '"'"' (no backslash, which
// cron would treat as an escape).
std::string ShellWord(const std::string& text);

}  // namespace vod

/*
 * Reads, edits and writes a crontab through the external crontab program. TCrontab runs the
 * program with -l to read and with - to replace from standard input, adding -u and the account
 * when one is set, and turns failures into ETaskError carrying the first line of the program's
 * error output. TCrontabText parses a crontab into an ordered list of entries, each either a
 * foreign line kept as is or a task block. Callers can find, replace or remove blocks by name, and
 * Text writes the list back with the marker lines regenerated. The usual order is Read, parse, Put
 * or Remove, Text, Write.
 */
#include "tasks/Crontab.h"

#include <cstdlib>

#include "app/base/TextUtils.h"
#include "tasks/Process.h"
#include "tasks/TaskTypes.h"

namespace vod {
namespace {

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::string FirstLine(const std::string& text) {
  return Trim(text.substr(0, text.find('\n')));
}

}  // namespace

std::string CrontabProgram() {
  const char* program = std::getenv("VOD_CRONTAB");
  // An empty VOD_CRONTAB counts as unset.
  return program && *program ? program : "crontab";
}

std::vector<std::string> TCrontab::Command(const std::string& action) const {
  // Example: account "backup" with action "-l" gives {crontab, -u, backup, -l}.
  std::vector<std::string> argv{CrontabProgram()};
  if (!account_.empty()) {
    argv.push_back("-u");
    argv.push_back(account_);
  }
  argv.push_back(action);
  return argv;
}

std::string TCrontab::Read() const {
  const TProcessResult result = RunProcess(Command("-l"), std::string());
  if (result.ExitCode == 0) return result.Output;
  // "no crontab for <user>" is an empty crontab, not a failure.
  if (result.ExitCode == 1 && StartsWith(result.Errors, "no crontab for ")) return std::string();
  // Only the first trimmed line of standard error goes into the message; when there is none, the
  // message names the program.
  const std::string why = FirstLine(result.Errors);
  throw ETaskError("Cannot read the crontab" +
                   (account_.empty() ? std::string() : " of " + account_) + ": " +
                   (why.empty() ? CrontabProgram() + " failed" : why));
}

void TCrontab::Write(const std::string& text) const {
  // The "-" action makes the program read the new crontab from standard input, which is fed here
  // from text.
  const TProcessResult result = RunProcess(Command("-"), text);
  if (result.ExitCode == 0) return;
  const std::string why = FirstLine(result.Errors);
  throw ETaskError("Cannot write the crontab" +
                   (account_.empty() ? std::string() : " of " + account_) + ": " +
                   (why.empty() ? CrontabProgram() + " failed" : why));
}

TCrontabText::TCrontabText(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A final line end adds no empty line, so "a\nb\n" and "a\nb" both give two lines. Text later
  // ends every line with one line end.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  const std::string begin = BeginMarker, properties = PropertiesMarker, close = EndMarker;
  // A line belongs to a block when it is a properties line, or when it carries CommandMarker
  // without being a begin or end line.
  auto ours = [&](const std::string& line) {
    return StartsWith(line, properties) || (line.find(CommandMarker) != std::string::npos &&
                                            !StartsWith(line, begin) && !StartsWith(line, close));
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!StartsWith(lines[i], begin)) {
      entries_.push_back({false, lines[i], {}});
      continue;
    }
    TEntry entry{true, std::string(), {}};
    entry.Block.Name = lines[i].substr(begin.size());
    // The block runs to its closing line, before any other block; a block whose closing line
    // was lost ends at the first line that is not one of its own.
    std::size_t last = i;
    bool closed = false;
    for (std::size_t j = i + 1; j < lines.size() && !StartsWith(lines[j], begin); ++j) {
      // Only an end line with this block's own name closes it, and the search stops at the next
      // begin line.
      if (lines[j] == close + entry.Block.Name) {
        last = j;
        closed = true;
        break;
      }
    }
    // Example: a begin line followed by two cron lines and then a hand-written comment, with no
    // end line, takes the two cron lines and leaves the comment outside the block.
    if (!closed)
      while (last + 1 < lines.size() && ours(lines[last + 1])) ++last;
    // Lines inside the block that are not its own (written there by hand) are kept after it.
    std::vector<TEntry> strangers;
    for (std::size_t j = i + 1; j <= last; ++j) {
      const std::string& line = lines[j];
      // The closing line itself is dropped here, because Text writes a fresh one.
      if (closed && j == last) break;
      // When a block has more than one properties line, the last one wins.
      if (StartsWith(line, properties))
        entry.Block.Properties = line.substr(properties.size());
      else if (ours(line))
        entry.Block.CronLines.push_back(line);
      else
        strangers.push_back({false, line, {}});
    }
    entries_.push_back(std::move(entry));
    for (TEntry& stranger : strangers) entries_.push_back(std::move(stranger));
    // Jumps past everything taken, including the closing line, so parsing resumes after the block.
    i = last;
  }
}

std::vector<TTaskBlock> TCrontabText::Blocks() const {
  std::vector<TTaskBlock> blocks;
  for (const TEntry& entry : entries_)
    if (entry.IsBlock) blocks.push_back(entry.Block);
  return blocks;
}

const TTaskBlock* TCrontabText::Find(const std::string& name) const {
  for (const TEntry& entry : entries_)
    if (entry.IsBlock && entry.Block.Name == name) return &entry.Block;
  return nullptr;
}

void TCrontabText::Put(const TTaskBlock& block) {
  bool placed = false;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->IsBlock && it->Block.Name == block.Name) {
      // A second or later block of the same name is erased, leaving one copy at the position of
      // the first.
      if (placed) {
        it = entries_.erase(it);
        continue;
      }
      it->Block = block;
      placed = true;
    }
    ++it;
  }
  if (!placed) entries_.push_back({true, std::string(), block});
}

bool TCrontabText::Remove(const std::string& name) {
  const std::size_t before = entries_.size();
  std::erase_if(entries_, [&](const TEntry& e) { return e.IsBlock && e.Block.Name == name; });
  // Comparing the sizes tells whether any block of that name was there; all of them are removed.
  return entries_.size() != before;
}

std::string TCrontabText::Text() const {
  std::string text;
  for (const TEntry& entry : entries_) {
    if (!entry.IsBlock) {
      text += entry.Line + "\n";
      continue;
    }
    text += BeginMarker + entry.Block.Name + "\n";
    // The properties line is always written, even when Properties is empty, and the end line
    // repeats the name so a later parse can match it.
    text += PropertiesMarker + entry.Block.Properties + "\n";
    for (const std::string& line : entry.Block.CronLines) text += line + "\n";
    text += EndMarker + entry.Block.Name + "\n";
  }
  return text;
}

}  // namespace vod

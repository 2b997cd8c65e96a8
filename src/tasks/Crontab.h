#pragma once

#include <string>
#include <vector>

namespace vod {

// The crontab program: $VOD_CRONTAB when set, else "crontab" from PATH. Every read and write of a
// crontab goes through here, so that tests point this one place at a stand-in and never touch
// the crontab of the person running them.
std::string CrontabProgram();

// One account's crontab, read and replaced whole through the crontab program.
class TCrontab {
 public:
  // account empty: the user running the program; any other account needs root ("crontab -u").
  explicit TCrontab(std::string account = std::string()) : account_(std::move(account)) {}

  // The whole crontab; empty when the account has none. Raises ETaskError with the program's
  // message when it cannot be read.
  std::string Read() const;
  // Replaces the whole crontab in one call of the program, so that a refused text leaves the old
  // crontab as it was. Raises ETaskError with the program's message.
  void Write(const std::string& text) const;

  const std::string& Account() const { return account_; }

 private:
  std::vector<std::string> Command(const std::string& action) const;
  std::string account_;
};

// A task's block in a crontab: a line with its name, a line with its properties, its cron lines
// and a closing line.
struct TTaskBlock {
  std::string Name;
  std::string Properties;              // the encoded properties
  std::vector<std::string> CronLines;  // as written; a disabled line starts with "#"
  friend bool operator==(const TTaskBlock&, const TTaskBlock&) = default;
};

// The text of a crontab: the task blocks and every other line, which survives byte for byte.
class TCrontabText {
 public:
  explicit TCrontabText(const std::string& text = std::string());

  std::vector<TTaskBlock> Blocks() const;
  const TTaskBlock* Find(const std::string& name) const;
  // Replaces the block of that name where it stands, or appends it.
  void Put(const TTaskBlock& block);
  // Removes every block of that name; false when there was none.
  bool Remove(const std::string& name);
  std::string Text() const;

  static constexpr const char* BeginMarker = "# vodrelle task: ";
  static constexpr const char* PropertiesMarker = "# vodrelle properties: ";
  static constexpr const char* EndMarker = "# vodrelle end: ";
  // What every cron line of a block carries in its command.
  static constexpr const char* CommandMarker = "task-run=";

 private:
  struct TEntry {
    bool IsBlock = false;
    std::string Line;  // a foreign line, without its line end
    TTaskBlock Block;
  };
  std::vector<TEntry> entries_;
};

}  // namespace vod

/*
 * Turns log output back into message texts: captured lines lose everything up to their first tab
 * and their trailing line breaks, while log file content is split at CR LF into time-stamped
 * entries that take in the unstamped lines after them.
 */
#include "support/EngineTestSupport.h"

namespace vod::test {

TStringList TLogCapture::Messages() const {
  TStringList messages;
  for (const std::string& line : Lines) {
    const std::size_t tab = line.find('\t');
    std::string message = tab == std::string::npos ? line : line.substr(tab + 1);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
      message.pop_back();
    messages.push_back(message);
  }
  return messages;
}

bool HasTimeStamp(const std::string& line) {
  // "[yyyy-mm-dd hh:mm:ss:zzz] "
  static const std::string shape = "[0000-00-00 00:00:00:000] ";
  if (line.size() < shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    // A '0' in the shape stands for any digit; every other character must match exactly.
    if (shape[i] == '0' ? !digit : line[i] != shape[i]) return false;
  }
  return true;
}

TStringList LogFileEntries(const std::string& content) {
  TStringList entries;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "the log file must end with CR LF";
    if (end == std::string::npos) end = content.size();
    const std::string line = content.substr(start, end - start);
    if (HasTimeStamp(line)) {
      // 26 is the length of the time-stamp shape, so only the message stays.
      entries.push_back(line.substr(26));
    } else {
      EXPECT_FALSE(entries.empty()) << "the log file must start with a time stamp";
      if (!entries.empty()) entries.back() += "\r\n" + line;
    }
    // Without a final CR LF, end was set to the size, so start passes the end and the loop stops.
    start = end + 2;
  }
  return entries;
}

}  // namespace vod::test

/*
 * Logging in three layers: TLogger passes each message to its registered appenders,
 * TFileLogAppender appends timestamped lines to a file, and TMemoryLogAppender keeps recent lines
 * in memory under a character limit. Named loggers, the stderr fallback state and the two memory
 * logs live in function-level statics, some allocated and never freed. The memory-log functions
 * create the debug and error logs and attach them to the Global logger. Callers can then ask
 * whether an error-level message arrived since the last clear and report it through a replaceable
 * display function.
 */
#include "app/base/Log.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <map>
#include <set>

#include "app/base/Exception.h"
#include "app/base/Utf8.h"

namespace vod {

const char* LogLevelWord(TLogLevel level) {
  switch (level) {
    case TLogLevel::Debug:
      return "[debug]\t";
    case TLogLevel::Info:
      return "[info]\t";
    case TLogLevel::Warn:
      return "[warn]\t";
    case TLogLevel::Error:
      return "[error]\t";
    case TLogLevel::Fatal:
      return "[fatal]\t";
  }
  // Reached only for a value outside the named levels, which is then labelled as debug.
  return "[debug]\t";
}

std::string LogTimeStamp() {
  timeval now{};
  gettimeofday(&now, nullptr);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  char buffer[40];
  // Local time; the milliseconds follow the seconds after a ':' rather than a '.'.
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d:%03d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(now.tv_usec / 1000));
  return buffer;
}

namespace {

std::mutex& LineWriterLock() {
  static std::mutex lock;
  return lock;
}

void WriteAll(int fd, const std::string& data, const std::string& fileName) {
  std::size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      // The descriptor is closed before the throw, so callers must not close it again.
      throw EInOutError(IoErrorText("Cannot write log file", fileName, err));
    }
    written += static_cast<std::size_t>(n);
  }
}

}  // namespace

namespace {

std::atomic<bool> gFallback{false};
std::atomic<std::int64_t> gLinesOnStderr{0};
std::set<std::string>& FailedLogFiles() {
  // Allocated and never freed, so the set stays usable during process exit.
  static auto* files = new std::set<std::string>();
  return *files;
}

void WriteLine(const std::string& fileName, const std::string& line) {
  // The file is opened and closed for every line. O_APPEND puts each write at the current end, and
  // a new file is created with 0644 as reduced by the umask.
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) throw EInOutError(IoErrorText("Cannot open log file", fileName, errno));
  WriteAll(fd, line, fileName);
  if (::close(fd) != 0) throw EInOutError(IoErrorText("Cannot write log file", fileName, errno));
}

}  // namespace

void AppendLogLine(const std::string& fileName, const std::string& text) {
  // The line is built before the lock is taken, so formatting does not hold up other writers.
  const std::string line = "[" + LogTimeStamp() + "] " + text + "\r\n";
  // One lock serializes writes to every log file in the process.
  std::lock_guard lock(LineWriterLock());
  try {
    WriteLine(fileName, line);
  } catch (const EInOutError& error) {
    // Without the fallback, the error reaches the caller.
    if (!gFallback) throw;
    // The notice appears once per file name for the life of the process, since
    // SetLogFallbackToStderr does not clear this set.
    if (FailedLogFiles().insert(fileName).second)
      std::cerr << "vodrelle: " << error.what() << "; its lines follow here" << std::endl;
    std::cerr << line << std::flush;
    ++gLinesOnStderr;
  }
}

void SetLogFallbackToStderr(bool on) {
  gFallback = on;
  // Turning the fallback on or off restarts the count of lines sent to stderr.
  gLinesOnStderr = 0;
}

std::int64_t LogLinesOnStderr() {
  return gLinesOnStderr;
}

void TFileLogAppender::Append(const std::string& text) {
  // An empty FileName drops the text.
  if (!FileName.empty()) AppendLogLine(FileName, text);
}

// The caller must hold mutex_.
std::string TMemoryLogAppender::JoinLocked() const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void TMemoryLogAppender::Append(const std::string& text) {
  std::lock_guard lock(mutex_);
  lines_.push_back(LogTimeStamp() + "\t" + text);
  // Capacity 0 means no limit and no trimming.
  if (Capacity == 0) return;
  // The whole text is joined only every thousandth message.
  if (appendCount_ < 1000) {
    ++appendCount_;
    return;
  }
  appendCount_ = 0;
  const std::string all = JoinLocked();
  const std::size_t length = utf8::Length(all);
  if (length <= static_cast<std::size_t>(Capacity)) return;
  // Example: Capacity 1024 keeps the last 1018 characters, and the six dots bring the length back
  // to 1024. The cut may fall inside a line, which then starts with the dots.
  const std::size_t keep = Capacity > 6 ? static_cast<std::size_t>(Capacity) - 6 : 0;
  const std::string trimmed = "......" + utf8::Substr(all, length - keep);
  lines_.clear();
  std::size_t start = 0;
  while (start < trimmed.size()) {
    std::size_t end = trimmed.find("\r\n", start);
    // The joined text ends with CR LF, so the loop reaches the end without adding an empty line.
    if (end == std::string::npos) {
      lines_.push_back(trimmed.substr(start));
      break;
    }
    lines_.push_back(trimmed.substr(start, end - start));
    start = end + 2;
  }
}

std::string TMemoryLogAppender::Text() const {
  std::lock_guard lock(mutex_);
  return JoinLocked();
}

void TMemoryLogAppender::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
  appendCount_ = 0;
}

std::size_t TMemoryLogAppender::LineCount() const {
  std::lock_guard lock(mutex_);
  return lines_.size();
}

void TLogger::AddAppender(TLogAppender* appender) {
  std::lock_guard lock(mutex_);
  appenders_.push_back(appender);
}

void TLogger::RemoveAppender(TLogAppender* appender) {
  std::lock_guard lock(mutex_);
  appenders_.erase(std::remove(appenders_.begin(), appenders_.end(), appender), appenders_.end());
}

std::size_t TLogger::AppenderCount() const {
  std::lock_guard lock(mutex_);
  return appenders_.size();
}

void TLogger::Log(TLogLevel level, const std::string& text) {
  std::vector<TLogAppender*> targets;
  {
    std::lock_guard lock(mutex_);
    // The list is copied under the lock and the appenders are called outside it, so an appender
    // may log or change appenders without deadlocking on mutex_.
    targets = appenders_;
  }
  if (targets.empty()) return;
  const std::string message = LogLevelWord(level) + text;
  // Each appender filters by its own Threshold, and the level word is put in front of the text.
  for (TLogAppender* appender : targets)
    if (level >= appender->Threshold) appender->Append(message);
}

TLogger& TLog::GetLogger(const std::string& name) {
  // Loggers live until the process ends; appenders detach themselves before they are freed.
  static std::mutex mutex;
  static auto* loggers = new std::map<std::string, std::unique_ptr<TLogger>>();
  std::lock_guard lock(mutex);
  // operator[] creates an empty slot for a new name; the unique_ptr keeps the logger's address
  // stable as the map grows.
  auto& slot = (*loggers)[name];
  if (!slot) slot = std::make_unique<TLogger>();
  return *slot;
}

TLogger& GlobalLogger() {
  return TLog::GetLogger("Global");
}

namespace {

std::function<void(const std::string&)>& ErrorDisplay() {
  // The default prints to stderr; SetErrorDisplay may replace it, even with an empty function.
  static std::function<void(const std::string&)> display = [](const std::string& message) {
    std::cerr << message << std::endl;
  };
  return display;
}

struct MemoryLogs {
  std::mutex mutex;
  std::unique_ptr<TMemoryLogAppender> debugLog;
  std::unique_ptr<TMemoryLogAppender> errorLog;
};

MemoryLogs& Logs() {
  static auto* logs = new MemoryLogs();
  return *logs;
}

}  // namespace

void InitLogging() {
  MemoryLogs& logs = Logs();
  std::lock_guard lock(logs.mutex);
  if (logs.debugLog) return;
  // A second call returns early. The debug log keeps up to 524288 characters and accepts messages
  // from Debug up.
  logs.debugLog = std::make_unique<TMemoryLogAppender>(524288);
  logs.debugLog->Threshold = TLogLevel::Debug;
  GlobalLogger().AddAppender(logs.debugLog.get());
}

std::string DebugLogText() {
  MemoryLogs& logs = Logs();
  std::lock_guard lock(logs.mutex);
  return logs.debugLog ? logs.debugLog->Text() : "";
}

void ClearDebugLog() {
  MemoryLogs& logs = Logs();
  std::lock_guard lock(logs.mutex);
  if (logs.debugLog) logs.debugLog->Clear();
}

void OpenErrorMemoryLog() {
  MemoryLogs& logs = Logs();
  std::lock_guard lock(logs.mutex);
  if (logs.errorLog) return;
  // The error log keeps up to 1024 characters and accepts messages from Error up; HasErrors checks
  // only whether it holds any text.
  logs.errorLog = std::make_unique<TMemoryLogAppender>(1024);
  logs.errorLog->Threshold = TLogLevel::Error;
  GlobalLogger().AddAppender(logs.errorLog.get());
}

void CloseErrorMemoryLog() {
  MemoryLogs& logs = Logs();
  std::lock_guard lock(logs.mutex);
  if (!logs.errorLog) return;
  // The appender is detached before it is freed, so the logger keeps no pointer to it.
  GlobalLogger().RemoveAppender(logs.errorLog.get());
  logs.errorLog.reset();
}

bool HasErrors() {
  MemoryLogs& logs = Logs();
  std::lock_guard lock(logs.mutex);
  // False while no error log is open.
  return logs.errorLog && !logs.errorLog->Text().empty();
}

void ClearErrorMemoryLog() {
  MemoryLogs& logs = Logs();
  std::lock_guard lock(logs.mutex);
  if (logs.errorLog) logs.errorLog->Clear();
}

void ReportIfErrors(const std::string& message) {
  if (!HasErrors()) return;
  // Shows the given message, not the logged errors, then empties the log so the same errors are
  // not reported twice; HasErrors has released its lock before the display runs.
  ShowErrorMessage(message);
  ClearErrorMemoryLog();
}

void SetErrorDisplay(std::function<void(const std::string&)> display) {
  ErrorDisplay() = std::move(display);
}

void ShowErrorMessage(const std::string& message) {
  // An empty display function makes this do nothing.
  if (ErrorDisplay()) ErrorDisplay()(message);
}

}  // namespace vod

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vod {

enum class TLogLevel : std::uint8_t { Debug = 0, Info = 1, Warn = 2, Error = 3, Fatal = 4 };

// "[debug]\t", "[info]\t", ... : the level word that starts every logged message.
const char* LogLevelWord(TLogLevel level);

// Local time as "yyyy-mm-dd hh:mm:ss:zzz" (a colon before the milliseconds).
std::string LogTimeStamp();

// Appends "[" + time stamp + "] " + text + CR LF to the file, opening and closing it for this one
// line under a process-wide lock. Raises EInOutError when the line cannot be written, unless the
// fallback to standard error is on.
void AppendLogLine(const std::string& fileName, const std::string& text);

// When on, a log line that cannot be written goes to standard error instead (after one notice per
// failing file that names the file and the reason) and AppendLogLine does not raise. The
// command-line mode turns it on: what it logs must reach someone, and a conversion must not stop
// because its log disk is full.
void SetLogFallbackToStderr(bool on);
// Lines that went to standard error instead of their log file since the fallback was turned on.
std::int64_t LogLinesOnStderr();

class TLogAppender {
 public:
  TLogAppender() = default;
  TLogAppender(const TLogAppender&) = delete;
  TLogAppender& operator=(const TLogAppender&) = delete;
  virtual ~TLogAppender() = default;
  virtual void Append(const std::string& text) = 0;

  TLogLevel Threshold = TLogLevel::Debug;
};

class TFileLogAppender : public TLogAppender {
 public:
  explicit TFileLogAppender(std::string fileName) : FileName(std::move(fileName)) {}
  void Append(const std::string& text) override;

  std::string FileName;
};

class TMemoryLogAppender : public TLogAppender {
 public:
  explicit TMemoryLogAppender(int capacity) : Capacity(capacity) {}
  void Append(const std::string& text) override;
  // All lines, each ended by CR LF.
  std::string Text() const;
  void Clear();
  std::size_t LineCount() const;

  const int Capacity;  // characters; 0 means unlimited

 private:
  std::string JoinLocked() const;
  mutable std::mutex mutex_;
  int appendCount_ = 0;
  std::vector<std::string> lines_;
};

// Forwards each message to its appenders whose threshold the level reaches. Does not own them.
class TLogger {
 public:
  void AddAppender(TLogAppender* appender);
  void RemoveAppender(TLogAppender* appender);
  void Log(TLogLevel level, const std::string& text);
  void Debug(const std::string& text) { Log(TLogLevel::Debug, text); }
  void Info(const std::string& text) { Log(TLogLevel::Info, text); }
  void Warn(const std::string& text) { Log(TLogLevel::Warn, text); }
  void Error(const std::string& text) { Log(TLogLevel::Error, text); }
  std::size_t AppenderCount() const;

 private:
  mutable std::mutex mutex_;
  std::vector<TLogAppender*> appenders_;
};

// The registry of named loggers. Names match exactly (case-sensitive).
class TLog {
 public:
  // Returns the logger of that name, creating it on first request.
  static TLogger& GetLogger(const std::string& name = "Global");
};

// The Global logger.
TLogger& GlobalLogger();

// Attaches the debug memory log (capacity 524,288 characters, threshold debug) to Global. Called
// once at start-up; harmless when repeated.
void InitLogging();
std::string DebugLogText();
void ClearDebugLog();

// The error memory log of the windowed mode (capacity 1,024 characters, threshold error).
void OpenErrorMemoryLog();
void CloseErrorMemoryLog();
bool HasErrors();
// When HasErrors: shows message through the error display, then clears the error memory log.
void ReportIfErrors(const std::string& message);
void ClearErrorMemoryLog();

// How error messages reach the user (a message box in the windowed mode). The default writes the
// message to standard error.
void SetErrorDisplay(std::function<void(const std::string&)> display);
void ShowErrorMessage(const std::string& message);

}  // namespace vod

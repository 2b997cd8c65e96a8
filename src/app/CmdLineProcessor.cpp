#include "app/CmdLineProcessor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "app/base/Exception.h"

#include "engine/ConvertSessionExecutor.h"
#include "engine/LogConvertOutputer.h"
#include "session/ConvertSession.h"
#include "session/SessionObjectFactory.h"

namespace vod {

TCmdLineProcessor::TCmdLineProcessor() : Logger(&TLog::GetLogger("cmdline")) {}

TCmdLineProcessor::~TCmdLineProcessor() {
  if (LogAppender) Logger->RemoveAppender(LogAppender.get());
}

bool TCmdLineProcessor::ParseParams(const TStringList& params) {
  if (params.empty()) return false;
  Params = params;
  LogFile = ParamValue(Params, "logfile");
  // A line the log file cannot take goes to standard error; a log file that cannot be opened at
  // all (a missing folder, no permission) stops the run before it begins.
  SetLogFallbackToStderr(true);
  if (!LogFile.empty()) {
    const int fd = ::open(LogFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
      std::cerr << "vodrelle: " << IoErrorText("Cannot open log file", LogFile, errno) << "\n";
      Fail(ExitFailure);
      return false;
    }
    ::close(fd);
  }
  LogAppender = std::make_unique<TFileLogAppender>(LogFile);
  LogAppender->Threshold = TLogLevel::Info;
  Logger = &TLog::GetLogger("cmdline");
  Logger->AddAppender(LogAppender.get());
  return true;
}

void TCmdLineProcessor::LogStartupError(const TStringList& params, const std::string& message) {
  const std::string logFile = ParamValue(params, "logfile");
  if (logFile.empty()) return;
  TFileLogAppender appender(logFile);
  appender.Threshold = TLogLevel::Info;
  TLogger& logger = TLog::GetLogger("cmdline");
  logger.AddAppender(&appender);
  try {
    logger.Error(message);
  } catch (const std::exception&) {
    // The log file cannot be written either: standard error has the message.
  }
  logger.RemoveAppender(&appender);
}

bool TCmdLineProcessor::Run(const TStringList& params) {
  if (!ParseParams(params)) {
    Fail(ExitUsage);
    return false;
  }
  try {
    return Execute();
  } catch (const std::exception& error) {
    Fail(ExitFailure);
    try {
      Logger->Error(error.what());
    } catch (const std::exception&) {
      // The log file itself cannot be written: nothing is left to report to.
    }
    return false;
  }
}

int TConvertSessionCmdHandler::Run(const std::string& sessionFile, const std::string& logFile) {
  std::unique_ptr<TConvertSession> session = factory_.CreateSession(sessionFile);
  std::unique_ptr<TLogConvertOutputer> outputer = factory_.CreateOutputer(sessionFile, logFile);
  std::unique_ptr<TConvertSessionExecutor> executor = factory_.CreateExecutor();
  executor->SetSession(session.get());
  executor->SetOutputer(outputer.get());
  executor->UseStopRequest(stopRequest_);
  executor->ResumeSessionFile = sessionFile;
  executor->Resume = resume_;
  const bool completed = executor->Execute();
  return completed && executor->FailedItems.empty() ? ExitSuccess : ExitConversionFailed;
}

}  // namespace vod

#include "app/CmdLineProcessor.h"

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
  const bool completed = executor->Execute();
  return completed && executor->FailedItems.empty() ? ExitSuccess : ExitConversionFailed;
}

}  // namespace vod

#pragma once

#include <memory>
#include <string>

#include "app/App.h"
#include "app/base/Log.h"
#include "app/base/Object.h"
#include "app/base/TextUtils.h"
#include "engine/contract/StopRequest.h"

namespace vod {

class TSessionObjectFactory;

// The command-line mode: parameters name=value, the log file, and a guard around the work.
class TCmdLineProcessor : public TObject {
 public:
  TCmdLineProcessor();
  ~TCmdLineProcessor() override;

  // ParseParams, then Execute guarded: an escaping error is logged on "cmdline" at error level.
  bool Run(const TStringList& params);
  bool ParseParams(const TStringList& params);
  virtual bool Execute() { return false; }

  void SetSessionObjectFactory(TSessionObjectFactory* factory) { SessionObjectFactory = factory; }
  // Writes message at error level into the log file that params name ("logfile"), for a failure
  // before a processor could run (such as a settings folder that cannot be made): a scheduled run
  // must leave its reason where its log is looked for. Nothing when no log file is named;
  // failures to write are swallowed.
  static void LogStartupError(const TStringList& params, const std::string& message);

  TStringList Params;
  std::string LogFile;
  TSessionObjectFactory* SessionObjectFactory = nullptr;  // not owned
  TLogger* Logger = nullptr;
  std::unique_ptr<TFileLogAppender> LogAppender;
  // What the process ends with: the first failure seen decides.
  int ExitCode = ExitSuccess;
  // Ends the session's run after the current row (the termination signals request it).
  TStopRequest StopRequest;

 protected:
  void Fail(int code) {
    if (ExitCode == ExitSuccess) ExitCode = code;
  }
};

// Builds the session, the log outputer and the executor for one session file and runs it.
class TConvertSessionCmdHandler {
 public:
  TConvertSessionCmdHandler(TSessionObjectFactory& factory, TStopRequest* stopRequest = nullptr,
                            bool resume = false)
      : factory_(factory), stopRequest_(stopRequest), resume_(resume) {}
  // The run is recorded for resuming (see TConvertSessionExecutor::ResumeSessionFile); with
  // resume it goes on from the record of the last run that broke off.
  // Returns the exit code of the run: success, or ExitConversionFailed when an item failed or
  // converted only partly. Loading errors propagate.
  int Run(const std::string& sessionFile, const std::string& logFile);

 private:
  TSessionObjectFactory& factory_;
  TStopRequest* stopRequest_;  // not owned; null: the executor's own
  bool resume_;
};

}  // namespace vod

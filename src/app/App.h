#pragma once

#include <exception>
#include <memory>
#include <string>

#include "app/base/Log.h"
#include "app/base/Object.h"
#include "app/base/TextUtils.h"

namespace vod {

// Exit codes of the program. A scheduled or scripted run tells failure from success by them.
enum TExitCode : int {
  ExitSuccess = 0,
  ExitFailure = 1,           // an unexpected error, or the windowed mode could not start
  ExitUsage = 2,             // an unknown option (starts with "-", is not name=value)
  ExitLogonFailed = 3,       // the source or the target logon failed
  ExitSessionInvalid = 4,    // the session file is missing, not a session file, or cannot load
  ExitConversionFailed = 5,  // an item failed or converted only partly
};

// The single root object of the process: chooses the run mode, opens the logs of the windowed
// mode and handles unexpected errors.
class TApp : public TObject {
 public:
  TApp(const TApp&) = delete;
  TApp& operator=(const TApp&) = delete;
  ~TApp() override;

  // True when the process has at least one parameter.
  virtual bool IsCommandLine() const { return !Params.empty(); }
  virtual void InitGlobals() {}
  // Runs the chosen mode; the result is the process's exit code.
  virtual int Run();
  // The command-line mode; the result is the exit code.
  virtual int RunCommandLine() { return ExitSuccess; }
  virtual int RunGui() = 0;
  // The operating system and two locale lines, joined by CR LF.
  virtual std::string GetSystemInfo() const;
  virtual void CreateObjectFactories() = 0;
  virtual void FreeObjectFactories() = 0;

  // Logs an unexpected error on Global and, in the windowed mode, shows it.
  void HandleException(const std::exception& error);
  void OpenLogs();
  void CloseLogs();

  // The application object; raises "TApp not create." when there is none.
  static TApp& Instance();
  static bool Exists();

  bool GuiMode = false;
  std::unique_ptr<TFileLogAppender> FileLogAppender;  // exception.log, windowed mode only
  // The program's file name without folder, with the first ".exe" removed (case-sensitive).
  std::string AppName;
  TStringList Params;

 protected:
  // Records this object as the application instance; a second one aborts silently.
  TApp(std::string programPath, TStringList params);
  // The program's file name without folder, with the first ".exe" removed.
  static std::string AppNameOf(const std::string& programPath);

  friend class TAppAccess;
};

// TDataApp adds the defaults of data conversion.
class TDataApp : public TApp {
 public:
  void InitGlobals() override;

 protected:
  using TApp::TApp;
};

}  // namespace vod

/*
 * Keeps one application object per process in a file-local pointer that only the constructor sets
 * and only the same object's destructor clears. Run picks the mode: with parameters it runs the
 * command line and turns an escaping exception into ExitFailure. Without parameters it opens the
 * windowed logs, runs RunGui and closes the logs afterwards, whether RunGui returned or threw.
 * GetSystemInfo builds a text from the distribution's name, the kernel and the C locale settings.
 */
#include "app/App.h"

#include <sys/utsname.h>
#include <clocale>

#include <fstream>

#include "app/CmdLineProcessor.h"
#include "app/base/AppInstance.h"
#include "app/base/AppSettings.h"
#include "app/base/Exception.h"
#include "app/base/Folders.h"

namespace vod {
namespace {

TApp* gInstance = nullptr;

// Uses the last PRETTY_NAME line of /etc/os-release, without quotes, with the kernel text in
// parentheses after it. Either one stands alone when the other is empty, and the result is empty
// when both are.
std::string OsDescription() {
  std::string pretty;
  std::ifstream release("/etc/os-release");
  for (std::string line; std::getline(release, line);)
    if (StartsWithText("PRETTY_NAME=", line)) pretty = RemoveQuotes(TextAfter(line, "="), '"');
  utsname name{};
  std::string kernel;
  if (uname(&name) == 0)
    kernel = std::string(name.sysname) + " " + name.release + " " + name.machine;
  if (pretty.empty()) return kernel;
  return kernel.empty() ? pretty : pretty + " (" + kernel + ")";
}

}  // namespace

TApp::TApp(std::string programPath, TStringList params) : Params(std::move(params)) {
  // A second instance throws before gInstance changes, so the first one stays registered.
  if (gInstance) throw EAbort();
  AppName = AppNameOf(programPath);
  gInstance = this;
  SetAppInstanceState(true, false);
}

TApp::~TApp() {
  // Destroying any object other than the registered one leaves the instance untouched.
  if (gInstance == this) {
    gInstance = nullptr;
    SetAppInstanceState(false, false);
  }
}

std::string TApp::AppNameOf(const std::string& programPath) {
  std::string name = ExtractFileName(programPath);
  // The first ".exe" anywhere in the name is cut, e.g. "C:/bin/vod.exe" gives "vod".
  const std::size_t exe = name.find(".exe");
  if (exe != std::string::npos) name.erase(exe, 4);
  return name;
}

TApp& TApp::Instance() {
  if (!gInstance) throw Exception("TApp not create.");
  return *gInstance;
}

bool TApp::Exists() {
  return gInstance != nullptr;
}

int TApp::Run() {
  GlobalLogger().Debug("Start " + AppName);
  InitGlobals();
  // Command-line errors are reported through the startup-error log, not HandleException, since
  // GuiMode is still false here.
  if (IsCommandLine()) {
    try {
      return RunCommandLine();
    } catch (const std::exception& error) {
      GlobalLogger().Debug(error.what());
      TCmdLineProcessor::LogStartupError(Params, error.what());
      return ExitFailure;
    }
  }
  // GuiMode is set before anything can throw, so HandleException shows the error as well as
  // logging it.
  GuiMode = true;
  SetAppInstanceState(true, true);
  OpenLogs();
  // Stays ExitFailure when RunGui throws.
  int code = ExitFailure;
  try {
    code = RunGui();
  } catch (const std::exception& error) {
    HandleException(error);
  }
  CloseLogs();
  return code;
}

void TApp::OpenLogs() {
  // Only Error-level and higher messages reach exception.log.
  FileLogAppender =
      std::make_unique<TFileLogAppender>(ApplicationDataFolder(AppName) + "exception.log");
  FileLogAppender->Threshold = TLogLevel::Error;
  GlobalLogger().AddAppender(FileLogAppender.get());
  OpenErrorMemoryLog();
}

void TApp::CloseLogs() {
  // When OpenLogs never ran, the logger's appenders are left alone.
  if (FileLogAppender) {
    GlobalLogger().RemoveAppender(FileLogAppender.get());
    FileLogAppender.reset();
  }
  CloseErrorMemoryLog();
}

void TApp::HandleException(const std::exception& error) {
  GlobalLogger().Error(error.what());
  if (GuiMode) ShowErrorMessage(error.what());
  ClearErrorMemoryLog();
}

std::string TApp::GetSystemInfo() const {
  const char* messages = std::setlocale(LC_MESSAGES, nullptr);
  std::string language = messages ? messages : "";
  // An unset or "C" message locale falls back to LANG, and to "C" when LANG is empty too.
  if (language.empty() || language == "C") {
    const char* lang = std::getenv("LANG");
    language = lang && *lang ? lang : "C";
  }
  std::string separator = ".";
  if (const std::lconv* conv = std::localeconv(); conv && conv->decimal_point)
    separator = conv->decimal_point;
  return OsDescription() + "\r\nSystem Language: " + language +
         "\r\nSystem Decimal Separator: " + separator;
}

void TDataApp::InitGlobals() {
  // Runs in Run before either mode is chosen.
  AppGlobals().MaxProgressStep = 1000;
}

}  // namespace vod

/*
 * Wires the product together. RegisterAllClasses registers the classes created by name.
 * CreateObjectFactories builds the source and MongoDB factories, points each convert factory at
 * its object factory's connection and publishes all four through the global setters.
 * FreeObjectFactories withdraws those globals before destroying the factories. RunCommandLine
 * answers help, version and task commands, rejects options and otherwise hands the parameters to
 * the session processor under stop-signal handling. RunGui loads the windowed front end from a
 * shared library. GetSystemInfo appends version lines read from whichever connection is live.
 */
#include "app/Brannoc.h"

#include <dlfcn.h>

#include <cstdlib>
#include <iostream>

#include "app/BrannocCmdLineProcessor.h"
#include "app/GuiPlugin.h"
#include "app/StopSignals.h"
#include "app/Usage.h"
#include "app/base/Exception.h"
#include "app/base/Folders.h"
#include "mongo/MongoConnection.h"
#include "mongo/MongoConvertObjectFactory.h"
#include "mongo/MongoGlobals.h"
#include "mongo/MongoLogon.h"
#include "mongo/MongoObjectFactory.h"
#include "mongo/MongoRegistration.h"
#include "session/SessionManager.h"
#include "session/SessionRegistration.h"
#include "session/product/BrannocSessionObjectFactory.h"
#include "source/DBLogon.h"
#include "source/DBLogonOption.h"
#include "source/DBObjectFactory.h"
#include "source/SourceRegistration.h"
#include "source/UniConnection.h"
#include "source/types/DateFormatParser.h"
#include "tasks/LogonBatchFileCreator.h"
#include "tasks/TaskRun.h"

namespace vod {

void RegisterAllClasses() {
  RegisterDateFormatParserClasses();
  RegisterSourceClasses();
  RegisterMongoClasses();
  RegisterSessionClasses();
}

// Freeing here withdraws the global factory pointers before the members that own the factories are
// destroyed.
TBrannoc::~TBrannoc() {
  FreeObjectFactories();
}

TBrannoc& TBrannoc::Instance() {
  if (!TApp::Exists()) throw Exception("TBrannoc not create.");
  // An instance that exists but is not a TBrannoc raises the same error as no instance.
  auto* app = dynamic_cast<TBrannoc*>(&TApp::Instance());
  if (!app) throw Exception("TBrannoc not create.");
  return *app;
}

void TBrannoc::CreateSessionObjectFactory() {
  SessionObjectFactory = std::make_unique<TBrannocSessionObjectFactory>();
}

void TBrannoc::CreateObjectFactories() {
  DBObjectFactory = std::make_unique<TDBObjectFactory>("Postgres");
  MongoObjectFactory = std::make_unique<TMongoObjectFactory>();
  DBConvertObjectFactory = std::make_unique<TDBConvertObjectFactory>();
  MongoConvertObjectFactory = std::make_unique<TMongoConvertObjectFactory>();
  // The convert factories use the object factories' own connections, so a logon made through
  // DBObjectFactory or MongoObjectFactory is the connection that the readers and writers use.
  DBConvertObjectFactory->Connection = &DBObjectFactory->GetConnection();
  MongoConvertObjectFactory->SetConnection(&MongoObjectFactory->GetConnection());
  SetSourceObjectFactory(DBObjectFactory.get());
  SetSourceConvertObjectFactory(DBConvertObjectFactory.get());
  SetMongoObjectFactory(MongoObjectFactory.get());
  SetMongoConvertObjectFactory(MongoConvertObjectFactory.get());
}

void TBrannoc::FreeObjectFactories() {
  // A global is cleared only while it still points at this object's factory; one set elsewhere is
  // left as it is.
  if (SourceObjectFactory() == DBObjectFactory.get()) SetSourceObjectFactory(nullptr);
  if (SourceConvertObjectFactory() == DBConvertObjectFactory.get())
    SetSourceConvertObjectFactory(nullptr);
  if (GetMongoObjectFactory() == MongoObjectFactory.get()) SetMongoObjectFactory(nullptr);
  if (GetMongoConvertObjectFactory() == MongoConvertObjectFactory.get())
    SetMongoConvertObjectFactory(nullptr);
  // Convert factories go first because they hold pointers to connections owned by the object
  // factories.
  MongoConvertObjectFactory.reset();
  DBConvertObjectFactory.reset();
  MongoObjectFactory.reset();
  DBObjectFactory.reset();
}

TLogonOption* TBrannoc::SourceLogonOption() {
  // Null before CreateObjectFactories and after FreeObjectFactories.
  return DBObjectFactory ? &DBObjectFactory->GetLogon().GetLogonOption() : nullptr;
}

TLogonOption* TBrannoc::TargetLogonOption() {
  return MongoObjectFactory ? &MongoObjectFactory->GetLogon().GetLogonOption() : nullptr;
}

int TBrannoc::RunCommandLine() {
  // Help and version are recognised only as the sole parameter; alongside others they reach the
  // option check below and end with ExitUsage.
  if (Params.size() == 1 && (Params[0] == "--help" || Params[0] == "-h")) {
    std::cout << UsageText();
    return ExitSuccess;
  }
  if (Params.size() == 1 && Params[0] == "--version") {
    std::cout << VersionText() << "\n";
    return ExitSuccess;
  }
  // A task command exits through RunTaskCommand alone; any exception becomes a message on stderr
  // and ExitFailure.
  if (IsTaskRunCommand(Params)) {
    try {
      return RunTaskCommand(Params);
    } catch (const std::exception& error) {
      std::cerr << "vodrelle: " << error.what() << "\n";
      return ExitFailure;
    }
  }
  // A name=value pair passes. A word starting with "-" stops the run with ExitUsage at once, e.g.
  // "session=a.ini -v". Any other bare word is only warned about, e.g. "foo".
  for (const std::string& param : Params) {
    if (param.find('=') != std::string::npos) continue;
    if (!param.empty() && param[0] == '-') {
      std::cerr << "vodrelle: unknown option '" << param << "' (see vodrelle --help)\n";
      return ExitUsage;
    }
    std::cerr << "vodrelle: ignoring '" << param << "': parameters are name=value\n";
  }
  TBrannocCmdLineProcessor processor;
  processor.SetSessionObjectFactory(SessionObjectFactory.get());
  processor.DBObjectFactory = DBObjectFactory.get();
  processor.MongoObjectFactory = MongoObjectFactory.get();
  processor.DBConvertObjectFactory = DBConvertObjectFactory.get();
  processor.MongoConvertObjectFactory = MongoConvertObjectFactory.get();
  // While the processor runs, a stop signal sets its StopRequest. Afterwards a received signal
  // decides the exit code in place of processor.ExitCode.
  TStopSignals signals(processor.StopRequest);
  processor.Run(Params);
  if (const int signal = TStopSignals::Received(); signal != 0) {
    const int code = TStopSignals::ExitCodeOf(signal);
    try {
      processor.Logger->Info(std::string("The run was stopped by ") + TStopSignals::NameOf(signal) +
                             " (exit code " + std::to_string(code) + ").");
    } catch (const std::exception&) {
      // The exit code says it all the same.
    }
    return code;
  }
  // A run whose log lines went to standard error (its log file could not take them) did not
  // leave the record it was asked to.
  if (processor.ExitCode == ExitSuccess && LogLinesOnStderr() > 0) return ExitFailure;
  return processor.ExitCode;
}

int TBrannoc::RunGui() {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  // QT_QPA_PLATFORM counts as a display, so an offscreen platform passes this check.
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM")) {
    std::cerr << "vodrelle: the windowed mode needs a display (DISPLAY or WAYLAND_DISPLAY is not "
                 "set); run with parameters for the command-line mode, see vodrelle --help\n";
    return ExitFailure;
  }
  const std::string library = ProgramFolder() + VOD_GUI_LIBRARY_NAME;
  if (!FileExists(library)) {
    std::cerr << "vodrelle: the windowed front end \"" << library
              << "\" is not installed; run with parameters for the command-line mode, see "
                 "vodrelle --help\n";
    return ExitFailure;
  }
  // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here with dlerror
  // instead of partway through the run; RTLD_LOCAL keeps the library's symbols out of the global
  // scope.
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto entry =
      handle ? reinterpret_cast<TVodrelleRunGui>(dlsym(handle, VOD_GUI_ENTRY_NAME)) : nullptr;
  if (!entry) {
    // dlerror names what is missing, such as the Qt libraries.
    const char* why = dlerror();
    std::cerr << "vodrelle: the windowed front end cannot be loaded: " << (why ? why : "unknown")
              << "\n";
    if (handle) dlclose(handle);
    return ExitFailure;
  }
  // The library is unloaded only after the entry point has returned.
  const int code = entry(*this);
  dlclose(handle);
  return code;
}

std::string TBrannoc::GetSystemInfo() const {
  std::string info = TConvertApp::GetSystemInfo();
  // Each non-empty line is joined with CR LF, the same separator the base lines use.
  for (const std::string& line : {SourceVersionLine(), TargetVersionLine()})
    if (!line.empty()) info += "\r\n" + line;
  return info;
}

std::string TBrannoc::SourceVersionLine() const {
  try {
    // An empty scalar result still yields the prefix with no version after it; an exception yields
    // no line.
    if (DBObjectFactory && DBObjectFactory->GetConnection().Connected())
      return "Source DB Version: " +
             DBObjectFactory->GetConnection().ExecuteScalar("select version()").value_or("");
  } catch (const std::exception&) {
    // A connection that fails now adds no version line.
  }
  return "";
}

std::string TBrannoc::TargetVersionLine() const {
  try {
    // A MongoDB connection that does not answer the ping adds nothing, and neither does one that
    // throws.
    if (MongoObjectFactory && MongoObjectFactory->GetConnection().Ping())
      return "Dest DB Version: " + MongoObjectFactory->GetConnection().BuildInfo();
  } catch (const std::exception&) {
  }
  return "";
}

std::unique_ptr<TVodrelle> TVodrelle::Create(const std::string& programPath, TStringList params) {
  // Construct runs on the fully built object, after the constructor has returned. A second Create
  // throws from the TApp constructor.
  std::unique_ptr<TVodrelle> app(new TVodrelle(programPath, std::move(params)));
  app->Construct();
  return app;
}

}  // namespace vod

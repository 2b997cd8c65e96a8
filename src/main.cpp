// Program entry: module initialisation, the single application object, its run.
#include <iostream>

#include "app/Brannoc.h"
#include "app/CmdLineProcessor.h"
#include "app/base/AppSettings.h"
#include "app/base/Exception.h"
#include "app/base/Log.h"

int main(int argc, char** argv) {
  using namespace vod;
  TStringList params(argv + 1, argv + argc);
  // A failure while setting up logging, configuration or class registration is printed and logged
  // with the arguments. It then ends the program with ExitFailure before any application object
  // exists.
  try {
    InitLogging();
    LoadConfigIni();
    AppGlobals().ShowLaunch = TAppSettings::ReadShowLaunch();
    RegisterAllClasses();
  } catch (const std::exception& error) {
    std::cerr << "vodrelle: " << error.what() << "\n";
    TCmdLineProcessor::LogStartupError(params, error.what());
    return ExitFailure;
  }
  std::unique_ptr<TVodrelle> app;
  try {
    app = TVodrelle::Create(argv[0], params);
  } catch (const EAbort&) {
    return ExitFailure;
  } catch (const std::exception& error) {
    std::cerr << "vodrelle: " << error.what() << "\n";
    TCmdLineProcessor::LogStartupError(params, error.what());
    return ExitFailure;
  }
  const int code = app->Run();
  // The application is destroyed before main returns, so its cleanup runs before static
  // destruction.
  app.reset();
  return code;
}

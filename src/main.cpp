// Program entry: module initialisation, the single application object, its run.
#include <iostream>

#include "app/Brannoc.h"
#include "app/base/AppSettings.h"
#include "app/base/Exception.h"
#include "app/base/Log.h"

int main(int argc, char** argv) {
  using namespace vod;
  try {
    InitLogging();
    LoadConfigIni();
    AppGlobals().ShowLaunch = TAppSettings::ReadShowLaunch();
    RegisterAllClasses();
  } catch (const std::exception& error) {
    std::cerr << "vodrelle: " << error.what() << "\n";
    return ExitFailure;
  }
  TStringList params(argv + 1, argv + argc);
  std::unique_ptr<TVodrelle> app;
  try {
    app = TVodrelle::Create(argv[0], std::move(params));
  } catch (const EAbort&) {
    return ExitFailure;
  } catch (const std::exception& error) {
    std::cerr << "vodrelle: " << error.what() << "\n";
    return ExitFailure;
  }
  const int code = app->Run();
  app.reset();
  return code;
}

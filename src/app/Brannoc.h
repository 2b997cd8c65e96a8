#pragma once

#include <memory>

#include "app/ConvertApp.h"

namespace vod {

class TDBObjectFactory;
class TDBConvertObjectFactory;
class TMongoObjectFactory;
class TMongoConvertObjectFactory;

// The converter family of PostgreSQL sources and MongoDB targets: its four object factories, its
// command-line runner and its windowed front end.
class TBrannoc : public TConvertApp {
 public:
  ~TBrannoc() override;

  int RunCommandLine() override;
  // Loads the windowed front end (a separate library, so that the command-line mode never needs
  // a display or the GUI toolkit) and runs it.
  int RunGui() override;
  // The base lines, then SourceVersionLine and TargetVersionLine when they are not empty.
  std::string GetSystemInfo() const override;
  // "Source DB Version: " + the server's version text while the source connection is open,
  // else empty. Touches the source connection only.
  std::string SourceVersionLine() const;
  // "Dest DB Version: " + the JSON reply to buildInfo while the MongoDB connection answers,
  // else empty. Touches the MongoDB connection only.
  std::string TargetVersionLine() const;
  void CreateObjectFactories() override;
  void FreeObjectFactories() override;
  void CreateSessionObjectFactory() override;
  TLogonOption* SourceLogonOption() override;
  TLogonOption* TargetLogonOption() override;

  // The instance as a TBrannoc; raises "TBrannoc not create." when there is none.
  static TBrannoc& Instance();

  std::unique_ptr<TDBObjectFactory> DBObjectFactory;
  std::unique_ptr<TMongoObjectFactory> MongoObjectFactory;
  std::unique_ptr<TDBConvertObjectFactory> DBConvertObjectFactory;
  std::unique_ptr<TMongoConvertObjectFactory> MongoConvertObjectFactory;

 protected:
  using TConvertApp::TConvertApp;
};

// The product: creates the single application object.
class TVodrelle : public TBrannoc {
 public:
  // Creates the instance on the first call (a second one aborts silently).
  static std::unique_ptr<TVodrelle> Create(const std::string& programPath, TStringList params);

 private:
  using TBrannoc::TBrannoc;
};

// Registers every class the program creates by name (module initialisation).
void RegisterAllClasses();

}  // namespace vod

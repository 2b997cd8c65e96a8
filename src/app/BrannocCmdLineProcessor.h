#pragma once

#include <string>

#include "app/CmdLineProcessor.h"

namespace vod {

class TDBObjectFactory;
class TDBConvertObjectFactory;
class TMongoObjectFactory;
class TMongoConvertObjectFactory;

// The command-line run of this converter family: logs on to the PostgreSQL source and the
// MongoDB target (from parameters, or from the session file's "SourceDB" and "TargetDB"
// sections), then runs the session file.
class TBrannocCmdLineProcessor : public TCmdLineProcessor {
 public:
  bool Execute() override;
  bool Logon();
  bool HasSessionSection(const std::string& section) const;
  void RunSession();

  std::string SessionFile;
  // resume=1: the session goes on from where its last run broke off.
  bool Resume = false;
  TDBObjectFactory* DBObjectFactory = nullptr;                      // not owned
  TMongoObjectFactory* MongoObjectFactory = nullptr;                // not owned
  TDBConvertObjectFactory* DBConvertObjectFactory = nullptr;        // not owned
  TMongoConvertObjectFactory* MongoConvertObjectFactory = nullptr;  // not owned
};

// True when any parameter name, in lower case, contains "database" or "server": both sides then
// log on from parameters only.
bool HasLogonParams(const TStringList& params);

}  // namespace vod

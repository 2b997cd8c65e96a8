#pragma once

#include <memory>
#include <string>

#include "app/base/Object.h"

namespace vod {

class TUniConnection;
class TUniScript;

// Runs statements that return nothing of interest (such as "drop table").
class TSqlExecutor : public TObject {
 public:
  virtual bool Execute(const std::string& statement) = 0;
};

// Runs a script on the source connection; the first failing statement stops it and its message
// is raised.
class TUniSqlExecutor : public TSqlExecutor {
 public:
  explicit TUniSqlExecutor(TUniConnection* connection);
  ~TUniSqlExecutor() override;

  bool Execute(const std::string& statement) override;

  TUniConnection* Connection = nullptr;  // not owned
  bool Succeeded = false;

 private:
  std::unique_ptr<TUniScript> script_;
};

}  // namespace vod

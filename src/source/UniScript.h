#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/base/Object.h"
#include "app/base/TextUtils.h"

namespace vod {

class TUniConnection;
class TUniQuery;

// Runs a script of one or more statements on the source connection, in order. A statement that
// returns rows opens DataSet with its rows (a later one replaces them); the first failing
// statement stops the script.
class TUniScript : public TObject {
 public:
  explicit TUniScript(TUniConnection* connection = nullptr) : Connection(connection) {}

  TUniConnection* Connection = nullptr;  // not owned
  TUniQuery* DataSet = nullptr;          // result query; not owned
  std::string SQL;
  // Called for a failing statement with the server's message and the statement, before the
  // error is raised.
  std::function<void(const std::string& message, const std::string& statement)> OnError;

  // Raises the error of the first failing statement (EDatabaseError).
  void Execute();
  // Opens DataSet on the columns of the script's last statement without running it (the
  // server describes it). Earlier statements may make what the last one reads: they run first,
  // in a transaction (or under a savepoint) that is rolled back afterwards, so that nothing of
  // them stays. Raises the error of the first failing statement.
  void Describe();
};

// The statements of script, split at ";" outside quoted texts and identifiers, comments,
// dollar-quoted bodies and BEGIN ATOMIC bodies. Each is trimmed; statements that hold nothing
// but blanks and comments are left out.
TStringList SplitSqlStatements(std::string_view script);

}  // namespace vod

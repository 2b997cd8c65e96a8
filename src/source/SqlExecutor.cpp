/*
 * Runs one statement through a script object bound to the connection, and logs the statement at
 * debug level first.
 */
#include "source/SqlExecutor.h"

#include "app/base/Log.h"
#include "source/UniConnection.h"
#include "source/UniScript.h"

namespace vod {

TUniSqlExecutor::TUniSqlExecutor(TUniConnection* connection)
    : Connection(connection), script_(std::make_unique<TUniScript>(connection)) {}

TUniSqlExecutor::~TUniSqlExecutor() = default;

bool TUniSqlExecutor::Execute(const std::string& statement) {
  GlobalLogger().Debug(statement);
  Succeeded = true;
  // The connection is set again on each call because the public Connection field may have changed
  // since construction.
  script_->Connection = Connection;
  script_->SQL = statement;
  try {
    script_->Execute();
  } catch (...) {
    // Marks the failure and rethrows, so the caller gets the exception rather than a false result.
    Succeeded = false;
    throw;
  }
  // For the "dbf" provider the connection is closed and reopened after every statement.
  if (Connection && LowerCase(Connection->ProviderName) == "dbf") {
    Connection->Close();
    Connection->Open();
  }
  return Succeeded;
}

}  // namespace vod

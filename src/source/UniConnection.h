#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/base/Exception.h"
#include "app/base/Object.h"

struct pg_conn;
struct pg_result;

namespace vod {

// A failure reported by the database server or by the client library. The message is the
// server's primary message text (or the client library's text for connection failures).
class EDatabaseError : public Exception {
 public:
  explicit EDatabaseError(const std::string& message, std::string sqlState = "")
      : Exception(message), SqlState(std::move(sqlState)) {}
  std::string SqlState;  // five-character SQLSTATE, empty when not known

  // 42601 syntax_error: also what DECLARE CURSOR and COPY answer for a statement they cannot
  // wrap, such as SELECT ... INTO.
  bool IsSyntaxError() const { return SqlState == "42601"; }
  // 0A000 feature_not_supported: for example a cursor or COPY over a data-modifying WITH.
  bool IsFeatureNotSupported() const { return SqlState == "0A000"; }
};

// Statement parameters as text; an empty optional is SQL NULL.
using TSqlParams = std::vector<std::optional<std::string>>;

struct PgResultDeleter {
  void operator()(pg_result* result) const;
};

// A complete result of one statement (used for small answers such as catalogue lists).
class TPgResult {
 public:
  TPgResult() = default;
  explicit TPgResult(pg_result* result) : result_(result) {}
  bool Empty() const { return !result_; }
  int RowCount() const;
  int ColumnCount() const;
  // Column position of name (exact), or -1.
  int ColumnIndex(const std::string& name) const;
  bool IsNull(int row, int column) const;
  // Text of the value; empty for NULL.
  std::string Value(int row, int column) const;
  std::string Value(int row, const std::string& column) const;
  bool ReturnsRows() const;
  pg_result* Handle() const { return result_.get(); }
  pg_result* Release() { return result_.release(); }

 private:
  std::unique_ptr<pg_result, PgResultDeleter> result_;
};

// Description of a PostgreSQL type used to turn array values into JSON arrays.
struct TPgTypeInfo {
  bool isArray = false;
  unsigned elementOid = 0;
  char delimiter = ',';
};

class TCopyClaim;

// The one connection to the source PostgreSQL server (libpq underneath).
//
// The session is opened with DateStyle ISO, bytea output in hex, monetary formatting of the C
// locale and full float precision, so that value texts are the same on every server.
//
// While a COPY stream reads rows (TCopyClaim), the connection runs nothing else: every statement
// and Handle raise EDatabaseError until the stream ends.
class TUniConnection : public TObject {
 public:
  TUniConnection();
  ~TUniConnection() override;
  TUniConnection(const TUniConnection&) = delete;
  TUniConnection& operator=(const TUniConnection&) = delete;

  std::string ProviderName = "PostgreSQL";
  bool LoginPrompt = false;
  std::string Username;
  std::string Password;
  std::string Server;
  int Port = 5432;
  std::string Database;
  // Provider options; "UseUnicode" = "True" exchanges text as UTF-8.
  std::map<std::string, std::string> SpecificOptions;
  // Seconds before an attempt to connect gives up.
  int ConnectTimeout = 15;

  // Connects (closing a previous session first). Raises EDatabaseError with the client's text.
  void Open();
  void Close();
  bool Connected() const;

  // Runs one statement (no statement separators) with text parameters and returns its whole
  // result. The statement is logged at debug level. Raises EDatabaseError with the server's
  // message.
  TPgResult Execute(const std::string& sql, const TSqlParams& params = {});
  // The same without the log line, for the fetches and transaction steps of cursors.
  TPgResult ExecuteQuiet(const std::string& sql, const TSqlParams& params = {});
  // Like Execute, but inside an open transaction the statement runs under a savepoint so that
  // its failure leaves the transaction usable.
  TPgResult ExecuteGuarded(const std::string& sql, const TSqlParams& params = {});
  // The first column of the first row; empty optional when there is no row or it is NULL.
  std::optional<std::string> ExecuteScalar(const std::string& sql, const TSqlParams& params = {});

  // Server-side cursors live in a transaction. The first cursor of an idle session begins one;
  // the last cursor to close commits it. A transaction the user began stays the user's.
  void AcquireCursorTransaction();
  void ReleaseCursorTransaction();
  std::string NewCursorName();

  // Array information of a result column type (looked up once per type and session).
  const TPgTypeInfo& TypeInfo(unsigned oid);

  // The libpq handle; null while closed.
  pg_conn* Handle() const;
  // A COPY stream holds the connection.
  bool Copying() const { return copyClaim_ != nullptr; }
  // The server's error of a failed result as an exception.
  [[noreturn]] void RaiseResultError(pg_result* result) const;

 private:
  friend class TCopyClaim;

  void CheckOpen() const;
  void CheckNotCopying() const;

  pg_conn* conn_ = nullptr;
  const TCopyClaim* copyClaim_ = nullptr;
  int cursorUsers_ = 0;
  bool ownTransaction_ = false;
  unsigned cursorSerial_ = 0;
  std::unordered_map<unsigned, TPgTypeInfo> types_;
};

// A COPY stream's hold on its connection, for as long as the claim lives: the connection refuses
// every other statement, and only the claim hands out the libpq handle. Closing the connection
// ends the claim's hold (Handle then gives null, also after the connection was opened again).
class TCopyClaim {
 public:
  // Raises EDatabaseError when the connection is closed or another stream holds it.
  explicit TCopyClaim(TUniConnection& connection);
  ~TCopyClaim();
  TCopyClaim(const TCopyClaim&) = delete;
  TCopyClaim& operator=(const TCopyClaim&) = delete;

  // The claimed session's handle; null once the connection was closed.
  pg_conn* Handle() const;

 private:
  TUniConnection& connection_;
  pg_conn* conn_;
};

}  // namespace vod

#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/base/Exception.h"
#include "app/base/Object.h"
#include "engine/contract/ColumnType.h"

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

class TCopyClaim;

// The one connection to the source PostgreSQL server (libpq underneath).
//
// The session is opened with the settings that decide value texts pinned (PgSessionSettings.h),
// so that value texts are the same on every server: through the "options" start-up parameter,
// or, where a connection pooler refuses it, with SET statements right after connecting. Text always
// travels as UTF-8, whatever the database's encoding. TCP keepalives find a network that went
// away while the connection idles; every wait for the server is bounded by ReadTimeout.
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
  static constexpr int DefaultReadTimeout = 300;
  static constexpr const char* DefaultSSLMode = "prefer";

  // Provider options. "UseUnicode" is kept for the logon options that read and write it; text
  // is exchanged as UTF-8 either way.
  std::map<std::string, std::string> SpecificOptions;
  // Seconds before an attempt to connect gives up.
  int ConnectTimeout = 15;
  // TLS, with libpq's modes: disable, allow, prefer, require, verify-ca, verify-full.
  std::string SSLMode = DefaultSSLMode;
  // PEM file of the certificate authorities that vouch for the server (verify-ca, verify-full;
  // with require libpq checks the chain too when one is given). Empty: libpq's default file,
  // ~/.postgresql/root.crt.
  std::string SSLCAFile;
  // Seconds the server may stay silent while the connection waits for an answer or the next rows
  // (at least 1). Then the statement is canceled, the connection closed and EDatabaseError
  // raised.
  int ReadTimeout = DefaultReadTimeout;

  // libpq's TLS modes, from no TLS to a verified certificate naming the server.
  static const std::vector<std::string>& SSLModes();
  // Whether mode is one of libpq's SSL modes (exact, lower case).
  static bool IsSSLMode(const std::string& mode);
  // "'<mode>' is not a valid SSL mode (disable, allow, prefer, require, verify-ca or
  // verify-full)".
  static std::string InvalidSSLModeText(const std::string& mode);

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

  // The description of a column of type oid with type modifier modifier: arrays with their
  // element type and delimiter, composite types with their attributes, a domain as the type it
  // is based on. Built-in types need no lookup; others are looked up in the catalogue once per
  // session. A type that cannot be looked up is described as a scalar. Not while a COPY stream
  // holds the connection.
  TColumnTypeRef ColumnTypeOf(unsigned oid, int modifier);

  // The libpq handle; null while closed.
  pg_conn* Handle() const;
  // A COPY stream holds the connection.
  bool Copying() const { return copyClaim_ != nullptr; }
  // The server's error of a failed result as an exception.
  [[noreturn]] void RaiseResultError(pg_result* result) const;

  // The waits of every round trip, within ReadTimeout; they work while a COPY stream holds the
  // connection. A server that stays silent longer gets a cancel request, the connection is
  // closed and EDatabaseError "The database server did not answer within <n> s" raised.
  //
  // The results of what a PQsend... call (its return value is sent) started, collected as PQexec
  // does: up to a COPY result, the first error or else the last result. Raises the client's
  // error when sending failed.
  TPgResult AwaitResult(int sent);
  // The next result of the statement in flight; null when its results are done.
  pg_result* NextResult();
  // Waits until the server sends something and reads it in. False when the connection broke.
  bool AwaitInput();
  // Runs sql and ignores its outcome (ending a transaction or a cursor on the way out).
  void ExecuteIgnoringErrors(const std::string& sql);
  // Asks the server to cancel the statement in flight and waits up to ReadTimeout for its word
  // that the request arrived. False when it did not come: the connection cannot be trusted with
  // another statement then.
  bool CancelStatement();

 private:
  friend class TCopyClaim;

  void CheckOpen() const;
  void CheckNotCopying() const;
  // Waits until the socket can be read, up to ReadTimeout; raises (after closing) when it cannot.
  void WaitReadable();
  [[noreturn]] void TimedOut();
  std::chrono::milliseconds ReadTimeoutSpan() const;

  pg_conn* conn_ = nullptr;
  const TCopyClaim* copyClaim_ = nullptr;
  int cursorUsers_ = 0;
  bool ownTransaction_ = false;
  unsigned cursorSerial_ = 0;
  TColumnTypeRef LookUpColumnType(unsigned oid, int modifier, int depth);
  std::unordered_map<std::uint64_t, TColumnTypeRef> types_;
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

/*
 * Wraps libpq for one PostgreSQL session: connecting with pinned session settings, running
 * statements and collecting their results, cancelling, and describing column types from the
 * catalogue. Every statement goes out with a PQsend... call and comes back through AwaitResult,
 * NextResult, AwaitInput and WaitReadable, so each wait is bounded by ReadTimeout; a silent server
 * leads to TimedOut, which cancels, closes and raises. The connection handle, the COPY claim, the
 * cursor transaction count and the type cache are shared state, and Close resets all of them.
 * TCopyClaim marks the connection as busy so that CheckOpen and Handle refuse other work until the
 * claim ends or the connection closes.
 */
#include "source/UniConnection.h"

#include <libpq-fe.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/base/Log.h"
#include "app/base/TextUtils.h"
#include "source/PgSessionSettings.h"
#include "source/PgValueText.h"
#include "source/types/FieldType.h"

namespace vod {
namespace {

// libpq's cancel request waits for the server without a time limit: it goes out from a thread
// of its own, and the caller waits for it as long as it chooses.
struct TCancelRequest {
  // Guards done, which the cancel thread sets and the waiting caller reads.
  std::mutex lock;
  std::condition_variable answered;
  bool done = false;
};

// Sends a cancel request for the statement in flight on conn and waits up to wait for the
// server's word that it arrived. Returns whether it came in time.
bool RequestCancel(pg_conn* conn, std::chrono::milliseconds wait) {
  PGcancel* cancel = conn ? PQgetCancel(conn) : nullptr;
  if (!cancel) return false;
  // Shared ownership keeps the flag and condition variable alive for the detached thread after the
  // caller has stopped waiting.
  auto request = std::make_shared<TCancelRequest>();
  try {
    // The thread owns cancel and frees it, so the caller may close the connection while the
    // request is still out.
    std::thread([cancel, request] {
      // A server that drops the cancel connection must not end the process with SIGPIPE: the
      // signal stays blocked in this thread and goes away with it.
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
      char error[256];
      PQcancel(cancel, error, sizeof error);
      PQfreeCancel(cancel);
      {
        const std::lock_guard<std::mutex> guard(request->lock);
        request->done = true;
      }
      request->answered.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // Only reached when no thread could be started, so the cancel object is still the caller's to
    // free.
    PQfreeCancel(cancel);
    return false;
  }
  std::unique_lock<std::mutex> guard(request->lock);
  // With a zero wait the predicate is checked once, so this reports whether the thread had already
  // finished.
  return request->answered.wait_for(guard, wait, [&] { return request->done; });
}

// Whether TLS holds bytes it has read and decrypted but libpq has not taken yet: the socket may
// then have nothing more to read although the rest of a message is there.
bool TlsBytesWaiting(pg_conn* conn) {
  // Without TLS, poll on the socket alone tells whether input is there.
  if (!PQsslInUse(conn)) return false;
  auto* ssl = static_cast<SSL*>(PQsslStruct(conn, "OpenSSL"));
  return ssl && SSL_pending(ssl) > 0;
}

}  // namespace

void PgResultDeleter::operator()(pg_result* result) const {
  PQclear(result);
}

int TPgResult::RowCount() const {
  return result_ ? PQntuples(result_.get()) : 0;
}

int TPgResult::ColumnCount() const {
  return result_ ? PQnfields(result_.get()) : 0;
}

int TPgResult::ColumnIndex(const std::string& name) const {
  if (!result_) return -1;
  // An exact match is searched for first, so it wins over a column that matches only when case is
  // ignored.
  for (int i = 0; i < PQnfields(result_.get()); ++i)
    if (name == PQfname(result_.get(), i)) return i;
  // Result column names come back in the case the server chose (lower case for unquoted names).
  for (int i = 0; i < PQnfields(result_.get()); ++i)
    if (SameText(name, PQfname(result_.get(), i))) return i;
  return -1;
}

bool TPgResult::IsNull(int row, int column) const {
  // Unlike Value, row and column are not range checked here and are passed straight to libpq.
  return PQgetisnull(result_.get(), row, column) != 0;
}

std::string TPgResult::Value(int row, int column) const {
  if (!result_ || row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount())
    throw Exception("List index out of bounds (" + std::to_string(row) + ")");
  // The length is taken from libpq rather than from a terminating zero, so values with embedded
  // zero bytes keep their full length.
  return std::string(PQgetvalue(result_.get(), row, column),
                     static_cast<std::size_t>(PQgetlength(result_.get(), row, column)));
}

std::string TPgResult::Value(int row, const std::string& column) const {
  const int index = ColumnIndex(column);
  if (index < 0) throw Exception("Field '" + column + "' not found");
  return Value(row, index);
}

bool TPgResult::ReturnsRows() const {
  if (!result_) return false;
  const auto status = PQresultStatus(result_.get());
  // A single-row-mode result carries rows too.
  return status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE;
}

TUniConnection::TUniConnection() {
  SpecificOptions["UseUnicode"] = "True";
}

TUniConnection::~TUniConnection() {
  Close();
}

const std::vector<std::string>& TUniConnection::SSLModes() {
  static const std::vector<std::string> modes = {"disable", "allow",     "prefer",
                                                 "require", "verify-ca", "verify-full"};
  return modes;
}

bool TUniConnection::IsSSLMode(const std::string& mode) {
  const auto& modes = SSLModes();
  return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

std::string TUniConnection::InvalidSSLModeText(const std::string& mode) {
  return "'" + mode +
         "' is not a valid SSL mode (disable, allow, prefer, require, verify-ca or verify-full)";
}

void TUniConnection::Open() {
  Close();
  // Checked before connecting, so a bad mode never reaches libpq.
  if (!IsSSLMode(SSLMode)) throw EDatabaseError(InvalidSSLModeText(SSLMode));
  // keys and values hold raw pointers into these strings and into the static ones, which must
  // outlive both PQconnectdbParams calls.
  const std::string port = std::to_string(Port);
  const std::string timeout = std::to_string(ConnectTimeout);
  std::vector<const char*> keys;
  std::vector<const char*> values;
  auto add = [&](const char* key, const std::string& value) {
    keys.push_back(key);
    values.push_back(value.c_str());
  };
  add("host", Server);
  add("port", port);
  add("dbname", Database);
  add("user", Username);
  add("password", Password);
  add("connect_timeout", timeout);
  const std::string options = PinnedSettingsOption();
  add("options", options);
  static const std::string kApplication = "Vodrelle";
  add("application_name", kApplication);
  // The program's text is UTF-8: the server converts from the database's encoding.
  static const std::string kUtf8 = "UTF8";
  add("client_encoding", kUtf8);
  add("sslmode", SSLMode);
  if (!SSLCAFile.empty()) add("sslrootcert", SSLCAFile);
  // A peer that went away while the connection idles is noticed within about two minutes.
  static const std::string kOn = "1", kIdle = "60", kInterval = "10", kCount = "6";
  add("keepalives", kOn);
  add("keepalives_idle", kIdle);
  add("keepalives_interval", kInterval);
  add("keepalives_count", kCount);
  // libpq reads the arrays up to this null key.
  keys.push_back(nullptr);
  values.push_back(nullptr);
  // The last argument is 0, so dbname is taken as a database name and is never parsed as a
  // connection string.
  pg_conn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
  if (!conn) throw EDatabaseError("Out of memory while connecting to the database server");
  bool pinned = true;
  if (PQstatus(conn) != CONNECTION_OK && RefusesOptionsParameter(PQerrorMessage(conn))) {
    // A connection pooler that takes no "options": the settings follow as SET statements.
    PQfinish(conn);
    // Removes only the "options" pair; the terminating null entry stays last, so the arrays remain
    // valid for the second attempt.
    for (std::size_t i = 0; keys[i] != nullptr; ++i) {
      if (std::string_view(keys[i]) != "options") continue;
      keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(i));
      values.erase(values.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
    conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!conn) throw EDatabaseError("Out of memory while connecting to the database server");
    pinned = false;
  }
  // Either attempt's failure ends here with libpq's message, trimmed of its trailing newline.
  if (PQstatus(conn) != CONNECTION_OK) {
    const std::string message = Trim(PQerrorMessage(conn));
    PQfinish(conn);
    throw EDatabaseError(message);
  }
  // Server notices go to the debug log instead of standard error.
  PQsetNoticeProcessor(
      conn, [](void*, const char* message) { GlobalLogger().Debug(Trim(message)); }, nullptr);
  // State is reset only after a working connection exists; the earlier Close already cleared it
  // for the failure paths.
  conn_ = conn;
  cursorUsers_ = 0;
  ownTransaction_ = false;
  types_.clear();
  // With "options" accepted, the settings are already in force and need no SET statements.
  if (pinned) return;
  try {
    for (const std::string& statement : PinnedSettingStatements()) ExecuteQuiet(statement);
  } catch (const EDatabaseError& error) {
    // A session whose value texts would differ is not kept open.
    Close();
    throw EDatabaseError("The session settings that value texts depend on cannot be set: " +
                         error.Message());
  }
}

void TUniConnection::Close() {
  // Dropping the claim makes TCopyClaim::Handle return null and lets the claim's destructor leave
  // the connection alone.
  copyClaim_ = nullptr;  // a COPY ends with its session
  if (conn_) {
    PQfinish(conn_);
    conn_ = nullptr;
  }
  cursorUsers_ = 0;
  ownTransaction_ = false;
  types_.clear();
}

bool TUniConnection::Connected() const {
  return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

void TUniConnection::CheckOpen() const {
  // A closed connection is reported before a held one.
  if (!conn_) throw EDatabaseError("Connection is not opened");
  CheckNotCopying();
}

void TUniConnection::CheckNotCopying() const {
  if (copyClaim_)
    throw EDatabaseError(
        "A COPY stream is reading rows on this connection: nothing else can run on it until the "
        "stream ends");
}

pg_conn* TUniConnection::Handle() const {
  CheckNotCopying();
  return conn_;
}

TCopyClaim::TCopyClaim(TUniConnection& connection)
    : connection_(connection), conn_(connection.conn_) {
  // Raises when the connection is closed or another claim holds it, leaving copyClaim_ unchanged.
  connection.CheckOpen();
  connection.copyClaim_ = this;
}

TCopyClaim::~TCopyClaim() {
  // The claim is cleared only if it is still this one, so a claim ended by Close or replaced after
  // reopening is left untouched.
  if (connection_.copyClaim_ == this) connection_.copyClaim_ = nullptr;
}

pg_conn* TCopyClaim::Handle() const {
  return connection_.copyClaim_ == this ? conn_ : nullptr;
}

void TUniConnection::RaiseResultError(pg_result* result) const {
  // The message falls back in this order: the primary field, the whole result message, the
  // connection's message, then a fixed text; SQLSTATE comes only from a result.
  std::string message;
  std::string state;
  if (result) {
    if (const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY))
      message = primary;
    if (const char* code = PQresultErrorField(result, PG_DIAG_SQLSTATE)) state = code;
    if (message.empty()) message = Trim(PQresultErrorMessage(result));
  }
  if (message.empty() && conn_) message = Trim(PQerrorMessage(conn_));
  if (message.empty()) message = "Unknown database error";
  throw EDatabaseError(message, state);
}

TPgResult TUniConnection::Execute(const std::string& sql, const TSqlParams& params) {
  GlobalLogger().Debug(sql);
  return ExecuteQuiet(sql, params);
}

TPgResult TUniConnection::ExecuteQuiet(const std::string& sql, const TSqlParams& params) {
  CheckOpen();
  std::vector<const char*> values;
  values.reserve(params.size());
  // An empty optional becomes a null pointer, which libpq sends as SQL NULL; all parameters are
  // text, and the server infers their types.
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  TPgResult result =
      AwaitResult(PQsendQueryParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr,
                                    values.data(), nullptr, nullptr, 0));
  // A missing result counts as a fatal error, so RaiseResultError falls back to the connection's
  // message.
  const auto status = result.Handle() ? PQresultStatus(result.Handle()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY)
    RaiseResultError(result.Handle());
  return result;
}

TPgResult TUniConnection::ExecuteGuarded(const std::string& sql, const TSqlParams& params) {
  CheckOpen();
  // Outside an open transaction a failure cannot spoil later statements, so no savepoint is used;
  // this also covers a transaction that has already failed.
  if (PQtransactionStatus(conn_) != PQTRANS_INTRANS) return Execute(sql, params);
  ExecuteQuiet("SAVEPOINT vod_guard");
  try {
    TPgResult result = Execute(sql, params);
    ExecuteQuiet("RELEASE SAVEPOINT vod_guard");
    return result;
  } catch (const EDatabaseError&) {
    // Rolls back only when the failure left the transaction in error; after a timeout the
    // connection is already closed and Connected is false.
    if (Connected() && PQtransactionStatus(conn_) == PQTRANS_INERROR) {
      ExecuteIgnoringErrors("ROLLBACK TO SAVEPOINT vod_guard");
      ExecuteIgnoringErrors("RELEASE SAVEPOINT vod_guard");
    }
    // The original error is rethrown, whatever the two cleanup statements did.
    throw;
  }
}

std::chrono::milliseconds TUniConnection::ReadTimeoutSpan() const {
  // A ReadTimeout of zero or below still gives a one-second limit.
  return std::chrono::seconds(std::max(1, ReadTimeout));
}

void TUniConnection::TimedOut() {
  const std::string message = "The database server did not answer within " +
                              std::to_string(std::max(1, ReadTimeout)) + " s";
  GlobalLogger().Debug(message + ": the statement is canceled and the connection closed");
  // Nobody waits for the server's word: the connection is closed right away.
  RequestCancel(conn_, std::chrono::milliseconds(0));
  Close();
  throw EDatabaseError(message);
}

void TUniConnection::WaitReadable() {
  const int socket = conn_ ? PQsocket(conn_) : -1;
  if (socket < 0) throw EDatabaseError("Connection is not opened");
  if (TlsBytesWaiting(conn_)) return;
  // The deadline is fixed once, so a poll interrupted by a signal retries with only the time that
  // is left.
  const auto deadline = std::chrono::steady_clock::now() + ReadTimeoutSpan();
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{socket, POLLIN, 0};
    // Less than a millisecond left truncates to zero and counts as a timeout without polling.
    const int n = left.count() > 0 ? poll(&ready, 1, static_cast<int>(left.count())) : 0;
    if (n > 0) return;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw EDatabaseError(std::string("Waiting for the database server: ") + std::strerror(errno));
    TimedOut();
  }
}

bool TUniConnection::AwaitInput() {
  WaitReadable();
  // PQconsumeInput returns 0 when reading fails, which ends the busy loop in NextResult.
  return PQconsumeInput(conn_) != 0;
}

pg_result* TUniConnection::NextResult() {
  if (!conn_) return nullptr;
  // A broken connection is no longer busy: PQgetResult then hands out its error.
  while (PQisBusy(conn_) && AwaitInput()) {
  }
  return PQgetResult(conn_);
}

TPgResult TUniConnection::AwaitResult(int sent) {
  // A failed send has no result, so the connection's error message is raised.
  if (!sent) RaiseResultError(nullptr);
  TPgResult kept;
  bool failed = false;
  // Every result is drained to the final null, so the next statement can be sent; results that are
  // not kept are freed when they leave scope. Example: results ok, error, ok keep the error.
  while (pg_result* next = NextResult()) {
    TPgResult result(next);
    const auto status = PQresultStatus(next);
    // The first error wins; otherwise the last result.
    if (!failed) {
      kept = std::move(result);
      failed = status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE;
    }
    // After a COPY result the rows follow; they are read with PQgetCopyData.
    if (status == PGRES_COPY_OUT || status == PGRES_COPY_IN || status == PGRES_COPY_BOTH) break;
  }
  return kept;
}

void TUniConnection::ExecuteIgnoringErrors(const std::string& sql) {
  if (!conn_) return;
  try {
    // Failed results do not raise here because AwaitResult returns them; only a failed send or a
    // timeout does, and those are swallowed.
    AwaitResult(PQsendQuery(conn_, sql.c_str()));
  } catch (const EDatabaseError&) {
    // what failed is left behind with the statement
  }
}

bool TUniConnection::CancelStatement() {
  return RequestCancel(conn_, ReadTimeoutSpan());
}

std::optional<std::string> TUniConnection::ExecuteScalar(const std::string& sql,
                                                         const TSqlParams& params) {
  // Execute raises on failure, so a result that reaches this point succeeded.
  TPgResult result = Execute(sql, params);
  if (result.RowCount() == 0 || result.ColumnCount() == 0 || result.IsNull(0, 0))
    return std::nullopt;
  return result.Value(0, 0);
}

void TUniConnection::AcquireCursorTransaction() {
  CheckOpen();
  // Only the first user decides; when the session is already in a transaction or a failed one, it
  // is the user's and is left alone.
  if (cursorUsers_ == 0) {
    ownTransaction_ = PQtransactionStatus(conn_) == PQTRANS_IDLE;
    // If BEGIN raises, the count is not raised, so there is nothing to release.
    if (ownTransaction_) ExecuteQuiet("BEGIN");
  }
  ++cursorUsers_;
}

void TUniConnection::ReleaseCursorTransaction() {
  // Extra releases at zero are ignored.
  if (cursorUsers_ == 0) return;
  // Example: two acquires then two releases; only the second release ends the transaction.
  if (--cursorUsers_ > 0) return;
  // While a COPY holds the connection the transaction cannot end: it stays open, as it would if
  // the COMMIT failed.
  if (ownTransaction_ && Connected() && !Copying()) {
    const auto state = PQtransactionStatus(conn_);
    // A failed transaction can only be rolled back; otherwise keep what the statements did.
    ExecuteIgnoringErrors(state == PQTRANS_INERROR ? "ROLLBACK" : "COMMIT");
  }
  ownTransaction_ = false;
}

std::string TUniConnection::NewCursorName() {
  // The serial is not reset by Close or Open, so names stay distinct for the life of this object.
  return "vod_cursor_" + std::to_string(++cursorSerial_);
}

namespace {

// Types whose values the description alone says everything about: no catalogue lookup.
bool IsBuiltInScalar(unsigned oid) {
  switch (oid) {
    case pgoid::Bool:
    case pgoid::Bytea:
    case pgoid::Char:
    case pgoid::Name:
    case pgoid::Int8:
    case pgoid::Int2:
    case pgoid::Int4:
    case pgoid::Text:
    case pgoid::Oid:
    case pgoid::Json:
    case pgoid::Xml:
    case pgoid::Float4:
    case pgoid::Float8:
    case pgoid::Unknown:
    case pgoid::Money:
    case pgoid::Bpchar:
    case pgoid::Varchar:
    case pgoid::Date:
    case pgoid::Time:
    case pgoid::Timestamp:
    case pgoid::TimestampTz:
    case pgoid::Interval:
    case pgoid::TimeTz:
    case pgoid::Bit:
    case pgoid::Varbit:
    case pgoid::Numeric:
    case pgoid::Uuid:
    case pgoid::Jsonb:
      return true;
    default:
      return false;
  }
}

// Composite types inside composite types and arrays: deep enough for any real type.
constexpr int kMaxTypeDepth = 16;

}  // namespace

TColumnTypeRef TUniConnection::ColumnTypeOf(unsigned oid, int modifier) {
  return LookUpColumnType(oid, modifier, 0);
}

TColumnTypeRef TUniConnection::LookUpColumnType(unsigned oid, int modifier, int depth) {
  // The oid fills the upper 32 bits and the modifier's bit pattern the lower 32; a modifier of -1
  // becomes 0xFFFFFFFF, so the same oid with different modifiers gets separate entries.
  const std::uint64_t key =
      (static_cast<std::uint64_t>(oid) << 32) | static_cast<std::uint32_t>(modifier);
  // Whatever was stored, including a scalar that was stored because no lookup was possible, is
  // reused until Close clears the cache.
  if (const auto it = types_.find(key); it != types_.end()) return it->second;
  auto type = std::make_shared<TColumnType>();
  type->Oid = oid;
  type->Modifier = modifier;
  unsigned element = 0;
  if (IsKnownPgArray(oid, element)) {
    type->Shape = TColumnType::TShape::Array;
    // The element inherits the array's modifier.
    type->Element = LookUpColumnType(element, modifier, depth + 1);
  } else if (!IsBuiltInScalar(oid) && depth < kMaxTypeDepth && Connected() && !Copying()) {
    try {
      // ExecuteGuarded keeps a failed lookup from aborting a transaction the cursors are using.
      TPgResult row = ExecuteGuarded(
          "select t.typtype, t.typcategory, t.typelem, t.typbasetype, t.typtypmod, t.typrelid, "
          "t.typname, e.typdelim from pg_catalog.pg_type t "
          "left join pg_catalog.pg_type e on e.oid = t.typelem where t.oid = $1",
          {std::to_string(oid)});
      if (row.RowCount() > 0) {
        const std::string typtype = row.Value(0, 0);
        // Unparsable or empty catalogue numbers read as 0.
        const auto number = [&](int column) { return StrToInt64Def(row.Value(0, column), 0); };
        type->Name = row.Value(0, 6);
        if (typtype == "d") {
          // A domain: its values are those of its base type.
          TColumnTypeRef base = LookUpColumnType(static_cast<unsigned>(number(3)),
                                                 static_cast<int>(number(4)), depth + 1);
          // The domain's key maps to the base type's description, which keeps the base type's
          // Name.
          types_.emplace(key, base);
          return base;
        }
        if (typtype == "c") {
          type->Shape = TColumnType::TShape::Composite;
          TPgResult attributes = ExecuteGuarded(
              "select attname, atttypid, atttypmod from pg_catalog.pg_attribute "
              "where attrelid = $1 and attnum > 0 and not attisdropped order by attnum",
              {row.Value(0, 5)});
          for (int i = 0; i < attributes.RowCount(); ++i)
            type->Attributes.push_back(
                {attributes.Value(i, 0),
                 LookUpColumnType(static_cast<unsigned>(StrToInt64Def(attributes.Value(i, 1), 0)),
                                  static_cast<int>(StrToInt64Def(attributes.Value(i, 2), -1)),
                                  depth + 1)});
        } else if (row.Value(0, 1) == "A" && number(2) != 0) {
          type->Shape = TColumnType::TShape::Array;
          const std::string delimiter = row.Value(0, 7);
          // The delimiter is the element type's typdelim; with no element row it is a comma.
          type->Delimiter = delimiter.empty() ? ',' : delimiter[0];
          type->Element = LookUpColumnType(static_cast<unsigned>(number(2)), modifier, depth + 1);
        }
      }
    } catch (const EDatabaseError& error) {
      GlobalLogger().Debug("type lookup of " + std::to_string(oid) + " failed: " + error.Message());
      // Any partly built description is cut back to a plain scalar; Name may already be set.
      type->Shape = TColumnType::TShape::Scalar;
      type->Attributes.clear();
      type->Element.reset();
    }
  }
  TColumnTypeRef result = type;
  types_.emplace(key, result);
  return result;
}

}  // namespace vod

#include "source/UniConnection.h"

#include <libpq-fe.h>

#include "app/base/Log.h"
#include "app/base/TextUtils.h"

namespace vod {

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
  for (int i = 0; i < PQnfields(result_.get()); ++i)
    if (name == PQfname(result_.get(), i)) return i;
  // Result column names come back in the case the server chose (lower case for unquoted names).
  for (int i = 0; i < PQnfields(result_.get()); ++i)
    if (SameText(name, PQfname(result_.get(), i))) return i;
  return -1;
}

bool TPgResult::IsNull(int row, int column) const {
  return PQgetisnull(result_.get(), row, column) != 0;
}

std::string TPgResult::Value(int row, int column) const {
  if (!result_ || row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount())
    throw Exception("List index out of bounds (" + std::to_string(row) + ")");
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
  return status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE;
}

TUniConnection::TUniConnection() {
  SpecificOptions["UseUnicode"] = "True";
}

TUniConnection::~TUniConnection() {
  Close();
}

void TUniConnection::Open() {
  Close();
  const std::string port = std::to_string(Port);
  const std::string timeout = std::to_string(ConnectTimeout);
  const bool unicode = StrToBoolDef(SpecificOptions["UseUnicode"], true);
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
  static const std::string kOptions =
      "-c DateStyle=ISO,MDY -c bytea_output=hex -c lc_monetary=C -c extra_float_digits=3";
  add("options", kOptions);
  static const std::string kApplication = "Vodrelle";
  add("application_name", kApplication);
  static const std::string kUtf8 = "UTF8";
  if (unicode) add("client_encoding", kUtf8);
  keys.push_back(nullptr);
  values.push_back(nullptr);
  pg_conn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
  if (!conn) throw EDatabaseError("Out of memory while connecting to the database server");
  if (PQstatus(conn) != CONNECTION_OK) {
    const std::string message = Trim(PQerrorMessage(conn));
    PQfinish(conn);
    throw EDatabaseError(message);
  }
  // Server notices go to the debug log instead of standard error.
  PQsetNoticeProcessor(
      conn, [](void*, const char* message) { GlobalLogger().Debug(Trim(message)); }, nullptr);
  conn_ = conn;
  cursorUsers_ = 0;
  ownTransaction_ = false;
  types_.clear();
}

void TUniConnection::Close() {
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
  connection.CheckOpen();
  connection.copyClaim_ = this;
}

TCopyClaim::~TCopyClaim() {
  if (connection_.copyClaim_ == this) connection_.copyClaim_ = nullptr;
}

pg_conn* TCopyClaim::Handle() const {
  return connection_.copyClaim_ == this ? conn_ : nullptr;
}

void TUniConnection::RaiseResultError(pg_result* result) const {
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
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  TPgResult result(PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr,
                                values.data(), nullptr, nullptr, 0));
  const auto status = result.Handle() ? PQresultStatus(result.Handle()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY)
    RaiseResultError(result.Handle());
  return result;
}

TPgResult TUniConnection::ExecuteGuarded(const std::string& sql, const TSqlParams& params) {
  CheckOpen();
  if (PQtransactionStatus(conn_) != PQTRANS_INTRANS) return Execute(sql, params);
  ExecuteQuiet("SAVEPOINT vod_guard");
  try {
    TPgResult result = Execute(sql, params);
    ExecuteQuiet("RELEASE SAVEPOINT vod_guard");
    return result;
  } catch (const EDatabaseError&) {
    if (Connected() && PQtransactionStatus(conn_) == PQTRANS_INERROR) {
      TPgResult undo(PQexec(conn_, "ROLLBACK TO SAVEPOINT vod_guard"));
      TPgResult release(PQexec(conn_, "RELEASE SAVEPOINT vod_guard"));
    }
    throw;
  }
}

std::optional<std::string> TUniConnection::ExecuteScalar(const std::string& sql,
                                                         const TSqlParams& params) {
  TPgResult result = Execute(sql, params);
  if (result.RowCount() == 0 || result.ColumnCount() == 0 || result.IsNull(0, 0))
    return std::nullopt;
  return result.Value(0, 0);
}

void TUniConnection::AcquireCursorTransaction() {
  CheckOpen();
  if (cursorUsers_ == 0) {
    ownTransaction_ = PQtransactionStatus(conn_) == PQTRANS_IDLE;
    if (ownTransaction_) ExecuteQuiet("BEGIN");
  }
  ++cursorUsers_;
}

void TUniConnection::ReleaseCursorTransaction() {
  if (cursorUsers_ == 0) return;
  if (--cursorUsers_ > 0) return;
  // While a COPY holds the connection the transaction cannot end: it stays open, as it would if
  // the COMMIT failed.
  if (ownTransaction_ && Connected() && !Copying()) {
    const auto state = PQtransactionStatus(conn_);
    // A failed transaction can only be rolled back; otherwise keep what the statements did.
    TPgResult end(PQexec(conn_, state == PQTRANS_INERROR ? "ROLLBACK" : "COMMIT"));
  }
  ownTransaction_ = false;
}

std::string TUniConnection::NewCursorName() {
  return "vod_cursor_" + std::to_string(++cursorSerial_);
}

const TPgTypeInfo& TUniConnection::TypeInfo(unsigned oid) {
  auto it = types_.find(oid);
  if (it != types_.end()) return it->second;
  TPgTypeInfo info;
  try {
    TPgResult result = ExecuteGuarded(
        "select typcategory, typelem, typdelim from pg_catalog.pg_type where oid = $1",
        {std::to_string(oid)});
    if (result.RowCount() > 0) {
      info.isArray = result.Value(0, 0) == "A";
      info.elementOid = static_cast<unsigned>(StrToInt64Def(result.Value(0, 1), 0));
      const std::string delimiter = result.Value(0, 2);
      info.delimiter = delimiter.empty() ? ',' : delimiter[0];
    }
  } catch (const EDatabaseError& error) {
    GlobalLogger().Debug("type lookup of " + std::to_string(oid) + " failed: " + error.Message());
  }
  return types_.emplace(oid, info).first->second;
}

}  // namespace vod

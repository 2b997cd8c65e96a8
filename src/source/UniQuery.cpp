/*
 * Runs a statement on the source connection and reads its rows forward in one of three ways, tried
 * in order by OpenStatement: a COPY stream, a server-side cursor fetched in blocks, or a result
 * run and held whole. Each way leaves the same state behind (fields_ from DescribeColumns,
 * active_, eof_, recNo_), so Next and the value readers only branch on whether stream_ is set or
 * block_ holds rows. A stream may begin its own REPEATABLE READ transaction, and a cursor borrows
 * one from the connection. Every open first calls Close, which cancels the stream, ends the
 * snapshot and then the cursor. The free helpers trim and wrap statements for counting and tell
 * which statements a cursor can take.
 */
#include "source/UniQuery.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <memory>

#include "app/base/Log.h"
#include "app/base/TextUtils.h"

namespace vod {

namespace {

// The server refused to wrap the statement in a cursor or in COPY (SELECT ... INTO, a
// data-modifying WITH): it has to run whole.
bool CannotBeWrapped(const EDatabaseError& error) {
  // These two codes are what the server answers when the wrapper itself is refused; any other
  // error belongs to the statement, and the callers raise it.
  return error.IsSyntaxError() || error.IsFeatureNotSupported();
}

}  // namespace

std::string StatementBody(const std::string& statement) {
  std::size_t end = statement.size();
  // Steps back over semicolons and every byte at or below a space (blanks, tabs, newlines, control
  // bytes): "select 1 ;\n" becomes "select 1". A text of only blanks and semicolons gives an empty
  // string; semicolons inside the statement stay.
  while (end > 0 &&
         (statement[end - 1] == ';' || static_cast<unsigned char>(statement[end - 1]) <= ' '))
    --end;
  return statement.substr(0, end);
}

std::string WrapStatement(const std::string& prefix, const std::string& statement,
                          const std::string& suffix) {
  return prefix + StatementBody(statement) + "\n" + suffix;
}

std::string CountStatement(const std::string& statement) {
  // For example "select * from t;" becomes "select count(1) from (select * from t\n) a".
  return WrapStatement("select count(1) from (", statement, ") a");
}

bool IsCursorStatement(std::string_view s) {
  std::size_t i = 0;
  for (;;) {
    while (i < s.size() && (static_cast<unsigned char>(s[i]) <= ' ' || s[i] == '(')) ++i;
    if (s.substr(i, 2) == "--") {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (s.substr(i, 2) == "/*") {
      int depth = 0;
      while (i < s.size()) {
        if (s.substr(i, 2) == "/*") {
          ++depth;
          i += 2;
        } else if (s.substr(i, 2) == "*/") {
          i += 2;
          if (--depth == 0) break;
        } else {
          ++i;
        }
      }
    } else {
      break;
    }
  }
  std::size_t end = i;
  // The word is the run of ASCII letters only, so "select*" yields "select", while text starting
  // with a digit or a quote yields an empty word.
  while (end < s.size() && ((s[end] >= 'a' && s[end] <= 'z') || (s[end] >= 'A' && s[end] <= 'Z')))
    ++end;
  const std::string word = LowerCase(s.substr(i, end - i));
  return word == "select" || word == "with" || word == "values" || word == "table";
}

TUniQuery::TUniQuery(TUniConnection* connection) : Connection(connection) {}

TUniQuery::~TUniQuery() {
  try {
    Close();
  } catch (...) {  // closing must not fail while unwinding
  }
}

void TUniQuery::SetFetchRows(int rows) {
  // For example 0 becomes 1 and 100000 becomes 65535.
  fetchRows_ = rows < 1 ? 1 : (rows > 65535 ? 65535 : rows);
}

void TUniQuery::Open() {
  Close();
  if (!Connection || !Connection->Connected()) throw EDatabaseError("Connection is not opened");
  if (!OpenStatement(SQL)) {
    // A statement without rows has run; the query is open on an empty result.
    active_ = true;
    eof_ = true;
    recNo_ = 0;
  }
}

bool TUniQuery::OpenStatement(const std::string& statement, bool last) {
  Close();
  if (!Connection || !Connection->Connected()) throw EDatabaseError("Connection is not opened");
  // The stream is tried only on the last statement of a script and without parameters. When COPY
  // refuses the statement, TryOpenStream returns false and the cursor is tried next, then a whole
  // run.
  if (Streamed && last && Params.empty() && IsCursorStatement(statement) &&
      TryOpenStream(statement))
    return true;
  if (IsCursorStatement(statement) && TryOpenCursor(statement)) return true;
  // Reached for statements that are not cursor statements or that the server would not declare a
  // cursor for.
  TPgResult result = Connection->Execute(StatementBody(statement), Params);
  if (!result.ReturnsRows()) return false;
  OpenWhole(std::move(result), statement);
  return true;
}

bool TUniQuery::TryOpenCursor(const std::string& statement) {
  // The cursor needs a transaction; holdsTransaction_ makes CloseCursor hand it back, and a failed
  // DECLARE hands it back at once.
  Connection->AcquireCursorTransaction();
  holdsTransaction_ = true;
  const std::string name = Connection->NewCursorName();
  try {
    Connection->ExecuteGuarded("DECLARE " + name + (UniDirectional ? " NO SCROLL" : " SCROLL") +
                                   " CURSOR FOR " + StatementBody(statement),
                               Params);
  } catch (const EDatabaseError& error) {
    holdsTransaction_ = false;
    Connection->ReleaseCursorTransaction();
    // SELECT ... INTO and data-modifying WITH cannot run as a cursor: run them whole.
    if (CannotBeWrapped(error)) return false;
    throw;
  }
  cursorName_ = name;
  statement_ = statement;
  active_ = true;
  eof_ = false;
  // If the first fetch fails, Close resets all of this and returns the transaction.
  recNo_ = 1;
  try {
    FetchBlock();
  } catch (...) {
    Close();
    throw;
  }
  // The columns come from the first FETCH result, which carries them even when it has no rows.
  DescribeColumns(block_.Handle());
  eof_ = blockRows_ == 0;
  return true;
}

bool TUniQuery::TryOpenStream(const std::string& statement) {
  const std::string body = StatementBody(statement);
  pg_conn* conn = Connection->Handle();
  // The count and the rows see the same rows: one snapshot for both, unless the statements run
  // inside a transaction that is not ours to change.
  if (PQtransactionStatus(conn) == PQTRANS_IDLE) {
    // Only an idle connection gets a transaction of its own; ownsSnapshot_ tells EndSnapshot to
    // end it.
    Connection->ExecuteQuiet("BEGIN ISOLATION LEVEL REPEATABLE READ");
    ownsSnapshot_ = true;
  }
  try {
    // The columns and their types, before any row: from the statement's description.
    TPgResult described = DescribeStatement(body);
    statement_ = statement;
    // Counted now: once the rows flow, no other statement can run until the stream ends.
    try {
      // A failed count does not stop the read: RecordCount then answers -1.
      streamCount_ = CountStatementRows();
    } catch (const EDatabaseError& error) {
      GlobalLogger().Debug("count query error: " + body + "\r\n" + error.what());
      streamCount_ = -1;
    }
    // Array types of their own are looked up on the connection: before the rows start.
    DescribeColumns(described.Handle());
    auto stream = std::make_unique<TPgCopyStream>(*Connection);
    try {
      stream->Start(body);
    } catch (const EDatabaseError& error) {
      statement_.clear();
      fields_.clear();
      // Statements COPY cannot take (SELECT ... INTO, data-modifying WITH) go the other ways.
      if (CannotBeWrapped(error)) {
        EndSnapshot();
        return false;
      }
      throw;
    }
    stream_ = std::move(stream);
    active_ = true;
    recNo_ = 1;
    // ReadRow returns false when there are no rows at all; a first row must match the described
    // column count.
    eof_ = !stream_->ReadRow();
    if (!eof_) CheckStreamRow();
  } catch (...) {
    // Any failure after the snapshot began ends it, so the connection is not left inside it.
    stream_.reset();
    active_ = false;
    eof_ = true;
    EndSnapshot();
    throw;
  }
  return true;
}

TPgResult TUniQuery::DescribeStatement(const std::string& body) {
  pg_conn* conn = Connection->Handle();
  // The unnamed statement "" is replaced by each prepare; no parameter types are given, so the
  // server infers them.
  TPgResult prepared = Connection->AwaitResult(PQsendPrepare(conn, "", body.c_str(), 0, nullptr));
  if (PQresultStatus(prepared.Handle()) != PGRES_COMMAND_OK)
    Connection->RaiseResultError(prepared.Handle());
  TPgResult described = Connection->AwaitResult(PQsendDescribePrepared(conn, ""));
  if (PQresultStatus(described.Handle()) != PGRES_COMMAND_OK)
    Connection->RaiseResultError(described.Handle());
  return described;
}

void TUniQuery::OpenDescribed(const std::string& statement) {
  Close();
  if (!Connection || !Connection->Connected()) throw EDatabaseError("Connection is not opened");
  const std::string body = StatementBody(statement);
  GlobalLogger().Debug("describe: " + body);
  // The description lists the columns without running the statement.
  TPgResult described = DescribeStatement(body);
  DescribeColumns(described.Handle());
  statement_ = statement;
  active_ = true;
  eof_ = true;
  recNo_ = 0;
}

void TUniQuery::CheckStreamRow() const {
  if (stream_->FieldCount() != FieldCount())
    throw EDatabaseError("The server sent a row of " + std::to_string(stream_->FieldCount()) +
                         " values for " + std::to_string(FieldCount()) + " columns");
}

void TUniQuery::EndSnapshot() {
  if (!ownsSnapshot_) return;
  ownsSnapshot_ = false;
  if (!Connection || !Connection->Connected()) return;
  pg_conn* conn = Connection->Handle();
  const auto state = PQtransactionStatus(conn);
  // Nothing is sent when the transaction has already ended.
  if (state != PQTRANS_INTRANS && state != PQTRANS_INERROR) return;
  // A failed or canceled read can only be rolled back; a complete one keeps what it did.
  Connection->ExecuteIgnoringErrors(state == PQTRANS_INERROR ? "ROLLBACK" : "COMMIT");
}

void TUniQuery::OpenWhole(TPgResult result, const std::string& statement) {
  Close();
  statement_ = statement;
  block_ = std::move(result);
  blockRows_ = block_.RowCount();
  blockRow_ = 0;
  // The whole result is one last block, so Next never fetches.
  lastBlock_ = true;
  DescribeColumns(block_.Handle());
  active_ = true;
  recNo_ = 1;
  eof_ = blockRows_ == 0;
}

void TUniQuery::FetchBlock() {
  // The previous block is released first, so at most one block is held, and block_ stays empty if
  // the fetch raises.
  block_ = TPgResult();
  const bool all = SameText(SpecificOptions["FetchAll"], "True");
  const std::string count = all ? std::string("ALL") : std::to_string(fetchRows_);
  block_ = Connection->ExecuteQuiet("FETCH FORWARD " + count + " FROM " + cursorName_);
  blockRows_ = block_.RowCount();
  blockRow_ = 0;
  // A short block is the last: with 50 rows per fetch, a block of 37 ends fetching, while a full
  // block of 50 needs one more fetch, which may bring 0 rows.
  lastBlock_ = all || blockRows_ < fetchRows_;
}

void TUniQuery::DescribeColumns(pg_result* result) {
  fields_.clear();
  const int n = result ? PQnfields(result) : 0;
  fields_.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    TUniField field;
    field.name = PQfname(result, i);
    field.oid = PQftype(result, i);
    const int modifier = PQfmod(result, i);
    field.type = FieldTypeFromPgType(field.oid, modifier);
    // The server's modifier for these types is the declared length plus 4: varchar(20) gives 24,
    // so size 20; no declared length gives -1 and leaves size 0.
    if ((field.oid == pgoid::Varchar || field.oid == pgoid::Bpchar) && modifier >= 4)
      field.size = modifier - 4;
    field.rule = PgTextRuleFor(field.oid);
    // Types that are not built in are looked up on the connection (once per session).
    field.columnType = Connection->ColumnTypeOf(field.oid, modifier);
    if (field.rule.kind == TPgTextKind::Plain &&
        field.columnType->Shape == TColumnType::TShape::Array && field.columnType->Element) {
      // Arrays of types without a built-in rule (enums, domains, user types).
      field.rule = PgArrayRuleFor(field.columnType->Element->Oid, field.columnType->Delimiter);
    }
    fields_.push_back(std::move(field));
  }
  // One reusable buffer per column for the converted text that Value returns.
  buffers_.assign(fields_.size(), std::string());
}

void TUniQuery::Next() {
  if (!active_ || eof_) return;
  // recNo_ advances even when this step reaches the end.
  ++recNo_;
  try {
    if (stream_) {
      eof_ = !stream_->ReadRow();
      if (!eof_) CheckStreamRow();
      return;
    }
    // A row still inside the current block needs no round trip.
    if (++blockRow_ < blockRows_) return;
    if (!cursorName_.empty() && !lastBlock_) {
      FetchBlock();
      // An empty fetched block falls through and ends the rows.
      if (blockRows_ > 0) return;
    }
  } catch (...) {
    // No row may be read from a result that broke off: the query stands past its end.
    eof_ = true;
    blockRows_ = 0;
    blockRow_ = 0;
    block_ = TPgResult();
    throw;
  }
  eof_ = true;
}

const TUniField& TUniQuery::Field(int index) const {
  if (index < 0 || index >= FieldCount())
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  return fields_[static_cast<std::size_t>(index)];
}

int TUniQuery::FindField(const std::string& name) const {
  // Exact matches are tried first, so of two names that differ only in case the exact one wins.
  for (int i = 0; i < FieldCount(); ++i)
    if (fields_[static_cast<std::size_t>(i)].name == name) return i;
  for (int i = 0; i < FieldCount(); ++i)
    if (SameText(fields_[static_cast<std::size_t>(i)].name, name)) return i;
  return -1;
}

void TUniQuery::CheckRow(int index) const {
  if (!active_) throw Exception("Query is not active");
  if (eof_) throw Exception("Query is end");
  // Field raises for an index out of range.
  Field(index);
}

bool TUniQuery::IsNull(int index) const {
  CheckRow(index);
  if (stream_) return stream_->IsNull(index);
  return PQgetisnull(block_.Handle(), blockRow_, index) != 0;
}

std::string_view TUniQuery::RawValue(int index) const {
  CheckRow(index);
  if (stream_) return stream_->Value(index);
  return std::string_view(PQgetvalue(block_.Handle(), blockRow_, index),
                          static_cast<std::size_t>(PQgetlength(block_.Handle(), blockRow_, index)));
}

std::string_view TUniQuery::SourceValue(int index) const {
  CheckRow(index);
  std::string_view raw;
  if (stream_) {
    if (stream_->IsNull(index)) return {};
    raw = stream_->Value(index);
  } else {
    pg_result* result = block_.Handle();
    if (PQgetisnull(result, blockRow_, index)) return {};
    raw = std::string_view(PQgetvalue(result, blockRow_, index),
                           static_cast<std::size_t>(PQgetlength(result, blockRow_, index)));
  }
  if (TrimFixedChar && fields_[static_cast<std::size_t>(index)].type == ftFixedChar)
    while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
  return raw;
}

std::string_view TUniQuery::Value(int index) {
  const std::string_view raw = SourceValue(index);
  const TUniField& field = fields_[static_cast<std::size_t>(index)];
  // Empty texts and trimmed fixed-width values skip conversion and stay views into the row itself.
  if (raw.empty() || (TrimFixedChar && field.type == ftFixedChar)) return raw;
  return PgValueText(field.rule, raw, buffers_[static_cast<std::size_t>(index)], scratch_);
}

std::string TUniQuery::PlainText(int index, std::string_view source) const {
  const TUniField& field = Field(index);
  if (source.empty() || (TrimFixedChar && field.type == ftFixedChar)) return std::string(source);
  std::string out, scratch;
  // Local buffers keep this const method away from the buffers that Value's views point into; the
  // text is copied out before they go.
  return std::string(PgValueText(field.rule, source, out, scratch));
}

std::int64_t TUniQuery::RecordCount() {
  // A stream cannot send a count while its rows flow, so it answers the one taken beforehand, even
  // when QueryRecCount is off.
  if (stream_) return streamCount_;
  if (!QueryRecCount) throw Exception("Record counting is off");
  return CountStatementRows();
}

std::int64_t TUniQuery::CountStatementRows() {
  if (!Connection || !Connection->Connected()) throw EDatabaseError("Connection is not opened");
  // The statement the query was opened on (for a script, the statement split off) comes before
  // SQL.
  const std::string statement = statement_.empty() ? SQL : statement_;
  TPgResult result = Connection->ExecuteGuarded(CountStatement(statement), Params);
  // An empty count result counts as 0 rows.
  if (result.RowCount() == 0) return 0;
  return StrToInt64(result.Value(0, 0));
}

void TUniQuery::CloseCursor() {
  // CLOSE is sent only while the connection can take a command: not during COPY, and only inside a
  // transaction that has not failed.
  if (!cursorName_.empty() && Connection && Connection->Connected() && !Connection->Copying()) {
    if (PQtransactionStatus(Connection->Handle()) == PQTRANS_INTRANS) {
      Connection->ExecuteIgnoringErrors("CLOSE " + cursorName_);
    }
  }
  cursorName_.clear();
  // The transaction is handed back even when CLOSE was not sent.
  if (holdsTransaction_ && Connection) Connection->ReleaseCursorTransaction();
  holdsTransaction_ = false;
}

void TUniQuery::Close() {
  // The stream goes first: COMMIT, ROLLBACK or CLOSE cannot be sent while COPY runs.
  stream_.reset();  // an unfinished stream is canceled
  EndSnapshot();
  streamCount_ = -1;
  CloseCursor();
  block_ = TPgResult();
  fields_.clear();
  buffers_.clear();
  statement_.clear();
  active_ = false;
  eof_ = true;
  recNo_ = 0;
  blockRow_ = 0;
  blockRows_ = 0;
  lastBlock_ = false;
}

}  // namespace vod

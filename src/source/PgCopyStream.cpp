#include "source/PgCopyStream.h"

#include <libpq-fe.h>

#include <memory>

#include "app/base/Log.h"
#include "app/base/TextUtils.h"
#include "source/UniConnection.h"

namespace vod {
namespace {

int OctalDigit(char c) {
  return c >= '0' && c <= '7' ? c - '0' : -1;
}

struct CopyBufferDeleter {
  void operator()(char* buffer) const { PQfreemem(buffer); }
};

}  // namespace

TPgCopyStream::TPgCopyStream(TUniConnection& connection) : connection_(connection) {}

TPgCopyStream::~TPgCopyStream() {
  try {
    Cancel();
  } catch (...) {  // nothing may escape while the stream is dropped
  }
}

void TPgCopyStream::Start(const std::string& query) {
  Cancel();
  // The closing parenthesis on a line of its own: a query that ends in a "--" comment would hide
  // it otherwise.
  const std::string sql = "COPY (" + query + "\n) TO STDOUT";
  GlobalLogger().Debug(sql);
  auto claim = std::make_unique<TCopyClaim>(connection_);
  TPgResult result = connection_.AwaitResult(PQsendQuery(claim->Handle(), sql.c_str()));
  if (PQresultStatus(result.Handle()) != PGRES_COPY_OUT) {
    claim.reset();
    connection_.RaiseResultError(result.Handle());
  }
  claim_ = std::move(claim);
  active_ = true;
  fields_.clear();
}

bool TPgCopyStream::ReadRow() {
  if (!active_) return false;
  pg_conn* conn = claim_->Handle();
  if (!conn) {
    active_ = false;
    fields_.clear();
    claim_.reset();
    throw EDatabaseError("Connection is not opened");
  }
  for (;;) {
    char* raw = nullptr;
    int length = PQgetCopyData(conn, &raw, 1);
    if (length == 0) {
      // No whole row has arrived yet: wait for the server, within the read time-out.
      bool alive = false;
      try {
        alive = connection_.AwaitInput();
      } catch (...) {
        // The server stayed silent and the connection was closed under the stream.
        active_ = false;
        fields_.clear();
        claim_.reset();
        throw;
      }
      if (alive) continue;
      length = -2;
    }
    if (length > 0) {
      std::unique_ptr<char, CopyBufferDeleter> buffer(raw);
      std::string_view line(raw, static_cast<std::size_t>(length));
      if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
      ParseLine(line);
      return true;
    }
    // -1: the rows are done and the outcome follows; -2: the connection failed.
    Finish(length == -1);
    return false;
  }
}

void TPgCopyStream::Finish(bool complete) {
  active_ = false;
  fields_.clear();
  pg_conn* conn = claim_->Handle();
  const std::string broken = complete || !conn ? std::string() : Trim(PQerrorMessage(conn));
  // The query's outcome: COMMAND_OK after a complete COPY, the server's error otherwise. Only a
  // COMMAND_OK tells that every row came: a stream that ends without it did not end well.
  TPgResult failure;
  bool ok = false;
  try {
    while (pg_result* next = conn ? connection_.NextResult() : nullptr) {
      TPgResult result(next);
      if (PQresultStatus(next) == PGRES_COMMAND_OK)
        ok = true;
      else if (failure.Empty())
        failure = std::move(result);
    }
  } catch (...) {
    claim_.reset();  // the server stayed silent: the connection is closed
    throw;
  }
  claim_.reset();
  if (!conn) throw EDatabaseError("Connection is not opened");
  if (!failure.Empty()) connection_.RaiseResultError(failure.Handle());
  if (!complete || !ok) {
    const std::string reason = !broken.empty() ? broken : Trim(PQerrorMessage(conn));
    throw EDatabaseError(reason.empty() ? "The rows of the query ended before their end" : reason);
  }
}

void TPgCopyStream::Cancel() {
  if (!active_) return;
  pg_conn* conn = claim_->Handle();
  active_ = false;
  fields_.clear();
  // The connection is free again once what was on its way is read away (or it was closed).
  const std::unique_ptr<TCopyClaim> claim = std::move(claim_);
  if (!conn) return;
  // Without the server's word that the cancel arrived, a late cancel could hit a later statement:
  // the connection is closed instead.
  if (!connection_.CancelStatement()) {
    GlobalLogger().Debug(
        "The database server did not take the cancel request: the connection is closed");
    connection_.Close();
    return;
  }
  // Whatever was already on its way is read and dropped; then the canceled query's error. A
  // server that stays silent meanwhile gets its connection closed.
  try {
    for (;;) {
      char* raw = nullptr;
      const int length = PQgetCopyData(conn, &raw, 1);
      if (length > 0) {
        PQfreemem(raw);
      } else if (length == 0) {
        if (!connection_.AwaitInput()) break;
      } else {
        break;
      }
    }
    while (pg_result* next = connection_.NextResult()) PQclear(next);
  } catch (const EDatabaseError&) {
    // closed by the time-out
  }
}

void TPgCopyStream::ParseLine(std::string_view line) {
  row_.clear();
  fields_.clear();
  std::size_t i = 0;
  for (;;) {
    Field field;
    field.offset = static_cast<std::uint32_t>(row_.size());
    const std::size_t start = i;
    while (i < line.size() && line[i] != '\t') {
      const char c = line[i++];
      if (c != '\\' || i >= line.size()) {
        row_.push_back(c);
        continue;
      }
      const char e = line[i++];
      switch (e) {
        case 'b':
          row_.push_back('\b');
          break;
        case 'f':
          row_.push_back('\f');
          break;
        case 'n':
          row_.push_back('\n');
          break;
        case 'r':
          row_.push_back('\r');
          break;
        case 't':
          row_.push_back('\t');
          break;
        case 'v':
          row_.push_back('\v');
          break;
        case 'x': {
          int value = 0, digits = 0;
          while (digits < 2 && i < line.size() && HexDigitValue(line[i]) >= 0)
            value = value * 16 + HexDigitValue(line[i++]), ++digits;
          if (digits == 0)
            row_.push_back('x');
          else
            row_.push_back(static_cast<char>(value));
          break;
        }
        default:
          if (OctalDigit(e) >= 0) {
            int value = OctalDigit(e), digits = 1;
            while (digits < 3 && i < line.size() && OctalDigit(line[i]) >= 0)
              value = value * 8 + OctalDigit(line[i++]), ++digits;
            row_.push_back(static_cast<char>(value));
          } else {
            row_.push_back(e);  // "\\" and any other escaped character stand for themselves
          }
      }
    }
    field.null = line.substr(start, i - start) == "\\N";
    field.length = field.null ? 0 : static_cast<std::uint32_t>(row_.size() - field.offset);
    if (field.null) row_.resize(field.offset);
    fields_.push_back(field);
    if (i >= line.size()) break;
    ++i;  // the tab
  }
}

}  // namespace vod

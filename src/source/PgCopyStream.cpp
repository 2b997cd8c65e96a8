#include "source/PgCopyStream.h"

#include <libpq-fe.h>

#include <memory>

#include "app/base/Log.h"
#include "source/UniConnection.h"

namespace vod {
namespace {

int OctalDigit(char c) {
  return c >= '0' && c <= '7' ? c - '0' : -1;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct CopyBufferDeleter {
  void operator()(char* buffer) const { PQfreemem(buffer); }
};

}  // namespace

TPgCopyStream::~TPgCopyStream() {
  try {
    Cancel();
  } catch (...) {  // nothing may escape while the stream is dropped
  }
}

void TPgCopyStream::Start(const std::string& query) {
  Cancel();
  const std::string sql = "COPY (" + query + ") TO STDOUT";
  GlobalLogger().Debug(sql);
  pg_conn* conn = connection_.Handle();
  if (!conn) throw EDatabaseError("Connection is not opened");
  TPgResult result(PQexec(conn, sql.c_str()));
  if (PQresultStatus(result.Handle()) != PGRES_COPY_OUT)
    connection_.RaiseResultError(result.Handle());
  active_ = true;
  fields_.clear();
}

bool TPgCopyStream::ReadRow() {
  if (!active_) return false;
  char* raw = nullptr;
  const int length = PQgetCopyData(connection_.Handle(), &raw, 0);
  if (length > 0) {
    std::unique_ptr<char, CopyBufferDeleter> buffer(raw);
    std::string_view line(raw, static_cast<std::size_t>(length));
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    ParseLine(line);
    return true;
  }
  Finish();
  return false;
}

void TPgCopyStream::Finish() {
  active_ = false;
  fields_.clear();
  pg_conn* conn = connection_.Handle();
  if (!conn) return;
  // The query's outcome: COMMAND_OK after a complete COPY, the server's error otherwise.
  TPgResult failure;
  while (pg_result* next = PQgetResult(conn)) {
    TPgResult result(next);
    if (PQresultStatus(next) != PGRES_COMMAND_OK && failure.Empty()) failure = std::move(result);
  }
  if (!failure.Empty()) connection_.RaiseResultError(failure.Handle());
}

void TPgCopyStream::Cancel() {
  if (!active_) return;
  pg_conn* conn = connection_.Handle();
  active_ = false;
  fields_.clear();
  if (!conn) return;
  if (PGcancel* cancel = PQgetCancel(conn)) {
    char error[256];
    PQcancel(cancel, error, sizeof error);
    PQfreeCancel(cancel);
  }
  // Whatever was already on its way is read and dropped; then the canceled query's error.
  char* raw = nullptr;
  while (PQgetCopyData(conn, &raw, 0) > 0) PQfreemem(raw);
  while (pg_result* next = PQgetResult(conn)) PQclear(next);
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
          while (digits < 2 && i < line.size() && HexDigit(line[i]) >= 0)
            value = value * 16 + HexDigit(line[i++]), ++digits;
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

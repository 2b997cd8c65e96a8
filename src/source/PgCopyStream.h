#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vod {

class TCopyClaim;
class TUniConnection;

// Reads the rows of a query through "COPY (query) TO STDOUT": one round trip, the rows arriving
// as the server produces them, one row held at a time. While a stream is active it holds the
// connection (TCopyClaim): any other statement on it raises until the stream ends.
class TPgCopyStream {
 public:
  explicit TPgCopyStream(TUniConnection& connection);
  // Cancels a stream that has not reached its end.
  ~TPgCopyStream();
  TPgCopyStream(const TPgCopyStream&) = delete;
  TPgCopyStream& operator=(const TPgCopyStream&) = delete;

  // Starts the COPY of the query (a SELECT, WITH, VALUES or TABLE statement without a trailing
  // semicolon; it may end in a comment). Raises EDatabaseError with the server's message.
  void Start(const std::string& query);
  // Reads the next row; false after the last one. Raises the server's error when the query fails
  // on the way, and EDatabaseError when the connection breaks, is closed under the stream, the
  // server stays silent longer than the connection's read time-out (the connection is closed
  // then), or the rows end without the server's word that they are complete.
  bool ReadRow();
  bool Active() const { return active_; }

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  bool IsNull(int index) const { return fields_[static_cast<std::size_t>(index)].null; }
  // The value's text as the server writes it; valid until the next ReadRow.
  std::string_view Value(int index) const {
    const Field& f = fields_[static_cast<std::size_t>(index)];
    return std::string_view(row_).substr(f.offset, f.length);
  }

  // Stops a stream before its end: cancels the query and reads away what is still in flight. A
  // server that does not take the cancel, or stays silent, within the connection's read
  // time-out gets its connection closed.
  void Cancel();

  // Splits one line of COPY's text format into fields, undoing its escapes. Exposed for tests.
  void ParseLine(std::string_view line);

 private:
  struct Field {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    bool null = false;
  };
  // Ends the stream after its last row (complete) or a broken connection; raises unless the
  // server confirmed the whole COPY.
  void Finish(bool complete);

  TUniConnection& connection_;
  std::unique_ptr<TCopyClaim> claim_;  // while active
  bool active_ = false;
  std::string row_;  // the unescaped values of the current row, back to back
  std::vector<Field> fields_;
};

}  // namespace vod

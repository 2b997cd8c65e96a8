#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/Object.h"
#include "source/PgCopyStream.h"
#include "source/PgValueText.h"
#include "source/UniConnection.h"
#include "source/types/FieldType.h"

namespace vod {

// One result column of a query.
struct TUniField {
  std::string name;
  TFieldType type = ftUnknown;
  int size = 0;  // declared length of character columns; 0 otherwise
  unsigned oid = 0;
  TPgTextRule rule;
  // The type as a writer learns it (arrays with their elements, composites with attributes).
  TColumnTypeRef columnType;
};

// A statement on the source connection whose rows are read forward.
//
// A row-returning SELECT, WITH, VALUES or TABLE statement is read through COPY when Streamed is
// set (see there), otherwise as a server-side cursor from which FetchRows rows are fetched per
// round trip; either way a result of any size is streamed and little of it is held in memory.
// Statements that can run neither way (for example an INSERT with RETURNING, SHOW or EXPLAIN)
// are run whole.
class TUniQuery : public TObject {
 public:
  explicit TUniQuery(TUniConnection* connection = nullptr);
  ~TUniQuery() override;
  TUniQuery(const TUniQuery&) = delete;
  TUniQuery& operator=(const TUniQuery&) = delete;

  TUniConnection* Connection = nullptr;  // not owned
  std::string SQL;
  TSqlParams Params;
  // Forward-only (NO SCROLL cursor) or scrollable.
  bool UniDirectional = true;
  // When set, RecordCount reports the number of rows of the statement.
  bool QueryRecCount = false;
  // Fixed-width character values keep their padding (the server sends it; nothing trims it).
  bool TrimFixedChar = false;
  // "FetchAll" = "True" fetches the whole result in one block.
  std::map<std::string, std::string> SpecificOptions;
  // Reads a row-returning statement without parameters through COPY in one round trip instead
  // of a cursor fetched block by block (the fastest way to read a whole result). Nothing else
  // may be sent on the connection until the query is closed; the row count, when wanted, is
  // taken before the rows start. On an idle connection the count and the rows are taken in one
  // REPEATABLE READ transaction, so that they see the same rows; it ends when the query closes.
  bool Streamed = false;

  // Rows per fetch, limited to 1..65535.
  void SetFetchRows(int rows);
  int FetchRows() const { return fetchRows_; }

  // Runs SQL (one statement) and stands on the first row. Raises EDatabaseError.
  void Open();
  // Releases the rows and ends the cursor.
  void Close();
  bool Active() const { return active_; }
  // Past the last row (also right after opening an empty result, and after a failed Next).
  bool Eof() const { return eof_; }
  // Moves to the next row. When the rows cannot be read on (the statement failed on the way, the
  // connection broke) it raises the error, and the query has no current row any more.
  void Next();
  // Number of the current row from 1; 0 when not active.
  std::int64_t RecNo() const { return active_ ? recNo_ : 0; }

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  const TUniField& Field(int index) const;
  const std::string& FieldName(int index) const { return Field(index).name; }
  TFieldType FieldType(int index) const { return Field(index).type; }
  // Position of the column named name (exact, then without case), or -1.
  int FindField(const std::string& name) const;

  bool IsNull(int index) const;
  // The server's text of the value in the current row (empty for NULL).
  std::string_view RawValue(int index) const;
  // The server's text of the value, as it goes to a destination: empty for NULL, fixed-width
  // character values trimmed when TrimFixedChar is set. Valid until the next Next or Close.
  std::string_view SourceValue(int index) const;
  // The value text: NULL empty, booleans true/false, bytes as upper-case hexadecimal,
  // timestamps as yyyy-mm-ddThh:mi:ss[.f], timestamps with time zone in UTC with a trailing Z,
  // money as a plain number, arrays as JSON arrays, everything else as the server writes it.
  // The view stays valid until the next call of Value, Next or Close.
  std::string_view Value(int index);
  // The Value text of column index for a SourceValue text of that column.
  std::string PlainText(int index, std::string_view source) const;
  // The row count of the statement (CountStatement). Raises when record counting is off or the
  // statement cannot be counted. A streamed query answers the count it took before its rows
  // started (-1 when that failed).
  std::int64_t RecordCount();

  // For the script runner: open on statement (which it has already split off). Returns false
  // when the statement turned out not to return rows (it has run then). A statement that other
  // statements follow is never streamed (they must run while its rows are read).
  bool OpenStatement(const std::string& statement, bool last = true);
  // For the script runner: hold the whole result of statement, which has already run.
  void OpenWhole(TPgResult result, const std::string& statement);
  // Learns the columns of statement from the server's description of it, without running it:
  // the query is then open on no rows. Raises EDatabaseError when the server cannot prepare the
  // statement.
  void OpenDescribed(const std::string& statement);

 private:
  bool TryOpenCursor(const std::string& statement);
  bool TryOpenStream(const std::string& statement);
  // Prepares body as the unnamed statement and returns its description.
  TPgResult DescribeStatement(const std::string& body);
  // Runs CountStatement(statement); raises EDatabaseError.
  std::int64_t CountStatementRows();
  // Ends the REPEATABLE READ transaction that a stream began, if any.
  void EndSnapshot();
  // The stream's current row must have a value for every column.
  void CheckStreamRow() const;
  void FetchBlock();
  void DescribeColumns(pg_result* result);
  void CheckRow(int index) const;
  void CloseCursor();

  int fetchRows_ = 50;
  bool active_ = false;
  bool eof_ = true;
  std::int64_t recNo_ = 0;
  std::string statement_;   // the statement whose rows this query holds
  std::string cursorName_;  // empty when the result was run whole
  bool lastBlock_ = false;
  bool holdsTransaction_ = false;
  TPgResult block_;
  int blockRow_ = 0;
  int blockRows_ = 0;
  std::vector<TUniField> fields_;
  std::unique_ptr<TPgCopyStream> stream_;  // set while the rows come through COPY
  std::int64_t streamCount_ = -1;          // the row count taken before the stream started
  bool ownsSnapshot_ = false;              // the stream began the transaction it reads in
  std::vector<std::string> buffers_;
  std::string scratch_;
};

// Whether statement starts (after blanks, comments and opening parentheses) with SELECT, WITH,
// VALUES or TABLE, the statements a cursor can be declared for.
bool IsCursorStatement(std::string_view statement);

// The statement without trailing blanks and semicolons, to be put inside another statement.
std::string StatementBody(const std::string& statement);
// statement inside prefix and suffix, each on its own line: a statement that ends in a "--"
// comment keeps the rest of the wrapping statement out of the comment.
std::string WrapStatement(const std::string& prefix, const std::string& statement,
                          const std::string& suffix);
// "select count(1) from (" + statement + ") a", wrapped so that comments cannot break it.
std::string CountStatement(const std::string& statement);

}  // namespace vod

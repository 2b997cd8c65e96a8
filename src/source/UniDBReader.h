#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/base/TextUtils.h"
#include "engine/contract/DataReader.h"

namespace vod {

class TUniConnection;
class TUniQuery;
class TUniScript;
class TDBHelper;

// Base of the database readers: what the source options point the reader at.
class TDBReader : public TDataReader {
 public:
  std::string LobOptions;  // large-object options; nothing sets them
  std::string SourceKind;  // "Table" or "Query"
  std::string SQL;
  std::string Schema;
  std::string TableName;
  // The session file the source belongs to; it names the rejected-row file of a query. Empty for
  // a session that was not saved.
  std::string SessionFile;
  TStringList FieldNames;

  std::int64_t RecordCount() const override { return recordCount_; }
  int FieldCount() const override { return static_cast<int>(FieldNames.size()); }
  std::string SourceDescription() const override;
  // The documents folder + "/Vodrelle/" (created) + a name that tells the sources apart, then
  // "_bad.csv": a table of the default schema "public" by its name ("orders_bad.csv"), a table of
  // another schema by schema and name ("s2.orders_bad.csv"), both lower-cased; a query by the
  // name of its session file ("daily.ulq_bad.csv"), or "query" when the session was not saved.
  // Characters that would lead out of the folder become "_".
  std::string BadFileName() const override;
  // "Table " + schema + "." + table, or "Query " + the session file (the statement when the
  // session was not saved).
  std::string BadFileOwner() const override;

  virtual void SetFetchRows(int rows) = 0;
  virtual int GetFetchRows() const = 0;

 protected:
  std::int64_t recordCount_ = 0;
};

// Reads the rows of one statement (or script) on the source connection. Open counts the rows
// first ("select count(1) from (...) a") and then streams them through COPY in one round trip,
// one row held at a time (TUniQuery::Streamed); statements COPY cannot take, and statements
// followed by others in a script, run as a server-side cursor fetched GetFetchRows rows per round
// trip, or whole. Value texts are views into the query's current row that stay valid until the
// next Value, Next or Close.
class TUniDBReader : public TDBReader {
 public:
  TUniDBReader();
  ~TUniDBReader() override;
  TUniDBReader(const TUniDBReader&) = delete;
  TUniDBReader& operator=(const TUniDBReader&) = delete;

  // Runs SQL through the script runner, loads the field names, counts the rows and stands on
  // the first row. Statement errors are logged and raised.
  void Open() override;
  void Close() override;
  // A preview of the first 10 rows.
  void OpenFirst() override { OpenFirst(10); }
  // Queries run whole; a table statement is limited to n rows. Errors other than a repeated
  // "Invalid expression" leave the reader closed without raising.
  void OpenFirst(int n);
  // The columns of SQL as the server describes the statement, which does not run: the reader is
  // then open on no rows (RecordCount 0). Errors as with OpenFirst: a query's are raised, a
  // table's leave the reader closed.
  void OpenColumns() override;
  void GotoIndex(std::int64_t index) override;
  bool HasNext() override;
  void Next() override;
  std::string FieldName(int index) const override;
  std::string_view Value(int index) override;
  // The server's own text of the value (see TUniQuery::SourceValue): what a writer that knows
  // the column types (ColumnType) reads.
  std::string_view FilteredValue(int index) override;
  bool IsNull(int index) const override;
  const TColumnType* ColumnType(int index) const override;
  std::string PlainValue(int index, std::string_view filtered) const override;

  virtual void CountRecords();
  virtual void SetConnection(TUniConnection* connection);
  void SetFetchRows(int rows) override;
  int GetFetchRows() const override { return fetchRows_; }

  TUniQuery* Query() { return query_.get(); }

 private:
  std::unique_ptr<TUniQuery> NewQuery(bool recordCounting) const;
  void FillFieldNames();

  TUniConnection* connection_ = nullptr;
  int fetchRows_ = 50;
  std::unique_ptr<TUniQuery> query_;
  std::unique_ptr<TUniScript> script_;
  std::unique_ptr<TDBHelper> dbHelper_;
};

// "From Query: " text of a statement: longer than 256 characters, its first 40 characters +
// "   ......   " + its last 20.
std::string ShortStatementText(const std::string& statement);

}  // namespace vod

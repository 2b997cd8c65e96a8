/*
 * Reads rows from a PostgreSQL source for the program's runs and previews, and names the file that
 * collects bad rows. TUniDBReader runs its SQL through a TUniScript whose data set is its own
 * streamed TUniQuery, then takes the field names and counts the records through its TDBHelper or a
 * count statement. Each Open builds a fresh query, and the reader walks forward through the rows
 * with Next while it tracks the record index. Values come out as raw, filtered or plain text, with
 * optional fixed-width date and time forms.
 */
#include "source/UniDBReader.h"

#include "app/base/AppSettings.h"
#include "app/base/Folders.h"
#include "app/base/Log.h"
#include "app/base/RttiUtil.h"
#include "source/DBHelper.h"
#include "source/DBLogon.h"
#include "source/UniConnection.h"
#include "source/UniQuery.h"
#include "source/UniScript.h"
#include "source/types/FieldType.h"

namespace vod {

std::string ShortStatementText(const std::string& statement) {
  return ShortenText(statement, 256, 40, 20);
}

std::string TDBReader::SourceDescription() const {
  if (SourceKind == "Table")
    return Schema.empty() ? "From Table: " + TableName : "From Table: " + Schema + "." + TableName;
  return "From Query: " + ShortStatementText(SQL);
}

namespace {

// A piece of a file name that stays one file name in the folder: path separators and control
// characters become "_".
std::string FileNamePiece(const std::string& text) {
  // Example: "a/b\c" becomes "a_b_c"; dots and spaces are kept.
  std::string piece = text;
  for (char& c : piece) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) c = '_';
  }
  return piece;
}

}  // namespace

std::string TDBReader::BadFileName() const {
  const std::string folder = IncludeTrailingPathDelimiter(DocumentsFolder()) + "Vodrelle";
  // The folder is created on every call, so the returned path always has a parent.
  ForceDirectories(folder);
  std::string name;
  if (SourceKind == "Table") {
    const std::string schema = LowerCase(Trim(Schema));
    name = LowerCase(TableName);
    // Example: schema " Sales " with table "Orders" gives "sales.orders_bad.csv"; schema "public"
    // gives "orders_bad.csv".
    if (!schema.empty() && schema != "public") name = schema + "." + name;
  } else {
    name = SessionFile.empty() ? std::string("query") : ExtractFileName(SessionFile);
  }
  return folder + "/" + FileNamePiece(name) + "_bad.csv";
}

std::string TDBReader::BadFileOwner() const {
  if (SourceKind == "Table") return "Table " + Schema + "." + TableName;
  // Unlike the file name, the owner text keeps the original case and the full path.
  return "Query " + (SessionFile.empty() ? SQL : ExpandFileName(SessionFile));
}

TUniDBReader::TUniDBReader()
    : query_(NewQuery(true)),
      script_(std::make_unique<TUniScript>()),
      dbHelper_(std::make_unique<TDBHelper>()) {
  // The script returns its rows through the reader's query, so the query must exist first.
  script_->DataSet = query_.get();
  script_->OnError = [](const std::string& message, const std::string& statement) {
    GlobalLogger().Debug("Script Error: " + message + "\r\n" + statement);
    TLog::GetLogger("cmdline").Error("Run sql error: " + message + "\r\n" + statement);
  };
}

TUniDBReader::~TUniDBReader() = default;

std::unique_ptr<TUniQuery> TUniDBReader::NewQuery(bool recordCounting) const {
  auto query = std::make_unique<TUniQuery>(connection_);
  query->TrimFixedChar = false;
  query->UniDirectional = true;
  query->SetFetchRows(fetchRows_);
  query->QueryRecCount = recordCounting;
  query->SpecificOptions["FetchAll"] = "False";
  // A reader goes through its rows once, start to end: they come through COPY in one round trip.
  query->Streamed = true;
  return query;
}

void TUniDBReader::SetConnection(TUniConnection* connection) {
  connection_ = connection;
  query_->Connection = connection;
  query_->SpecificOptions["FetchAll"] = "False";
  query_->QueryRecCount = true;
  script_->Connection = connection;
  if (connection)
    dbHelper_ = TRttiUtil::CreateAs<TDBHelper>(KindClassName(connection->ProviderName, "DBHelper"));
}

void TUniDBReader::SetFetchRows(int rows) {
  // Out-of-range counts fall back to 50, e.g. 0 or 70000 give 50.
  fetchRows_ = rows < 1 || rows > 65535 ? 50 : rows;
  query_->SetFetchRows(fetchRows_);
}

void TUniDBReader::FillFieldNames() {
  // Kept once filled; Close clears the names, so the next open fills them again.
  if (!FieldNames.empty()) return;
  for (int i = 0; i < query_->FieldCount(); ++i) FieldNames.push_back(query_->FieldName(i));
}

void TUniDBReader::Open() {
  GlobalLogger().Debug("TUniDBReader.Open");
  GlobalLogger().Debug(SQL);
  query_->Close();
  // A fresh query for every run. It streams its rows through COPY; when it has to fall back to a
  // cursor, it fetches the configured number of rows per round trip.
  query_ = NewQuery(query_->QueryRecCount);
  script_->DataSet = query_.get();
  const std::string lower = LowerCase(SQL);
  // A statement that mentions "declare " gets a query that can move both ways.
  query_->UniDirectional = lower.find("declare ") == std::string::npos;
  query_->QueryRecCount =
      lower.find(" pivot") == std::string::npos && lower.find(" unpivot") == std::string::npos;
  script_->Connection = connection_;
  script_->SQL = SQL;
  script_->Execute();
  FillFieldNames();
  CountRecords();
  // The reader starts on record 1 once the script has produced the rows.
  SetRecordIndex(1);
}

void TUniDBReader::Close() {
  FieldNames.clear();
  query_->Close();
  recordCount_ = 0;
}

void TUniDBReader::OpenFirst(int n) {
  // A query is opened whole; n limits only tables.
  if (SourceKind == "Query") {
    Open();
    return;
  }
  // SQL itself is replaced by the limited statement, so the limit stays for later opens.
  SQL = dbHelper_->GetLimitSQL(SQL, n);
  GlobalLogger().Debug("TUniDBReader.OpenFirst");
  GlobalLogger().Debug(SQL);
  query_->Close();
  query_->Connection = connection_;
  query_->UniDirectional = true;
  query_->SQL = SQL;
  try {
    try {
      query_->Open();
    } catch (const std::exception& error) {
      // Only "Invalid expression" gets one retry; if the retry fails the same way, the outer
      // handler rethrows it.
      if (Trim(error.what()) != "Invalid expression") throw;
      query_->Open();
    }
  } catch (const std::exception& error) {
    if (Trim(error.what()) == "Invalid expression") throw;
    // Any other failure leaves the reader closed without raising.
    GlobalLogger().Debug(std::string("TUniDBReader.OpenFirst: ") + error.what());
    query_->Close();
    return;
  }
  FillFieldNames();
  CountRecords();
}

void TUniDBReader::CountRecords() {
  if (dbHelper_->CanCountRecords(connection_, SQL)) {
    try {
      // A failed RecordCount falls through to the count statement.
      recordCount_ = query_->RecordCount();
      return;
    } catch (const std::exception&) {
      // counted below with the count statement
    }
  }
  const std::string statement = CountStatement(SQL);
  try {
    TUniQuery count(connection_);
    count.QueryRecCount = false;
    count.SQL = statement;
    count.Open();
    // No row counts as 0; a failed count becomes -1.
    recordCount_ = count.Eof() ? 0 : StrToInt64(count.Value(0));
  } catch (const std::exception& error) {
    GlobalLogger().Debug("count query error: " + statement + "\r\n" + error.what());
    recordCount_ = -1;
  }
}

void TUniDBReader::GotoIndex(std::int64_t index) {
  GlobalLogger().Debug("TUniDBReader.GotoIndex, param index: " + std::to_string(index) +
                       ", self index: " + std::to_string(RecordIndex()) +
                       ", RecNo: " + std::to_string(query_ ? query_->RecNo() : 0));
  // Moving to record 1 from elsewhere is only checked, never rewound, because the loop below only
  // goes forward.
  if (index == 1 && RecordIndex() != 1) {
    if (!query_) throw Exception("Query is nil");
    if (!query_->Active()) throw Exception("Query is not active");
    if (query_->Eof()) throw Exception("Query is end");
  }
  while (RecordIndex() < index) Next();
}

bool TUniDBReader::HasNext() {
  return query_->Active() && !query_->Eof();
}

void TUniDBReader::Next() {
  // The index moves before the query, so it changes even if the query raises.
  SetRecordIndex(RecordIndex() + 1);
  query_->Next();
}

std::string TUniDBReader::FieldName(int index) const {
  // An open query's names come first; the stored names serve after it has closed.
  if (query_->Active() && index >= 0 && index < query_->FieldCount())
    return query_->FieldName(index);
  if (index < 0 || index >= FieldCount())
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  return FieldNames[static_cast<std::size_t>(index)];
}

namespace {

// The fixed forms of the date and time types (the UseStandardDateTimeText switch), from the
// server's ISO text.
std::string_view StandardDateTimeText(TFieldType type, std::string_view raw) {
  switch (type) {
    case ftDate:
      // Fixed widths of the ISO text: 10 characters for a date, 8 for a time, 19 for a timestamp,
      // dropping fractions and zone; shorter text stays whole.
      return raw.substr(0, 10);
    case ftTime:
      return raw.substr(0, 8);
    case ftDateTime:
      return raw.substr(0, 19);
    default:
      return raw;
  }
}

}  // namespace

std::string_view TUniDBReader::Value(int index) {
  // NULLs skip the trimming and keep the query's own text.
  if (AppGlobals().UseStandardDateTimeText && IsDateTimeType(query_->FieldType(index)) &&
      !query_->IsNull(index))
    return StandardDateTimeText(query_->FieldType(index), query_->RawValue(index));
  return query_->Value(index);
}

std::string_view TUniDBReader::FilteredValue(int index) {
  return query_->SourceValue(index);
}

bool TUniDBReader::IsNull(int index) const {
  return query_->IsNull(index);
}

const TColumnType* TUniDBReader::ColumnType(int index) const {
  // Out-of-range indexes give null instead of raising.
  if (index < 0 || index >= query_->FieldCount()) return nullptr;
  return query_->Field(index).columnType.get();
}

std::string TUniDBReader::PlainValue(int index, std::string_view filtered) const {
  if (AppGlobals().UseStandardDateTimeText && IsDateTimeType(query_->FieldType(index)) &&
      !filtered.empty())
    return std::string(StandardDateTimeText(query_->FieldType(index), filtered));
  return query_->PlainText(index, filtered);
}

void TUniDBReader::OpenColumns() {
  GlobalLogger().Debug("TUniDBReader.OpenColumns");
  GlobalLogger().Debug(SQL);
  query_->Close();
  query_->Connection = connection_;
  recordCount_ = 0;
  if (SourceKind == "Query") {
    // A query's errors reach the caller, as when it is opened.
    script_->Connection = connection_;
    script_->DataSet = query_.get();
    script_->SQL = SQL;
    // Describe reports the columns and lets the script's errors propagate.
    script_->Describe();
  } else {
    // As for a preview, a table that cannot be described leaves the reader closed: the run
    // reports the error when it opens the table.
    try {
      // Failures are logged and leave the reader closed with no field names.
      query_->OpenDescribed(SQL);
    } catch (const std::exception& error) {
      GlobalLogger().Debug(std::string("TUniDBReader.OpenColumns: ") + error.what());
      query_->Close();
      return;
    }
  }
  FillFieldNames();
}

}  // namespace vod

/*
 * Makes the result of one SQL query the source of a conversion. The SQL text lives in an owned
 * TSourceQueryOptions, which is saved, loaded and compared after the base source options. The
 * table structure and the reader come from the source object factories. OpenReader then sets up
 * the database reader to run a query instead of reading a table, and ApplySelectionToStruct
 * fetches the query's columns and narrows them to the chosen ones.
 */
#include "source/QuerySourceOptions.h"

#include "app/base/Exception.h"
#include "app/base/Utf8.h"
#include "source/DBObjectFactory.h"
#include "source/DBTableStruct.h"
#include "source/SourceQueryOptions.h"
#include "source/UniDBReader.h"
#include "source/types/TableStruct.h"

namespace vod {

std::string QueryStatement(const std::string& sql) {
  std::string statement = Trim(sql);
  // Only one ";" is removed. For example, "  select 1;; " trims to "select 1;;" and gives "select
  // 1;".
  if (!statement.empty() && statement.back() == ';') statement.pop_back();
  return statement;
}

TQuerySourceOptions::TQuerySourceOptions()
    : queryOptions_(std::make_unique<TSourceQueryOptions>()) {
  ItemName = "Data";
  ItemCaption = "Data";
}

TQuerySourceOptions::~TQuerySourceOptions() = default;

std::string TQuerySourceOptions::Sql() const {
  return queryOptions_->Sql;
}

void TQuerySourceOptions::SetSql(const std::string& sql) {
  queryOptions_->Sql = sql;
}

void TQuerySourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::SaveToFile(fileName, section);
  queryOptions_->SaveToFile(fileName, section);
}

void TQuerySourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::LoadFromFile(fileName, section);
  queryOptions_->LoadFromFile(fileName, section);
}

bool TQuerySourceOptions::SameAs(const TDataConvertModel& other) const {
  // Returns false for any other options type before the base comparison runs.
  const auto* o = dynamic_cast<const TQuerySourceOptions*>(&other);
  return o && TSourceOptions::SameAs(other) && queryOptions_->SameAs(*o->queryOptions_);
}

std::string TQuerySourceOptions::GetLogText() const {
  // TableStruct() is non-const, so the const object is cast. An error while listing field types is
  // appended to the text instead of being thrown.
  TTableStruct& st = const_cast<TQuerySourceOptions&>(*this).TableStruct();
  std::string text = TSourceOptions::GetLogText() + "\r\nSource Field Type:\r\n";
  try {
    text += JoinText(st.GetFieldTypeNames(), "\r\n");
  } catch (const std::exception& error) {
    text += error.what();
  }
  return text;
}

std::unique_ptr<TTableStruct> TQuerySourceOptions::CreateTableStruct() {
  auto st = std::make_unique<TDBTableStruct>();
  st->SetFactory(&RequireSourceObjectFactory());
  return st;
}

std::unique_ptr<TDataReader> TQuerySourceOptions::CreateReader() {
  return RequireSourceConvertObjectFactory().CreateReader();
}

void TQuerySourceOptions::OpenReader() {
  // The reader from the factory must be a TUniDBReader. Schema and table name are cleared so that
  // the reader runs the SQL statement.
  auto* reader = dynamic_cast<TUniDBReader*>(&Reader());
  if (!reader) throw Exception("TQuerySourceOptions: the reader is not a database reader");
  reader->SourceKind = "Query";
  reader->Schema.clear();
  reader->TableName.clear();
  reader->SessionFile = SessionFileName;
  reader->SQL = QueryStatement(Sql());
}

void TQuerySourceOptions::ApplySelectionToStruct() {
  TTableStruct& st = TableStruct();
  st.FetchFieldNamesAndTypes(Sql());
  // The columns in use are the chosen ones, in the order the reader delivers them: a writer
  // without field names of its own takes these names.
  TStringList chosen = SelectedColumnNames;
  // Explicit column names take precedence, and the indexes are used only when there are no names.
  // With neither, the full column list from the query stays in use.
  if (chosen.empty() && !SelectedColumnIndexes.empty()) chosen = GetSelectedColumnNames();
  if (!chosen.empty()) st.SetFields(chosen);
}

std::string TQuerySourceOptions::GetSourceText() const {
  const std::string sql = Sql();
  // Length counts UTF-8 characters, not bytes. For example, an 84-character query is returned
  // whole, while an 85-character one becomes its first 80 characters plus " ...".
  if (utf8::Length(sql) < 85) return sql;
  return utf8::Substr(sql, 0, 80) + " ...";
}

void TQuerySourceOptions::SetItemName(const std::string& name) {
  ItemName = name;
  ItemCaption = name;
}

}  // namespace vod

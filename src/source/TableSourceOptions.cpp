/*
 * Makes one table the source of a conversion. It owns a schema model and a table model, keeps the
 * table model's Schema and ShowViews copies in step, and owns a dialect helper created by name for
 * the factory's kind. OpenReader finds the table's key, then points the database reader at a
 * select of the chosen columns, ordered by key and starting after ResumeAfter. KeyOfRow uses the
 * same clause, so its row numbers match the reader's order.
 */
#include "source/TableSourceOptions.h"

#include "app/base/Exception.h"
#include "app/base/IniFile.h"
#include "app/base/Log.h"
#include "app/base/RttiUtil.h"
#include "source/DBDictionary.h"
#include "source/DBHelper.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "source/DBTableStruct.h"
#include "source/SourceSchemaOptions.h"
#include "source/SourceTableOptions.h"
#include "source/UniConnection.h"
#include "source/UniDBReader.h"

namespace vod {

// Example: the text "a", b ,"c d" gives {a, b, c d}. Quotes inside a name are left as they are.
TStringList SplitLegacyFieldList(const std::string& text) {
  TStringList names;
  for (const std::string& piece : SplitText(Trim(text), ",")) {
    std::string name = Trim(piece);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
      name = name.substr(1, name.size() - 2);
    names.push_back(name);
  }
  return names;
}

TTableSourceOptions::TTableSourceOptions()
    : schemaOptions_(std::make_unique<TSourceSchemaOptions>()),
      tableOptions_(std::make_unique<TSourceTableOptions>()) {
  // The table model's copies start equal to the values the schema model found.
  tableOptions_->Schema = schemaOptions_->Schema;
  tableOptions_->ShowViews = schemaOptions_->ShowViews;
  TDBObjectFactory* factory = SourceObjectFactory();
  // Without a factory the kind defaults to "Postgres".
  const std::string kind = factory ? factory->GetKindName() : "Postgres";
  dbHelper_ = TRttiUtil::CreateAs<TDBHelper>(KindClassName(kind, "DBHelper"));
}

TTableSourceOptions::~TTableSourceOptions() = default;

TDBHelper& TTableSourceOptions::Helper() const {
  return *dbHelper_;
}

std::string TTableSourceOptions::Schema() const {
  return schemaOptions_->Schema;
}

std::string TTableSourceOptions::Table() const {
  return tableOptions_->Table;
}

void TTableSourceOptions::SetSchema(const std::string& schema) {
  schemaOptions_->Schema = schema;
  // Both models are updated so that the table model's copy stays in step.
  tableOptions_->Schema = schema;
}

void TTableSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  // Writes the generic keys, then the schema model's keys, then the table model's keys, all into
  // the same section.
  TSourceOptions::SaveToFile(fileName, section);
  schemaOptions_->SaveToFile(fileName, section);
  tableOptions_->SaveToFile(fileName, section);
}

void TTableSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::LoadFromFile(fileName, section);
  schemaOptions_->LoadFromFile(fileName, section);
  tableOptions_->LoadFromFile(fileName, section);
  // The own list is reset on every load, so a list from an earlier load does not carry over.
  UseOwnFieldList = false;
  ownFieldList_.clear();
  // The legacy keys are read only in a section named "Unload" and only when the generic load gave
  // no column names. "SelectedFields" wins, and UseOwnFieldList is set only when the names came
  // from "UnloadFields".
  if (SameText(section, "Unload") && SelectedColumnNames.empty()) {
    auto ini = OpenIniFile(fileName);
    std::string fields = ini->ReadString(section, "SelectedFields", "");
    if (fields.empty()) {
      fields = ini->ReadString(section, "UnloadFields", "");
      UseOwnFieldList = !fields.empty();
    }
    if (!fields.empty()) {
      SelectedColumnNames = SplitLegacyFieldList(fields);
      // This copy is preferred over SelectedColumnNames by GetSelectedColumnNames and
      // ApplySelectionToStruct.
      if (UseOwnFieldList) ownFieldList_ = SelectedColumnNames;
    }
  }
}

bool TTableSourceOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TTableSourceOptions*>(&other);
  // Neither the own field list nor UseOwnFieldList takes part in the comparison.
  return o && TSourceOptions::SameAs(other) && schemaOptions_->SameAs(*o->schemaOptions_) &&
         tableOptions_->SameAs(*o->tableOptions_);
}

void TTableSourceOptions::AfterLoad() {
  // The table list is refreshed first so it matches the loaded schema before the copies are taken
  // and the base step runs.
  schemaOptions_->AfterLoad();
  tableOptions_->Schema = schemaOptions_->Schema;
  tableOptions_->ShowViews = schemaOptions_->ShowViews;
  TSourceOptions::AfterLoad();
}

std::string TTableSourceOptions::GetLogText() const {
  // The structure belongs to the model; reading it for the log changes nothing.
  TTableStruct& st = const_cast<TTableSourceOptions&>(*this).TableStruct();
  std::string text = TSourceOptions::GetLogText() + "\r\nSource Field Type:\r\n";
  try {
    // A failure to name the field types goes into the log text instead of propagating.
    text += JoinText(st.GetFieldTypeNames(), "\r\n");
  } catch (const std::exception& error) {
    text += error.what();
  }
  text += "\r\nSource Field DB Type:\r\n";
  text += JoinText(st.FieldDBTypes, "\r\n");
  return text;
}

std::unique_ptr<TTableStruct> TTableSourceOptions::CreateTableStruct() {
  auto st = std::make_unique<TDBTableStruct>();
  st->SetFactory(&RequireSourceObjectFactory());
  return st;
}

TDataReader& TTableSourceOptions::DataReader() {
  return Reader();
}

std::unique_ptr<TDataReader> TTableSourceOptions::CreateReader() {
  return RequireSourceConvertObjectFactory().CreateReader();
}

TUniDBReader& TTableSourceOptions::DBReader() {
  auto* reader = dynamic_cast<TUniDBReader*>(&Reader());
  // PointReader sets database-specific fields, so any other kind of reader is refused.
  if (!reader) throw Exception("TTableSourceOptions: the reader is not a database reader");
  return *reader;
}

void TTableSourceOptions::PointReader(const std::string& statement) {
  TUniDBReader& reader = DBReader();
  reader.SourceKind = "Table";
  reader.Schema = Trim(Schema());
  reader.TableName = Trim(Table());
  reader.SQL = statement;
}

namespace {

// A literal of any text whatever the server's standard_conforming_strings: E'...' with
// backslashes and quotes doubled. The server casts it to the column's type.
std::string EscapedLiteral(const std::string& text) {
  // Example: it's becomes E'it''s', and a\b becomes E'a\\b'.
  return "E'" + ReplaceAll(ReplaceAll(text, "\\", "\\\\"), "'", "''") + "'";
}

}  // namespace

TStringList TTableSourceOptions::FindKeyColumns() const {
  std::unique_ptr<TTableInfo> info;
  try {
    // Any catalogue error is logged and means no key. The reader then reads unordered, and a
    // resume then fails in KeyedRowsClause.
    info = RequireSourceObjectFactory().GetDictionary().GetTableInfo(Trim(Schema()), Trim(Table()));
  } catch (const std::exception& e) {
    GlobalLogger().Debug(std::string("TTableSourceOptions.FindKeyColumns: ") + e.what());
    return {};
  }
  TStringList key;
  for (const std::string& line : info->PrimaryKeys) key.push_back(NameListName(line));
  // A primary key that lists any column always wins over unique indexes.
  if (!key.empty()) return key;
  for (const std::string& line : info->IndexTypes) {
    const std::string index = NameListName(line);
    // Only indexes typed "UNIQUE" count, and the first one whose columns are all NOT NULL
    // (recorded as "-1") is chosen. A NULL in a key would make the row comparison of a resume not
    // true, so that row would be skipped.
    if (NameListValue(info->IndexTypes, index) != "UNIQUE") continue;
    const TStringList columns = SplitText(NameListValue(info->IndexColumns, index), ",");
    // An index with no columns is never chosen.
    bool notNull = !columns.empty();
    for (const std::string& column : columns)
      notNull = notNull && NameListValue(info->NotNulls, column) == "-1";
    if (notNull) return columns;
  }
  return {};
}

std::string TTableSourceOptions::KeyedRowsClause() const {
  std::string clause = " from " + Helper().GetQualifiedName(Schema(), Table());
  if (KeyColumns.empty()) {
    // Without a key there is no order to resume from, so a set ResumeAfter is an error.
    if (!ResumeAfter.empty())
      throw Exception("The table " + Trim(Table()) +
                      " has no key any more: the run cannot be resumed");
    return clause;
  }
  const std::string key = Helper().GetColumnList(KeyColumns);
  if (!ResumeAfter.empty()) {
    // ResumeAfter must hold exactly one value per key column, otherwise the saved position no
    // longer fits the table.
    if (ResumeAfter.size() != KeyColumns.size())
      throw Exception("The key of " + Trim(Table()) + " is no longer (" +
                      JoinText(KeyColumns, ", ") + "): the run cannot be resumed");
    TStringList literals;
    for (const std::string& value : ResumeAfter) literals.push_back(EscapedLiteral(value));
    // Example: with key (a,b) and ResumeAfter {1,x}, the clause becomes where (a,b) > (E'1',E'x')
    // order by a,b, using the column list the helper builds.
    clause += " where (" + key + ") > (" + JoinText(literals, ",") + ")";
  }
  // Rows in key order: a run that stops can be resumed after the last row it stored.
  return clause + " order by " + key;
}

void TTableSourceOptions::OpenReader() {
  const TStringList& fields = TableStruct().Fields;
  // An empty field list selects "*".
  const std::string columns = fields.empty() ? "*" : Helper().GetColumnList(fields);
  // The key is looked up again on each open, so a changed key is noticed before the resume check.
  KeyColumns = FindKeyColumns();
  PointReader("select " + columns + KeyedRowsClause());
  ItemName = Table();
}

TStringList TTableSourceOptions::KeyOfRow(std::int64_t number) {
  // A number below 1, or a table without a key, gives an empty result.
  if (KeyColumns.empty() || number < 1) return {};
  TStringList texts;
  // Each under a name of its own: "order by" must not take the text for the column.
  for (const std::string& column : KeyColumns)
    texts.push_back(Helper().GetColumnList({column}) + "::text as vod_key" +
                    std::to_string(texts.size()));
  // Example: number 3 runs the reader's own where and order with "offset 2 limit 1", which returns
  // the third row. Each key is cast to text so that it fits back into ResumeAfter through
  // EscapedLiteral.
  const TPgResult result = RequireSourceObjectFactory().GetConnection().Execute(
      "select " + JoinText(texts, ",") + KeyedRowsClause() + " offset " +
      std::to_string(number - 1) + " limit 1");
  if (result.RowCount() != 1) return {};
  TStringList key;
  for (int i = 0; i < result.ColumnCount(); ++i) key.push_back(result.Value(0, i));
  return key;
}

void TTableSourceOptions::Open() {
  // The sample rows use all columns, with no key order and no resume condition.
  PointReader("select * from " + Helper().GetQualifiedName(Schema(), Table()));
}

void TTableSourceOptions::ApplySelectionToStruct() {
  auto* st = dynamic_cast<TDBTableStruct*>(&TableStruct());
  if (!st) throw Exception("TTableSourceOptions: the table structure is not a database structure");
  st->Clear();
  st->Schema = Schema();
  st->TableName = Table();
  st->FillStruct();
  // The own legacy list comes first, then SelectedColumnNames, then the names of
  // SelectedColumnIndexes as the base class gives them.
  TStringList chosen = UseOwnFieldList ? ownFieldList_ : SelectedColumnNames;
  if (chosen.empty() && !SelectedColumnIndexes.empty())
    chosen = TSourceOptions::GetSelectedColumnNames();
  if (!chosen.empty()) {
    // A chosen column the table no longer has fails here, before any row is read.
    for (const std::string& name : chosen)
      if (st->FieldTypes.find(name) == st->FieldTypes.end())
        throw Exception("Field '" + name + "' not found");
    // When nothing is chosen, the structure keeps every field FillStruct read.
    st->SetFields(chosen);
  }
}

TStringList TTableSourceOptions::GetSelectedColumnNames() const {
  if (UseOwnFieldList) return ownFieldList_;
  return TSourceOptions::GetSelectedColumnNames();
}

std::string TTableSourceOptions::GetSourceText() const {
  std::string name;
  // Without a factory the logon name is empty, giving "DB: , Table: ...".
  if (TDBObjectFactory* factory = SourceObjectFactory()) name = factory->GetLogon().GetLogonName();
  const std::string schema = Trim(Schema());
  return "DB: " + name + ", Table: " + (schema.empty() ? "" : schema + ".") + Trim(Table());
}

std::string TTableSourceOptions::GetItemText() const {
  return Trim(Table());
}

void TTableSourceOptions::SetItemName(const std::string& name) {
  // Only the table model and the item name and caption change here; the schema stays as it was.
  tableOptions_->Table = name;
  ItemName = name;
  ItemCaption = name;
}

}  // namespace vod

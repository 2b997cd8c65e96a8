/*
 * Builds and runs the statements that create a table from a TTableInfo description. Names from
 * outside are normalized and checked against quote, forbidden and separator characters.
 * BuildStatements derives the not-null columns, makes final column names unique within the length
 * limit, writes one create statement with an optional key constraint, then one statement per
 * index. The virtual hooks of the database kind supply types, default clauses and limits. The
 * Postgres creator is registered by name so NewTableCreator can make it from a kind and then
 * initialize it.
 */
#include "mainwindow/tools/control/TableCreator.h"

#include <random>
#include <set>

#include "app/base/AppSettings.h"
#include "app/base/RttiUtil.h"
#include "app/base/Utf8.h"
#include "source/DBHelper.h"
#include "source/DBLogon.h"
#include "source/SqlExecutor.h"
#include "source/types/TableStruct.h"

namespace vod {
namespace {

// Lengths are counted in UTF-8 characters, not bytes; a negative maximum means no cut.
std::string Cut(const std::string& text, int maxLength) {
  if (maxLength < 0 || utf8::Length(text) <= static_cast<std::size_t>(maxLength)) return text;
  return utf8::Substr(text, 0, static_cast<std::size_t>(maxLength));
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// An ASCII letter or underscore first, then letters, digits or underscores; anything else will be
// quoted by StatementName.
bool IsPlainIdentifier(const std::string& name) {
  if (name.empty()) return false;
  const auto letter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  if (!letter(name[0])) return false;
  for (char c : name)
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

// A name-list value counts as set when it is "-1", "1" or "True" in any case.
bool IsMarked(const TStringList& list, const std::string& name) {
  const std::string value = NameListValue(list, name);
  return value == "-1" || SameText(value, "True") || value == "1";
}

// "items.item" -> "item": a part that equals the next part plus "s" goes with its point; a part
// "x-y" whose next part begins with y becomes "x".
std::string SimplifyDotted(const std::string& name) {
  // Trace of "a-b.bc": the part "a-b" has y "b" and the next part "bc" begins with it, so it
  // becomes "a", giving "a.bc". The last part is always kept as it is.
  if (name.find('.') == std::string::npos) return name;
  TStringList parts = SplitText(name, ".");
  TStringList kept;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string part = parts[i];
    if (i + 1 < parts.size()) {
      const std::string& next = parts[i + 1];
      if (part == next + "s") continue;
      const std::size_t dash = part.find('-');
      if (dash != std::string::npos) {
        const std::string y = part.substr(dash + 1);
        if (!y.empty() && StartsWithText(y, next) && next.compare(0, y.size(), y) == 0)
          part = part.substr(0, dash);
      }
    }
    kept.push_back(part);
  }
  return JoinText(kept, ".");
}

}  // namespace

// Function-local statics: each list is built once and shared by every creator.
const TStringList& TTableCreator::QuoteChars() {
  static const TStringList chars = {"\"", "[", "]"};
  return chars;
}

const TStringList& TTableCreator::ForbiddenChars() {
  static const TStringList chars = {"(", ")", "'", "#", "$"};
  return chars;
}

const TStringList& TTableCreator::Separators() {
  static const TStringList chars = {" ", "\t", "|", "/", ".",     ",",
                                    ";", ":",  "-", "+", "<br/>", "<br>"};
  return chars;
}

const TStringList& TTableCreator::WideBrackets() {
  static const TStringList chars = {"\xEF\xBC\x88", "\xEF\xBC\x89"};  // "（", "）"
  return chars;
}

TTableCreator::TTableCreator() = default;
TTableCreator::~TTableCreator() = default;

void TTableCreator::Initialize() {
  dataTypes_.clear();
  nonKeyTypes_.clear();
  FillDataTypes();
  FillNonKeyTypes();
  dialect_ = CreateDBHelper();
  // FillDataTypes has already set the kind's default type, so the presets hold that type before
  // the user's setting may replace defaultType_.
  typePresets_ = {LowerCase(defaultType_), "text"};
  if (!AppGlobals().DefaultFieldType.empty()) defaultType_ = AppGlobals().DefaultFieldType;
}

std::string TTableCreator::GetQualifiedTableName() {
  if (!info_) return "";
  return dialect_->GetQualifiedName(info_->Schema, info_->TableName);
}

bool TTableCreator::IsNonKeyType(const std::string& type) const {
  for (const std::string& nonKey : nonKeyTypes_)
    if (SameText(Trim(type), nonKey)) return true;
  return false;
}

std::string TTableCreator::Normalize(std::string name, int maxLength, bool field) {
  name = Trim(name);
  // Quotes and forbidden characters go before the dotted simplification, so the dots are still
  // there for it; "." is then turned into "_" as a separator.
  for (const std::string& quote : QuoteChars()) name = ReplaceAll(name, quote, "");
  for (const std::string& forbidden : ForbiddenChars()) name = ReplaceAll(name, forbidden, "");
  if (field) name = SimplifyDotted(name);
  // The longer separators first: "<br/>" holds "/".
  for (const char* longer : {"<br/>", "<br>"}) name = ReplaceAll(name, longer, "_");
  for (const std::string& separator : Separators()) name = ReplaceAll(name, separator, "_");
  for (const std::string& bracket : WideBrackets()) name = ReplaceAll(name, bracket, "_");
  // The cut comes after all replacements, so the limit applies to the final name; the kind's case
  // is applied last. On Postgres, "Order Date" becomes "order_date".
  return ApplyNameCase(Cut(name, maxLength));
}

std::string TTableCreator::NormalizeTableName(const std::string& name) {
  return Normalize(name, MaxTableNameLength(), false);
}

std::string TTableCreator::NormalizeFieldName(const std::string& name) {
  return Normalize(name, MaxNameLength(), true);
}

std::string TTableCreator::CheckName(const std::string& kind, const std::string& name,
                                     int maxLength) {
  // The message lists every forbidden character and separator found, each followed by a space.
  if (utf8::Length(name) > static_cast<std::size_t>(maxLength))
    return kind + " length can not > " + std::to_string(maxLength) + ".";
  std::string found;
  for (const TStringList* list : {&ForbiddenChars(), &Separators()})
    for (const std::string& part : *list)
      if (Contains(name, part)) found += part + " ";
  if (found.empty()) return "";
  return kind + " can not contain char \" " + found + "\".";
}

std::string TTableCreator::CheckTableName(const std::string& name) {
  return CheckName("Table Name", name, MaxTableNameLength());
}

std::string TTableCreator::CheckFieldName(const std::string& name) {
  return CheckName("Field Name", name, MaxNameLength());
}

std::string TTableCreator::CheckIndexName(const std::string& name) {
  return CheckName("Index Name", name, MaxNameLength());
}

std::string TTableCreator::StatementName(const std::string& name) const {
  return IsPlainIdentifier(name) ? name : dialect_->QuoteName(name);
}

void TTableCreator::BuildStatements() {
  // SetTableInfo must be called first.
  if (!info_) throw Exception("TTableCreator.BuildStatements: no table description");
  TTableInfo& info = *info_;
  const int maxName = MaxNameLength();
  // 1. Not null: exactly the key columns and the columns of one-column unique indexes.
  std::set<std::string> notNull;
  for (const std::string& column : info.Columns)
    if (IsMarked(info.PrimaryKeys, column)) notNull.insert(column);
  for (const std::string& line : info.IndexTypes) {
    // IndexTypes lines have the form "index=TYPE"; the index name is the part before '='.
    const std::string index = line.substr(0, line.find('='));
    const std::string columns = Trim(NameListValue(info.IndexColumns, index));
    // Only a unique index over one column (no comma in its list) makes that column not null.
    if (NameListValue(info.IndexTypes, index) == "UNIQUE" && columns.find(',') == std::string::npos)
      notNull.insert(columns);
  }
  info.NotNulls.clear();
  for (const std::string& column : info.Columns)
    SetNameListValue(info.NotNulls, column, notNull.count(column) ? "-1" : "0");

  // 2. Final names: cut to the maximum; a name taken gets "_2", "_3", ...
  finalNames_.clear();
  std::set<std::string> taken;
  for (const std::string& column : info.Columns) {
    // Names are compared exactly, so case matters. Two columns "id" give "id" and "id_2". With a
    // 63-character limit, a second name cut to 63 becomes its first 61 characters plus "_2"; from
    // "_10" on, 60 characters are kept.
    std::string name = Cut(column, maxName);
    if (taken.count(name)) {
      std::string base = name;
      if (utf8::Length(base) >= static_cast<std::size_t>(maxName)) base = Cut(base, maxName - 2);
      for (int n = 2;; ++n) {
        const std::string suffix = "_" + std::to_string(n);
        const std::string candidate = Cut(base, maxName - static_cast<int>(suffix.size())) + suffix;
        if (!taken.count(candidate)) {
          name = candidate;
          break;
        }
      }
    }
    taken.insert(name);
    finalNames_.push_back(name);
  }

  // 3. The create statement.
  const std::string table = GetQualifiedTableName();
  std::string statement = "create table " + table + " (\r\n";
  std::string keys;
  for (std::size_t i = 0; i < info.Columns.size(); ++i) {
    const std::string& column = info.Columns[i];
    const std::string& name = finalNames_[i];
    // Field is reset for each column because the virtual clause methods, such as GetDefaultClause,
    // read the column from it.
    Field = TFieldInfo{};
    Field.Name = name;
    Field.TypeText = Trim(NameListValue(info.ColumnTypes, column));
    if (Field.TypeText.empty()) Field.TypeText = defaultType_;
    Field.NotNull = notNull.count(column) > 0;
    Field.PrimaryKey = IsMarked(info.PrimaryKeys, column);
    Field.AutoIncrement = IsMarked(info.AutoIncrements, column);
    Field.DefaultText = NameListValue(info.Defaults, column);
    // Column names are always quoted by the dialect and use the final, unique names.
    statement += dialect_->QuoteName(name) + " " + GetColumnType(Field.TypeText);
    if (!Field.DefaultText.empty()) statement += GetDefaultClause();
    if (Field.NotNull) statement += " not null ";
    if (Field.AutoIncrement) statement += GetAutoIncrementClause();
    statement += ",\r\n";
    if (Field.PrimaryKey) keys += dialect_->QuoteName(name) + ",";
  }
  // 4. The key.
  if (!keys.empty() && UpperCase(statement).find("PRIMARY KEY") == std::string::npos) {
    keys.pop_back();
    // Table "my table-1" gives the key name "pk_mytable_1", cut to the name limit.
    std::string keyName = ReplaceAll(ReplaceAll(info.TableName, " ", ""), "-", "_");
    keyName = Cut("pk_" + keyName, maxName);
    statement += "CONSTRAINT " + StatementName(keyName) + " PRIMARY KEY(" + keys + ")";
  } else {
    // Without a key constraint, trimming removes the last line's CR LF so its trailing comma can
    // be dropped.
    statement = Trim(statement);
    if (!statement.empty() && statement.back() == ',') statement.pop_back();
  }
  // 5. The end.
  statement += "\r\n)" + GetTableSuffix();
  createStatement_ = statement;

  // 6. Index statements; an index over a key column has the key's index already.
  indexStatements_.clear();
  // Matched against the trimmed column names of each index below.
  std::set<std::string> keyColumns;
  for (const std::string& column : info.Columns)
    if (IsMarked(info.PrimaryKeys, column)) keyColumns.insert(column);
  std::vector<std::string> usedNames;
  std::mt19937 random(std::random_device{}());
  for (const std::string& line : info.IndexColumns) {
    const std::size_t equals = line.find('=');
    const std::string index = line.substr(0, equals);
    const TStringList columns =
        SplitText(equals == std::string::npos ? "" : line.substr(equals + 1), ",");
    bool overKey = false;
    for (const std::string& column : columns) overKey = overKey || keyColumns.count(Trim(column));
    // An index that includes any key column is skipped entirely.
    if (overKey) continue;
    std::string name = index;
    // When the kind does not keep index names, the table name is appended unless the name already
    // ends with it (any case): index "ix_a" on "orders" becomes "ix_a_orders".
    if (!KeepIndexNames() && !EndsWithText(LowerCase(info.TableName), LowerCase(name)))
      name += "_" + info.TableName;
    name = Cut(ReplaceAll(name, " ", ""), maxName);
    name = ReplaceAll(name, ".", "_");
    const auto used = [&usedNames](const std::string& candidate) {
      for (const std::string& other : usedNames)
        if (SameText(other, candidate)) return true;
      return false;
    };
    // A name already used in this build (any case) loses its last three characters and gets "_"
    // plus a random number from 0 to 99, repeated until it is free: "ix_a_orders" may become
    // "ix_a_ord_42". The result can differ between builds. Names of three characters or fewer are
    // kept as they are.
    while (utf8::Length(name) > 3 && used(name))
      name = utf8::Substr(name, 0, utf8::Length(name) - 3) + "_" +
             std::to_string(std::uniform_int_distribution<int>(0, 99)(random));
    usedNames.push_back(name);
    std::string list;
    for (const std::string& column : columns) {
      if (!list.empty()) list += ",";
      // Index columns are written with the description's trimmed names, quoted by the dialect.
      list += dialect_->QuoteName(Trim(column));
    }
    const bool unique = NameListValue(info.IndexTypes, index) == "UNIQUE";
    indexStatements_.push_back("create " + std::string(unique ? "unique " : "") + "index " +
                               StatementName(name) + " on " + table + " (" + list + ")");
  }
}

std::string TTableCreator::GetStatementsText() const {
  std::string text = createStatement_;
  for (const std::string& statement : indexStatements_) text += "\r\n" + statement;
  return text;
}

bool TTableCreator::ExecuteStatements() {
  if (!executor_) throw Exception("TTableCreator.ExecuteStatements: no SQL executor");
  // No catch: a failing statement raises past AfterExecute, so true is returned only when every
  // statement ran.
  BeforeExecute();
  executor_->Execute(createStatement_);
  for (const std::string& statement : indexStatements_) executor_->Execute(statement);
  AfterExecute();
  return true;
}

std::unique_ptr<TDBHelper> TPostgresTableCreator::CreateDBHelper() {
  return std::make_unique<TPostgresDBHelper>();
}

std::string TPostgresTableCreator::GetDefaultClause() {
  const std::string type = LowerCase(Field.TypeText);
  // Only called when the column has a default text; dates and timestamps then get now() whatever
  // that text is.
  if (type.find("timestamp") != std::string::npos || type == "date") return " DEFAULT now() ";
  return " DEFAULT " + PgQuoteLiteral(Field.DefaultText) + " ";
}

void TPostgresTableCreator::FillDataTypes() {
  dataTypes_ = {"smallint",
                "integer",
                "bigint",
                "decimal",
                "numeric",
                "real",
                "double precision",
                "serial",
                "bigserial",
                "varchar(255)",
                "char(255)",
                "text",
                "timestamp",
                "interval",
                "date",
                "time",
                "boolean",
                "bit(n)",
                "bit varying(n)",
                "bytea",
                "xml",
                "point",
                "line",
                "lseg",
                "box",
                "path",
                "polygon",
                "circle",
                "cidr",
                "inet",
                "macaddr"};
  // Set here so Initialize can take it as a preset before the "DefaultFieldType" setting replaces
  // it.
  defaultType_ = "varchar(255)";
}

void TPostgresTableCreator::FillNonKeyTypes() {
  nonKeyTypes_ = {"text", "bytea", "bit varying(n)"};
}

std::unique_ptr<TTableCreator> NewTableCreator(const std::string& kind, TSqlExecutor* executor) {
  std::unique_ptr<TTableCreator> creator =
      TRttiUtil::CreateAs<TTableCreator>(KindClassName(kind, "TableCreator"));
  creator->Initialize();
  creator->SetExecutor(executor);
  return creator;
}

void RegisterToolClasses() {
  const std::string name = TRttiUtil::QualifiedName("PostgresTableCreator");
  // The qualified name is checked first, so repeated calls register the class only once.
  if (!TRttiUtil::IsRegistered(name))
    TRttiUtil::Register<TPostgresTableCreator>("PostgresTableCreator");
}

}  // namespace vod

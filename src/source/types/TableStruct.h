#pragma once

#include <map>
#include <memory>
#include <string>

#include "app/base/Object.h"
#include "app/base/TextUtils.h"
#include "source/types/FieldType.h"

namespace vod {

class TDateFormatParser;

// The structure of the source a conversion reads: result column names, the field type of every
// column, the declared database type of every column of a table, and the columns in use.
// This class is database-neutral; TDBTableStruct fills it from a database source.
class TTableStruct : public TObject {
 public:
  TTableStruct();
  ~TTableStruct() override;
  TTableStruct(const TTableStruct&) = delete;
  TTableStruct& operator=(const TTableStruct&) = delete;

  std::string DBType;        // database kind name ("Postgres"); decides DateFormatParser
  TStringList FieldNames;    // result column names in result order
  TStringList FieldDBTypes;  // "column=declared type" lines (tables only)
  std::map<std::string, TFieldType> FieldTypes;  // field type of each result column
  TStringList Fields;     // the columns in use: all result columns or the chosen ones
  std::string Schema;     // source schema (tables)
  std::string TableName;  // source table (tables)

  // The date-text parser of DBType; owned, never null.
  TDateFormatParser& DateFormatParser() { return *dateFormatParser_; }
  const TDateFormatParser& DateFormatParser() const { return *dateFormatParser_; }

  // Schema and TableName empty, all lists and FieldTypes empty. DBType and the parser stay.
  void Clear();
  // When kind differs from DBType: store it and replace the parser (the generic one for an
  // empty kind, else "U" + kind + "DateFormatParser.T" + kind + "DateFormatParser"). A kind
  // without a parser class fails with "Can not find class type: " + the qualified name.
  void SetDBType(const std::string& kind);
  // The chosen columns replace Fields.
  void SetFields(const TStringList& names);
  // "name=ftXxx" for every name of Fields, in order. A name of Fields that is not a result
  // column raises an error.
  TStringList GetFieldTypeNames() const;
  // The field type of a result column; ftUnknown when the name is not one.
  TFieldType FieldTypeOf(const std::string& name) const;
  // Reads the result columns of statement: clears FieldNames, Fields and FieldTypes, then fills
  // them in result order. A structure not bound to a data source cannot run statements and
  // raises an error; TDBTableStruct runs the statement on the source connection.
  virtual void FetchFieldNamesAndTypes(const std::string& statement);

 protected:
  // Adds one result column (used while fetching).
  void AddResultColumn(const std::string& name, TFieldType type);

 private:
  std::unique_ptr<TDateFormatParser> dateFormatParser_;
};

// The value of "name=value" lines: the text after the first "=" of the first line whose name
// equals name exactly; empty when absent.
std::string NameListValue(const TStringList& lines, const std::string& name);
// Sets name=value: replaces the line of name or appends one.
void SetNameListValue(TStringList& lines, const std::string& name, const std::string& value);
// The name part of a "name=value" line.
std::string NameListName(const std::string& line);

}  // namespace vod

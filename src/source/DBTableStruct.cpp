#include "source/DBTableStruct.h"

#include "app/base/Exception.h"
#include "app/base/Log.h"
#include "source/DBDictionary.h"
#include "source/DBObjectFactory.h"
#include "source/UniQuery.h"
#include "source/UniScript.h"

namespace vod {

void TDBTableStruct::SetFactory(TDBObjectFactory* factory) {
  factory_ = factory;
  if (factory_) SetDBType(factory_->GetKindName());
}

TDBObjectFactory& TDBTableStruct::CheckedFactory() const {
  if (!factory_) throw Exception("TDBTableStruct: no source factory");
  return *factory_;
}

void TDBTableStruct::FetchFieldNamesAndTypes(const std::string& statement) {
  FieldNames.clear();
  Fields.clear();
  FieldTypes.clear();
  TUniQuery query(&CheckedFactory().GetConnection());
  // Through the script runner, like the reader: a query source may be a script whose last
  // statement supplies the columns. The server describes the statement; it does not run.
  TUniScript script(&CheckedFactory().GetConnection());
  script.DataSet = &query;
  script.SQL = statement;
  script.Describe();
  for (int i = 0; i < query.FieldCount(); ++i)
    AddResultColumn(query.FieldName(i), query.FieldType(i));
  query.Close();
}

void TDBTableStruct::FillStruct() {
  TLogger& log = GlobalLogger();
  log.Info("TDBTableStruct.FillStruct, DBType: " + DBType);
  TDBDictionary& dictionary = CheckedFactory().GetDictionary();
  FieldDBTypes = dictionary.GetDBFieldTypes(Schema, TableName);
  log.Info("TDBTableStruct.FillStruct, GetFieldDBTypes: " + Schema + "." + TableName);
  const std::string probe = dictionary.GetSelectAllSQL(Schema, TableName) + " where 1=0";
  FetchFieldNamesAndTypes(probe);
  log.Info("TDBTableStruct.FillStruct, FetchFieldNamesAndTypes: " + probe);
}

}  // namespace vod

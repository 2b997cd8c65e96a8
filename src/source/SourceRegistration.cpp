/*
 * Registers each source class under a name string so that the class registry can create it by that
 * name, then registers the date-format parser classes. TTableSourceOptions creates its dialect
 * helper from a name built by KindClassName, so the helper names registered here must match that
 * name.
 */
#include "source/SourceRegistration.h"

#include "app/base/RttiUtil.h"
#include "source/DBHelper.h"
#include "source/PostgresDBDictionary.h"
#include "source/PostgresDBLogonOption.h"
#include "source/QuerySourceOptions.h"
#include "source/SchemaChoiceOptions.h"
#include "source/SourceItemsOptions.h"
#include "source/SourceQueryOptions.h"
#include "source/SourceSchemaOptions.h"
#include "source/SourceTableOptions.h"
#include "source/TableSourceOptions.h"
#include "source/types/DateFormatParser.h"

namespace vod {

void RegisterSourceClasses() {
  TRttiUtil::Register<TPostgresDBLogonOption>("PostgresDBLogonOption");
  TRttiUtil::Register<TDBHelper>("DBHelper");
  TRttiUtil::Register<TPostgresDBHelper>("PostgresDBHelper");
  TRttiUtil::Register<TPostgresDBDictionary>("PostgresDBDictionary");
  TRttiUtil::Register<TSourceSchemaOptions>("SourceSchemaOptions");
  TRttiUtil::Register<TSourceTableOptions>("SourceTableOptions");
  TRttiUtil::Register<TTableSourceOptions>("TableSourceOptions");
  TRttiUtil::Register<TSourceQueryOptions>("SourceQueryOptions");
  TRttiUtil::Register<TQuerySourceOptions>("QuerySourceOptions");
  TRttiUtil::Register<TSourceItemsOptions>("SourceItemsOptions");
  TRttiUtil::Register<TSchemaChoiceOptions>("SchemaChoiceOptions");
  RegisterDateFormatParserClasses();
}

}  // namespace vod

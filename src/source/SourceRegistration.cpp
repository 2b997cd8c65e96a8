#include "source/SourceRegistration.h"

#include "app/RttiUtil.h"
#include "source/DBHelper.h"
#include "source/DateFormatParser.h"
#include "source/PostgresDBDictionary.h"
#include "source/PostgresDBLogonOption.h"

namespace vod {

void RegisterSourceClasses() {
  TRttiUtil::Register<TPostgresDBLogonOption>("PostgresDBLogonOption");
  TRttiUtil::Register<TDBHelper>("DBHelper");
  TRttiUtil::Register<TPostgresDBHelper>("PostgresDBHelper");
  TRttiUtil::Register<TPostgresDBDictionary>("PostgresDBDictionary");
  RegisterDateFormatParserClasses();
}

}  // namespace vod

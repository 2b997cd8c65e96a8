#include "session/SessionRegistration.h"

#include "app/base/RttiUtil.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/ConvertTypeOptions.h"
#include "session/TableItemMapSourceColumnOptions.h"

namespace vod {

void RegisterSessionClasses() {
  // Registering again replaces the same factories, so repeated calls change nothing.
  TRttiUtil::Register<TTableItemMapSourceColumnOptions>("TableItemMapSourceColumnOptions");
  TRttiUtil::Register<TConvertTypeOptions>("ConvertTypeOptions");
  TRttiUtil::Register<TConvertRowsSelectOptions>("ConvertRowsSelectOptions");
  TRttiUtil::Register<TConvertMiscOptions>("ConvertMiscOptions");
}

}  // namespace vod

/*
 * Supplies the default log text, built from the model's class name.
 */
#include "session/DataConvertModel.h"

namespace vod {

std::string TDataConvertModel::GetLogText() const {
  return "DataConvertModel class " + ClassName();
}

}  // namespace vod

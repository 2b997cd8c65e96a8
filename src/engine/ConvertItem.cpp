#include "engine/ConvertItem.h"

#include "engine/BadFileCreator.h"
#include "engine/DataReader.h"
#include "engine/DataWriter.h"
#include "engine/FilterDataReader.h"

namespace vod {

TConvertItem::TConvertItem() : BadFileCreator(std::make_unique<TBadFileCreator>()) {}

TConvertItem::~TConvertItem() = default;

}  // namespace vod

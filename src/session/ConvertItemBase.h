#pragma once

#include "app/base/Object.h"

namespace vod {

class TConvertMiscOptions;
class TConvertRowsSelectOptions;
class TConvertTypeOptions;
class TDestOptions;
class TSourceOptions;

// The part of the session's one convert item that the session fills for every item (ConfigOne):
// the option models of the current item. The engine's convert item derives from it and adds the
// preparation of the reader chain and the writer; the session gets its item from its factory
// (TConvertSessionObjectFactory::NewConvertItem), so the session library needs no engine.
// The options are not owned.
class TConvertItemBase : public TObject {
 public:
  // The session's type record (source type, destination type).
  TConvertTypeOptions* ConvertTypeOptions = nullptr;
  // Source and destination options of the current item.
  TSourceOptions* SourceOptions = nullptr;
  TDestOptions* DestOptions = nullptr;
  // The session's rows selection and miscellaneous options.
  TConvertRowsSelectOptions* RowsSelectOptions = nullptr;
  TConvertMiscOptions* MiscOptions = nullptr;
  // The session has more than one item.
  bool MultiItem = false;
};

}  // namespace vod

#pragma once

#include <string>
#include <vector>

namespace vod {

// The four kinds of conversion as the main window offers them, in menu order.
struct TSessionKind {
  std::string ConvertType;    // "TableToMongoCollection", ...
  std::string WizardAction;   // action that starts its wizard
  std::string SessionAction;  // action that opens a saved session of the kind
  std::string StartCaption;   // its link in the start dialog ("Convert From Table", ...)
  std::string OpenFilter;     // filter of the open dialog
  std::string DefaultExt;     // without dot
};

const std::vector<TSessionKind>& SessionKinds();
// The kind of a ConvertType, or null.
const TSessionKind* FindSessionKind(const std::string& convertType);

// The filter of "Open Sql File".
inline constexpr const char* SqlFileFilter = "Sql File (*.sql)|*.sql";

}  // namespace vod

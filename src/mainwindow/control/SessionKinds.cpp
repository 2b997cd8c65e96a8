/*
 * Holds the fixed table of the four conversion kinds and finds one by its ConvertType.
 */
#include "mainwindow/control/SessionKinds.h"

namespace vod {

const std::vector<TSessionKind>& SessionKinds() {
  // A function-local static, built once on first call (thread-safe since C++11) and returned by
  // reference, so the pointers FindSessionKind hands out stay valid for the rest of the run.
  static const std::vector<TSessionKind> kinds = {
      {"TableToMongoCollection", "actTableToCollection", "actTableToCollectionSession",
       "Convert From Table", "Convert Table To Collection Session File (*.uld)|*.uld", "uld"},
      {"QueryToMongoCollection", "actQueryToCollection", "actQueryToCollectionSession",
       "Convert From Query", "Convert Qeury To Collection Session File (*.ulq)|*.ulq", "ulq"},
      {"TableSetToMongoCollectionSet", "actTablesToCollections", "actTablesToCollectionsSession",
       "Convert All Tables", "Convert Tables To Collections Session File (*.ula)|*.ula", "ula"},
      {"TableSetToMongoCollection", "actTablesToCollection", "actTablesToCollectionSession",
       "Convert Similar Tables",
       "Convert Similar Tables To 1 Collection Session File (*.uls)|*.uls", "uls"},
  };
  return kinds;
}

const TSessionKind* FindSessionKind(const std::string& convertType) {
  for (const TSessionKind& kind : SessionKinds())
    if (kind.ConvertType == convertType) return &kind;
  // An unknown or empty ConvertType gives null; callers must check.
  return nullptr;
}

}  // namespace vod

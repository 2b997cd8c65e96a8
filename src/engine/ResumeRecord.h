#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "app/base/TextUtils.h"

namespace vod {

// Where a run of a session broke off, so that running the session again with resume=1 goes on
// from there: the items it converted completely (skipped), for each item it left unfinished the
// key of the last row whose outcome was known (stored or rejected) and the made "_id"s of
// documents that may have been stored without being confirmed (deleted before the item goes on),
// and the collections it emptied for "Replace" (not emptied again). Kept in the folder "resume"
// of the application data folder, one file per session file.
class TResumeRecord {
 public:
  struct TItem {
    // Rows of the item whose outcome is known, in the broken run.
    std::int64_t Rows = 0;
    // The key after which the item goes on; empty: from the item's first row (see Mode).
    TStringList Key;
    // How the item goes on: "Key" (after Key), "Identity" (from its first row, the documents
    // already stored recognised by their "_id"), "None" (it cannot go on).
    std::string Mode;
    TStringList Unconfirmed;
  };

  // The record file of a session file.
  static std::string FileFor(const std::string& sessionFile);
  // Reads the record of sessionFile; false when there is none.
  bool Load(const std::string& sessionFile);
  // Writes the record of sessionFile (readable by its owner only).
  void Save(const std::string& sessionFile) const;
  // Removes the record of sessionFile, if any.
  static void Remove(const std::string& sessionFile);

  std::set<int> Done;
  std::map<int, TItem> Broken;
  TStringList Emptied;
};

}  // namespace vod

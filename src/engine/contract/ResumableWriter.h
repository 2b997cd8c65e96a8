#pragma once

#include "app/base/TextUtils.h"

namespace vod {

// What a writer offers for continuing a run that broke off (the engine finds it by dynamic_cast
// on the item's writer).
class IResumableWriter {
 public:
  virtual ~IResumableWriter() = default;
  // The documents take their identity from a source column (so that a row sent again finds its
  // earlier document); otherwise the writer makes one per document.
  virtual bool IdentityFromSource() const = 0;
  // The identities the writer made for documents that were sent but not confirmed when the
  // destination went away (they may be stored). Taking them forgets them.
  virtual TStringList TakeUnconfirmed() = 0;
  // Removes the documents of those identities from the destination when the writer next begins
  // it, before their rows are sent again. TakeUnconfirmed returns them while they are not removed.
  virtual void Forget(const TStringList& identities) = 0;
  // The destinations this run emptied (a "Replace" load).
  virtual TStringList EmptiedDestinations() const = 0;
  // Destinations an earlier, broken run emptied: this run does not empty them again.
  virtual void SetEmptied(const TStringList& destinations) = 0;
  // In an item that continues a broken one: a document refused as a duplicate whose stored copy
  // is the same document counts as stored (it is the one sent before the break).
  virtual void SetResuming(bool on) = 0;
};

}  // namespace vod

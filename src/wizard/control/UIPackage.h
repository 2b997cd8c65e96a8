#pragma once

#include "app/base/Object.h"
#include "wizard/control/Controls.h"

namespace vod {

// Picks the controls a part of a wizard page needs, by their names (Bind). A control the
// package needs but the page lacks is an error; packages never create controls.
class TUIPackage : public TObject {
 public:
  virtual void Bind(TPage& page) { page_ = &page; }
  bool Bound() const { return page_ != nullptr; }
  // The page it is bound to; raises when it is bound to none.
  TPage& Page() const;

 private:
  TPage* page_ = nullptr;
};

// The empty package: binds nothing. It stands where a kind has no such page part.
class TPartUIPackage : public TUIPackage {};

}  // namespace vod

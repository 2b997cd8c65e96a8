/*
 * Returns the page the package is bound to, and raises a named exception when it is bound to none.
 */
#include "wizard/control/UIPackage.h"

namespace vod {

TPage& TUIPackage::Page() const {
  if (!page_) throw Exception(ClassName() + " is bound to no page");
  return *page_;
}

}  // namespace vod

#pragma once

#include <optional>
#include <string>

namespace vod {

// Which tab becomes active when the tab at closedIndex of count tabs closes: the one before it,
// or the last one when the first closed. -1 when none is left. Indexes after the close.
int TabToActivateAfterClose(int closedIndex, int count);

// The caption a tab takes from the rename dialog: the new name when it is not blank (trimmed
// for the test), otherwise nothing changes.
std::optional<std::string> RenamedTabCaption(const std::string& newName);

}  // namespace vod

#pragma once

namespace vod {

// Application-wide run-mode state, set by the application object and read by every layer.
// IsGuiMode is true while an application object exists and runs its windowed mode.
bool IsGuiMode();
void SetAppInstanceState(bool exists, bool guiMode);

}  // namespace vod

#pragma once

namespace vod {

// Makes the session model's creatable classes known to the class registry. Idempotent.
void RegisterSessionClasses();

}  // namespace vod

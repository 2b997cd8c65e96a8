#pragma once

namespace vod {

// Registers the creatable classes of the MongoDB client with the class registry. Idempotent.
void RegisterMongoClasses();

}  // namespace vod

/*
 * Gives the fixed English texts of task states and of the object layer's error messages.
 */
#include "tasks/TaskTypes.h"

namespace vod {

std::string TaskStatusText(TTaskStatus status) {
  static const char* const texts[] = {
      "Ready",      "Running",           "Disabled", "Has not run", "No more runs", "Not scheduled",
      "Terminated", "No valid triggers", "Unknown",  "Disabled",    "Queued",       "Ready",
      "Running"};
  // The table follows TTaskStatus value by value, so ts2Disabled, ts2Ready and ts2Running read the
  // same as tsDisabled, tsReady and tsRunning.
  return texts[static_cast<int>(status)];
}

std::string TaskNotRunningMessage() {
  return "Task Scheduler service is not running.";
}

// The name is inserted as given, between double quotes.
std::string CouldNotActivateMessage(const std::string& name) {
  return "Could not activate \"" + name + "\" task.";
}

std::string NotActivatedMessage(const std::string& name) {
  return "Task \"" + name + "\" is not activated.";
}

std::string TaskExistsMessage(const std::string& name) {
  return "Task with the name \"" + name + "\" already exists.";
}

std::string TaskIndexMessage(int index) {
  return "Task index out of bounds (" + std::to_string(index) + ")";
}

std::string TriggerIndexMessage(int index) {
  return "Trigger index out of bounds (" + std::to_string(index) + ")";
}

}  // namespace vod

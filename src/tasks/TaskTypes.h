#pragma once

#include <string>

#include "app/base/Exception.h"

namespace vod {

// Kinds of trigger, in the order of the scheduler's trigger record.
enum class TTriggerType {
  ttOnce,
  ttDaily,
  ttWeekly,
  ttMonthlyDate,
  ttMonthlyDow,
  ttOnIdle,
  ttAtStartup,
  ttAtLogon,
  ttOnConnect,
  ttOnDisconnect,
  ttOnLock,
  ttOnUnlock,
  ttUnknown
};

// Task flags of the older scheduler interface: bit n of a flag set is the n-th value.
enum TTaskFlag : unsigned {
  tfInteractive,
  tfDeleteWhenDone,
  tfDisabled,
  tfHidden,
  tfRunOnlyIfLoggedOn,
  tfStartOnlyIfIdle,
  tfSystemRequired,
  tfKillOnIdleEnd,
  tfRestartOnIdleResume,
  tfDontStartIfOnBatteries,
  tfKillIfGoingOnBatteries,
  tfRunIfConnectedToInternet
};

// Task settings of the newer scheduler interface: bit n of a flag set is the n-th value.
enum TTaskVistaFlag : unsigned {
  tfvAllowDemandStart,
  tfvAllowHardTerminate,
  tfvDisallowStartIfOnBatteries,
  tfvStopIfGoingOnBatteries,
  tfvEnabled,
  tfvHidden,
  tfvRunOnlyIfIdle,
  tfvStopOnIdleEnd,
  tfvRestartOnIdle,
  tfvRunOnlyIfNetworkAvailable,
  tfvStartWhenAvailable,
  tfvWakeToRun,
  tfvNeedLogon
};

constexpr unsigned FlagBit(unsigned flag) {
  return 1u << flag;
}

enum class TTaskStatus {
  tsReady,
  tsRunning,
  tsDisabled,
  tsHasNotRun,
  tsNoMoreRuns,
  tsNotScheduled,
  tsTerminated,
  tsNoValidTriggers,
  ts2Unknown,
  ts2Disabled,
  ts2Queued,
  ts2Ready,
  ts2Running
};

enum class TPageType { ptTask, ptSchedule, ptSettings };

enum TVistaMDOWWeek : unsigned { tvmdowFirst, tvmdowSecond, tvmdowThird, tvmdowFourth, tvmdowLast };

enum class TTaskDuplicate { tdError, tdActivateFirst };

struct TIdleTime {
  unsigned short wIdleMinutes = 0;
  unsigned short wDeadlineMinutes = 0;
};

// "Ready", "Running", ... by status.
std::string TaskStatusText(TTaskStatus status);

// Failures of the scheduled-task objects.
class ETaskError : public Exception {
 public:
  using Exception::Exception;
};

// Failures of the scheduler's own property pages.
class ETaskDialogError : public Exception {
 public:
  using Exception::Exception;
};

// The messages of the object layer.
std::string TaskNotRunningMessage();                           // no scheduler
std::string CouldNotActivateMessage(const std::string& name);  // Could not activate "%s" task.
std::string NotActivatedMessage(const std::string& name);      // Task "%s" is not activated.
std::string TaskExistsMessage(const std::string& name);        // Task with the name "%s" ...
std::string TaskIndexMessage(int index);                       // Task index out of bounds (%d)
std::string TriggerIndexMessage(int index);                    // Trigger index out of bounds (%d)

}  // namespace vod

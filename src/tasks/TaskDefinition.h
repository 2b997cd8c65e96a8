#pragma once

#include <array>
#include <string>
#include <vector>

#include "tasks/Trigger.h"

namespace vod {

enum class TTaskActionKind { Execute, Email, Message, ComObject };

// One action of a task. Only actions that start a program can be scheduled here; the others are
// kept so that they can be shown.
struct TTaskAction {
  TTaskActionKind Kind = TTaskActionKind::Execute;
  std::string Path, Arguments, WorkingDirectory;  // start a program
  std::string From, To, Subject, Server, Body;    // send e-mail
  std::string Title, Text;                        // display message
  friend bool operator==(const TTaskAction&, const TTaskAction&) = default;
};

// Everything stored about a task, apart from its name and account, which the crontab gives.
struct TTaskDefinition {
  std::vector<TTaskAction> Actions;
  std::string Comment, Creator;
  unsigned VistaFlags = FlagBit(tfvAllowDemandStart) | FlagBit(tfvEnabled);
  unsigned Flags = FlagBit(tfDontStartIfOnBatteries) | FlagBit(tfKillIfGoingOnBatteries);
  int Priority = 1;
  TIdleTime IdleTime;
  std::string BinaryData;
  int RunLevel = 0;
  // Execution time limit, restart interval, restart count, delete-expired-task-after, idle
  // duration, idle wait time-out.
  std::array<std::string, 6> TimeProperties{"PT72H", "", "0", "", "PT10M", "PT1H"};
  TTriggers Triggers;
};

// The properties line of a task's crontab block: key=value pairs joined by "&", values
// percent-encoded, one "trigger" pair per trigger.
std::string EncodeProperties(const TTaskDefinition& definition);
// Reads a properties line; unknown keys are skipped, missing keys keep their defaults.
TTaskDefinition DecodeProperties(const std::string& line);

std::string PercentEncode(const std::string& text);
std::string PercentDecode(const std::string& text);

}  // namespace vod

/*
 * Builds the shell script that runs one session. CommandLine joins the program path, the session
 * key with the session file and the log file, each quoted by ShellQuote, and Save writes that line
 * under a shebang and sets the script's run bits. The logon variant first validates both logon
 * options, then applies the base checks. When saving, it first writes the options into the session
 * file and then saves the script as the base does.
 */
#include "tasks/BatchOptions.h"

#include <sys/stat.h>

#include <cerrno>

#include "app/base/Exception.h"
#include "app/base/Folders.h"
#include "app/base/LogonOption.h"

namespace vod {
namespace {

// A function-local static, so the override exists on first use whatever the order of static
// initialisation; empty means no override.
std::string& ProgramPathOverride() {
  static std::string path;
  return path;
}

}  // namespace

std::string MaskPasswordParams(const std::string& params) {
  const std::string marker = "password=\"";
  const std::size_t hit = params.find(marker);
  if (hit == std::string::npos) return params;
  const std::size_t start = hit + marker.size();
  const std::size_t end = params.find('"', start);
  // Example: user="a" password="pw" gives user="a" password="******"; with no closing quote,
  // everything after the marker is replaced.
  return params.substr(0, start) + "******" + (end == std::string::npos ? "" : params.substr(end));
}

// Example: it's becomes 'it'\''s', which closes the quote, adds an escaped quote and reopens the
// quote.
std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::string TBatchOptions::ProgramPath() {
  if (!ProgramPathOverride().empty()) return ProgramPathOverride();
  return ProgramFolder() + "vodrelle";
}

void TBatchOptions::SetProgramPathForTesting(const std::string& path) {
  ProgramPathOverride() = path;
}

// The first empty field decides the message, in the order session, log, batch.
bool TBatchOptions::Validate() {
  ErrorMessage.clear();
  if (SessionFile.empty()) {
    ErrorMessage = "Please enter sessoin file name.";
    return false;
  }
  if (LogFile.empty()) {
    ErrorMessage = "Please enter log file name.";
    return false;
  }
  if (BatchFile.empty()) {
    ErrorMessage = "Please enter batch file name.";
    return false;
  }
  return true;
}

std::string TBatchOptions::CommandLine() const {
  return ShellQuote(ProgramPath()) + "  " + SessionKey + "=" +
         ShellQuote(ExpandFileName(SessionFile)) +
         " logfile=" + ShellQuote(ExpandFileName(LogFile));
}

void TBatchOptions::Save() {
  // The script's exit code is the run's exit code, so schedulers can tell failure from success.
  const std::string script = "#!/bin/sh\n" + CommandLine() + "\n";
  WriteFileAtomically(BatchFile, script, false);
  struct stat info {};
  // Masking with 07777 keeps the existing permission bits without the file-type bits, and execute
  // is added for owner, group and others.
  if (::stat(BatchFile.c_str(), &info) != 0 ||
      ::chmod(BatchFile.c_str(), (info.st_mode & 07777) | S_IXUSR | S_IXGRP | S_IXOTH) != 0)
    throw EInOutError(IoErrorText("Cannot make executable", BatchFile, errno));
}

bool TLogonBatchOptions::Validate() {
  ErrorMessage.clear();
  // Source is checked before target. An absent option is skipped, and the first failing option's
  // message is passed on.
  for (TLogonOption* option : {SourceLogonOption, TargetLogonOption}) {
    if (option && !option->Validate()) {
      ErrorMessage = option->ErrorMessage;
      return false;
    }
  }
  return TBatchOptions::Validate();
}

void TLogonBatchOptions::Save() {
  // The logon sections go into the session file before the script is written, so a failing script
  // write still leaves them saved.
  if (SourceLogonOption) SourceLogonOption->SaveToIniFile(SessionFile, "SourceDB");
  if (TargetLogonOption) TargetLogonOption->SaveToIniFile(SessionFile, "TargetDB");
  TBatchOptions::Save();
}

}  // namespace vod

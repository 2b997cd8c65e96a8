#pragma once

#include <string>

#include "app/base/Object.h"

namespace vod {

class TLogonOption;

// Hides the value of the first password="..." in a text of command-line parameters (also at the
// end of a longer name such as postgres_password): the value up to the next double quote becomes
// six asterisks.
std::string MaskPasswordParams(const std::string& params);

// Quotes a text for a POSIX shell: between single quotes, an inner single quote as '\''.
std::string ShellQuote(const std::string& text);

// What a shell script that runs one session needs: the session and log files and where the
// script goes.
class TBatchOptions : public TObject {
 public:
  std::string SessionKey = "session";
  std::string SessionFile;
  std::string LogFile;
  std::string BatchFile;
  std::string ErrorMessage;

  virtual bool Validate();
  // Writes the script: "#!/bin/sh" and one command line that starts the program with the session
  // and the log file, each quoted for the shell; the script gets its run bit.
  virtual void Save();

  // The path of the running program written into scripts (tests point it elsewhere).
  static std::string ProgramPath();
  static void SetProgramPathForTesting(const std::string& path);
  // The one command line of the script.
  std::string CommandLine() const;
};

// The options of a script whose session file also receives the current logon settings, in the
// sections "SourceDB" and "TargetDB" where the command-line run finds them.
class TLogonBatchOptions : public TBatchOptions {
 public:
  TLogonOption* SourceLogonOption = nullptr;  // not owned; may be absent
  TLogonOption* TargetLogonOption = nullptr;  // not owned; may be absent

  bool Validate() override;
  void Save() override;
};

}  // namespace vod

/*
 * Runs a command-line session. Execute first validates the resume parameter, then logs on to the
 * source and the target and, when a session file is named, runs it. Failures are recorded through
 * Fail with a specific exit code. Logon reads the connection details either from the parameters or
 * from the session file's SourceDB and TargetDB sections. RunSession checks the file before
 * passing the run to TConvertSessionCmdHandler.
 */
#include "app/BrannocCmdLineProcessor.h"

#include "app/base/Folders.h"
#include "app/base/IniFile.h"
#include "app/base/RunLock.h"
#include "engine/ResumeRecord.h"
#include "mongo/MongoLogon.h"
#include "mongo/MongoObjectFactory.h"
#include "session/SessionObjectFactory.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"

namespace vod {

// The name is matched by substring, case-insensitively, e.g. "Postgres_Server=h" counts and
// "session=x" does not.
bool HasLogonParams(const TStringList& params) {
  for (const std::string& param : params) {
    const std::size_t eq = param.find('=');
    if (eq == std::string::npos) continue;  // a parameter without "=" names nothing
    const std::string name = LowerCase(param.substr(0, eq));
    if (name.find("database") != std::string::npos || name.find("server") != std::string::npos)
      return true;
  }
  return false;
}

bool TBrannocCmdLineProcessor::Execute() {
  SessionFile = ParamValue(Params, "session");
  const std::string resume = Trim(ParamValue(Params, "resume"));
  // After trimming, only empty, "0" and "1" are accepted; e.g. "yes" ends with ExitUsage before
  // any logon.
  if (resume != "" && resume != "0" && resume != "1") {
    Logger->Error("resume=" + resume + ": the value must be 1 (go on from a broken run) or 0");
    Fail(ExitUsage);
    return false;
  }
  Resume = resume == "1";
  // resume=1 needs a named session with a broken run recorded through TResumeRecord.
  if (Resume && (SessionFile.empty() || !TResumeRecord().Load(SessionFile))) {
    Logger->Error("resume=1: no broken run of the session " +
                  (SessionFile.empty() ? std::string("(none named)") : SessionFile) +
                  " is recorded on this machine; there is nothing to resume");
    Fail(ExitUsage);
    return false;
  }
  // A failed logon sets ExitLogonFailed and runs no session. A logon with no session named
  // succeeds without running anything.
  const bool loggedOn = Logon();
  if (!loggedOn) Fail(ExitLogonFailed);
  if (loggedOn && !SessionFile.empty()) RunSession();
  return loggedOn;
}

bool TBrannocCmdLineProcessor::HasSessionSection(const std::string& section) const {
  // A missing file counts as having no section; section names are compared case-insensitively.
  if (SessionFile.empty() || !FileExists(SessionFile)) return false;
  for (const std::string& name : TMyIniFile(ExpandFileName(SessionFile)).ReadSections())
    if (SameText(name, section)) return true;
  return false;
}

bool TBrannocCmdLineProcessor::Logon() {
  // With neither factory there is nothing to log on to, which counts as success.
  if (!DBObjectFactory && !MongoObjectFactory) return true;
  const bool fromParams = HasLogonParams(Params);
  try {
    // The source logs on first, and a failure returns before the target is tried. Once any
    // parameter names a server or database, both sides log on from parameters and the session
    // sections are not read.
    if (DBObjectFactory) {
      bool ok = false;
      if (fromParams) {
        ok = DBObjectFactory->GetLogon().LogonByParams(Params);
      } else if (HasSessionSection("SourceDB")) {
        ok = DBObjectFactory->GetLogon().LogonBySection(SessionFile, "SourceDB");
      } else {
        Logger->Error("Can not logon Source DB, no cmd params, no ini values.");
        return false;
      }
      if (!ok) return false;
    }
    if (MongoObjectFactory) {
      if (fromParams) return MongoObjectFactory->GetLogon().LogonByParams(Params);
      if (HasSessionSection("TargetDB"))
        return MongoObjectFactory->GetLogon().LogonBySection(SessionFile, "TargetDB");
      Logger->Error("Can not logon Target DB, no cmd params, no ini values.");
      return false;
    }
    return true;
  } catch (const std::exception& error) {
    Logger->Error(error.what());
    return false;
  }
}

void TBrannocCmdLineProcessor::RunSession() {
  if (!FileExists(SessionFile)) {
    Logger->Error("session file: " + SessionFile + " not exists.");
    Fail(ExitSessionInvalid);
    return;
  }
  Logger->Info(SessionFile);
  if (!SessionObjectFactory->IsSessionFile(SessionFile)) {
    Logger->Error("invalid session file: " + SessionFile);
    Fail(ExitSessionInvalid);
    return;
  }
  // Locks this run takes (one run per target collection) name it for the runs they refuse.
  TRunLock::SetHolderDescription("the session " + ExpandFileName(SessionFile));
  // The handler is given the StopRequest that the stop signals set, so a signal can stop the run.
  TConvertSessionCmdHandler handler(*SessionObjectFactory, &StopRequest, Resume);
  try {
    const int code = handler.Run(SessionFile, LogFile);
    // Any non-success code of the run becomes the processor's exit code.
    if (code != ExitSuccess) Fail(code);
  } catch (...) {
    // Loading the session (or building its outputer or executor) failed; the guard of Run logs it.
    Fail(ExitSessionInvalid);
    // The exit code is set first; the exception then still reaches the caller.
    throw;
  }
}

}  // namespace vod

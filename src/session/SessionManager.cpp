/*
 * Implements the session save workflow. ValidateSessionFileName completes the name typed in the
 * save dialog and creates the file if needed. TSessionSaver asks the user and runs the dialog
 * through slots, recording whether a batch file was requested. TSessionManager builds a fresh
 * saver from its own slots for each call and, after saving, runs its batch-file slot when asked.
 */
#include "session/SessionManager.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/base/Folders.h"
#include "app/base/TextUtils.h"
#include "session/TaskSession.h"

namespace vod {
namespace {

// Creates a new file holding one empty line; returns 0 or the errno of the failure.
int CreateWithEmptyLine(const std::string& path) {
  // O_EXCL makes the call fail with EEXIST if the file appeared after the existence check, instead
  // of truncating it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  const char line[] = "\r\n";
  int err = 0;
  // A short write with errno still zero reports EIO, so a failed write never returns 0.
  if (::write(fd, line, 2) != 2) err = errno ? errno : EIO;
  if (::close(fd) != 0 && err == 0) err = errno;
  // A file that was created but not fully written is removed again.
  if (err != 0) ::unlink(path.c_str());
  return err;
}

}  // namespace

TSessionFileNameCheck ValidateSessionFileName(const std::string& enteredName,
                                              const std::string& defaultExt) {
  TSessionFileNameCheck check;
  std::string name = Trim(enteredName);
  if (name.empty()) {
    check.Error = "Please choose/enter Sessoin file.";
    return check;
  }
  // Only a name without '/' counts as bare; for example, "my session" becomes
  // <documents>/Vodrelle/my_session.<defaultExt>.
  if (name.find('/') == std::string::npos) {
    name = ReplaceAll(name, " ", "_");
    const std::string folder = DocumentsFolder() + "/Vodrelle";
    try {
      ForceDirectories(folder);
    } catch (const std::exception&) {
      // Creating the file below fails too and reports why.
    }
    name = folder + "/" + name;
  }
  // An extension is added only when the name has none.
  if (ExtractFileExt(name).empty()) name += "." + defaultExt;
  check.FileName = name;
  // An existing file is accepted without being opened or changed.
  if (FileExists(name)) {
    check.Valid = true;
    return check;
  }
  if (const int err = CreateWithEmptyLine(name); err != 0) {
    check.Error = "Can not create Session file \"" + name + "\": " + std::strerror(err) +
                  ", please select another file.";
    return check;
  }
  check.Valid = true;
  return check;
}

std::string SaveDialogDescription(const std::string& sessionCaption) {
  return "Save Session (" + ReplaceAll(sessionCaption, "\r\n", "  ") + ")";
}

TSessionSaver::TSessionSaver(TTaskSession& session, TConfirmSlot confirm,
                             TSaveDialogSlot saveDialog)
    : session_(session), confirm_(std::move(confirm)), saveDialog_(std::move(saveDialog)) {}

bool TSessionSaver::Check() {
  // An empty or unmodified session never causes a question to be asked.
  if (session_.IsEmpty() || !session_.IsModified()) return false;
  if (!confirm_) return false;
  return confirm_("Save changed session now?\r\n" + session_.GetCaption());
}

bool TSessionSaver::Save() {
  // The flag is reset first, so a cancelled dialog does not keep the answer from a previous call.
  makeBatchFile_ = false;
  if (!saveDialog_) return false;
  TSessionSaveRequest request;
  request.Description = SaveDialogDescription(session_.GetCaption());
  request.FileName = session_.FileName;
  request.FileFilter = session_.FileFilter;
  request.DefaultExt = session_.DefaultExt;
  if (!saveDialog_(request)) return false;
  session_.SaveToFile(request.FileName);
  makeBatchFile_ = request.MakeBatchFile;
  return true;
}

bool TSessionManager::QuerySaveChanged(TTaskSession& session) const {
  return TSessionSaver(session, Confirm, SaveDialog).Check();
}

bool TSessionManager::SaveSession(TTaskSession& session) const {
  TSessionSaver saver(session, Confirm, SaveDialog);
  saver.Save();
  // The result depends on whether the file exists, not on whether Save ran, so a cancelled dialog
  // still returns true for a session that already has an existing file.
  const bool exists = !session.FileName.empty() && FileExists(session.FileName);
  if (exists && saver.MakeBatchFile() && MakeBatchFile) MakeBatchFile(session.FileName);
  return exists;
}

}  // namespace vod

#pragma once

#include <functional>
#include <string>

namespace vod {

class TTaskSession;

// Result of checking the file name entered in the save dialog.
struct TSessionFileNameCheck {
  bool Valid = false;
  std::string FileName;  // the completed name (also when the check failed after completing it)
  std::string Error;     // the message to show when not valid
};

// Checks and completes the session file name entered in the save dialog: a name without folder
// goes (blanks replaced by "_") into the folder "Vodrelle" of the user's documents folder, a name
// without extension gets "." + defaultExt, and a file that does not exist yet is created holding
// one empty line. Error texts: "Please choose/enter Sessoin file." for an empty name;
// "Can not create Session file \"<name>\": <system text>, please select another file." when the
// file cannot be created.
TSessionFileNameCheck ValidateSessionFileName(const std::string& enteredName,
                                              const std::string& defaultExt);

// What the save dialog is shown with, and what it answers.
struct TSessionSaveRequest {
  std::string Caption = "Save Session";
  std::string Description;  // "Save Session (" + session caption, CR LF as two blanks, + ")"
  std::string FileName;     // in: the session's file name; out: the chosen, validated name
  std::string FileFilter;
  std::string DefaultExt;
  bool MakeBatchFile = false;  // out: "Save && Make Batch File" was pressed
};

// A yes/no question to the user; true for Yes.
using TConfirmSlot = std::function<bool(const std::string& question)>;
// Runs the save dialog; true when the user confirmed a valid name.
using TSaveDialogSlot = std::function<bool(TSessionSaveRequest& request)>;
// Makes a batch file that runs the session file.
using TMakeBatchFileSlot = std::function<void(const std::string& sessionFile)>;

// "Save Session (" + caption with every CR LF replaced by two blanks + ")".
std::string SaveDialogDescription(const std::string& sessionCaption);

// Short-lived helper of the session manager: holds the session and the make-batch-file flag.
class TSessionSaver {
 public:
  TSessionSaver(TTaskSession& session, TConfirmSlot confirm, TSaveDialogSlot saveDialog);

  // The session is not empty, it is modified, and the user answers Yes to
  // "Save changed session now?" + CR LF + the session's caption. Without a question slot the
  // answer is No.
  bool Check();
  // Runs the save dialog; when the user confirms, saves the session under the chosen name and
  // records the make-batch-file flag. Without a dialog slot nothing is saved.
  bool Save();
  bool MakeBatchFile() const { return makeBatchFile_; }

 private:
  TTaskSession& session_;
  TConfirmSlot confirm_;
  TSaveDialogSlot saveDialog_;
  bool makeBatchFile_ = false;
};

// The save workflow of the application; the user-interface layer binds the slots.
class TSessionManager {
 public:
  // True when the session should be saved (see TSessionSaver::Check).
  bool QuerySaveChanged(TTaskSession& session) const;
  // Runs the save dialog and saves; returns whether the session file exists afterwards. When it
  // exists and the user chose "Save && Make Batch File", MakeBatchFile runs for the file.
  bool SaveSession(TTaskSession& session) const;

  TConfirmSlot Confirm;
  TSaveDialogSlot SaveDialog;
  TMakeBatchFileSlot MakeBatchFile;
};

}  // namespace vod

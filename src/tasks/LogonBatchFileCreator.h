#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/base/Object.h"
#include "tasks/BatchOptions.h"

namespace vod {

class TLogonOption;

// The "Create Batch File" dialog without its widgets: what it shows, how its buttons act. The
// windowed front end shows it (ShowModal) and binds the slots; everything else is here.
class TLogonBatchFileCreateDlg : public TObject {
 public:
  static constexpr const char* Caption = "Create Batch File";
  static constexpr const char* BatchFileFilter = "Shell scripts (*.sh)|*.sh";
  static constexpr const char* BatchFileExt = "sh";

  TLogonBatchFileCreateDlg(TLogonOption* source, TLogonOption* target);

  // The edits.
  std::string SessionFile, LogFile, BatchFile;
  // The labels, filled by FillLabels.
  std::string SourceDBType, SourceDBOptionString, DestDBType, DestDBOptionString;

  // Session, log and script names from a session file: its extension becomes ".log" and ".sh".
  void FillFromSessionFile(const std::string& sessionFile);
  void FillLabels();
  // Runs the dialog: fills the labels, shows it; true when the script was written.
  bool Run();
  // Button "OK": validate, write the logon sections and the script, report; true when written.
  bool Ok();
  // Button "Create && Schedule Task": the same, then opens the task list for the script.
  bool CreateAndScheduleTask();

  TLogonBatchOptions& Options() { return options_; }

  // Slots the front end binds. ShowModal returns true when the script was written.
  std::function<bool(TLogonBatchFileCreateDlg&)> ShowModal;
  std::function<void(const std::string&)> ShowMessage;
  std::function<void(const std::string&)> OpenInEditor;
  std::function<void(const std::string&)> OpenTaskList;

 private:
  bool ValidateAndSave();
  TLogonBatchOptions options_;
};

// Makes the batch-file dialog for the application's two logon options.
class TBatchFileCreator : public TObject {
 public:
  std::string Kind;
  virtual std::unique_ptr<TLogonBatchFileCreateDlg> CreateDialog() = 0;
  // Creates the dialog, runs it, frees it; true when a script was written.
  bool Show();
  bool ShowForSession(const std::string& sessionFile);
};

class TLogonBatchFileCreator : public TBatchFileCreator {
 public:
  TLogonOption* SourceLogonOption = nullptr;  // not owned
  TLogonOption* TargetLogonOption = nullptr;  // not owned
  // Gives every dialog its slots (the windowed front end sets this).
  std::function<void(TLogonBatchFileCreateDlg&)> PrepareDialog;

  std::unique_ptr<TLogonBatchFileCreateDlg> CreateDialog() override;
};

}  // namespace vod

/*
 * Drives the batch-file dialog apart from its widgets. A creator builds a dialog around the two
 * logon options and lets PrepareDialog bind its slots. Run fills the labels and hands the dialog
 * to ShowModal, whose buttons call Ok or CreateAndScheduleTask. Both buttons copy the three edits
 * into the logon batch options, validate them, and save the logon sections and the script.
 */
#include "tasks/LogonBatchFileCreator.h"

#include "app/base/Folders.h"
#include "app/base/LogonOption.h"

namespace vod {
TLogonBatchFileCreateDlg::TLogonBatchFileCreateDlg(TLogonOption* source, TLogonOption* target) {
  options_.SourceLogonOption = source;
  options_.TargetLogonOption = target;
}

void TLogonBatchFileCreateDlg::FillFromSessionFile(const std::string& sessionFile) {
  // The file's own extension is replaced, not the first place where its text occurs: a folder
  // named like the extension must not send the log into a folder that does not exist.
  SessionFile = sessionFile;
  LogFile = ChangeFileExt(sessionFile, ".log");
  BatchFile = ChangeFileExt(sessionFile, ".sh");
}

void TLogonBatchFileCreateDlg::FillLabels() {
  if (TLogonOption* source = options_.SourceLogonOption) {
    // The type label is set only when the option has a type name. The option string is shown with
    // its password masked.
    if (!source->GetDBTypeName().empty()) SourceDBType = source->GetDBTypeName() + " (Source DB)";
    SourceDBOptionString = MaskPasswordParams(source->GetCmdLineParams());
  }
  if (TLogonOption* target = options_.TargetLogonOption) {
    if (!target->GetDBTypeName().empty()) DestDBType = target->GetDBTypeName() + " (Target DB)";
    DestDBOptionString = MaskPasswordParams(target->GetCmdLineParams());
  }
}

bool TLogonBatchFileCreateDlg::Run() {
  FillLabels();
  // Without a bound ShowModal, nothing is shown and no script counts as written.
  return ShowModal ? ShowModal(*this) : false;
}

bool TLogonBatchFileCreateDlg::ValidateAndSave() {
  // The edits are copied in on every press, so the options always use what the dialog shows at
  // that moment.
  options_.SessionFile = SessionFile;
  options_.LogFile = LogFile;
  options_.BatchFile = BatchFile;
  if (!options_.Validate()) {
    // A validation failure shows the message and writes nothing.
    if (ShowMessage) ShowMessage(options_.ErrorMessage);
    return false;
  }
  options_.Save();
  return true;
}

bool TLogonBatchFileCreateDlg::Ok() {
  if (!ValidateAndSave()) return false;
  if (ShowMessage) ShowMessage("File " + BatchFile + " Created.");
  if (OpenInEditor) OpenInEditor(BatchFile);
  return true;
}

bool TLogonBatchFileCreateDlg::CreateAndScheduleTask() {
  if (!ValidateAndSave()) return false;
  // Unlike Ok, this shows no confirmation message and opens no editor.
  if (OpenTaskList) OpenTaskList(BatchFile);
  return true;
}

bool TBatchFileCreator::Show() {
  return CreateDialog()->Run();
}

bool TBatchFileCreator::ShowForSession(const std::string& sessionFile) {
  std::unique_ptr<TLogonBatchFileCreateDlg> dialog = CreateDialog();
  // The names are filled before Run, so the dialog opens with them.
  dialog->FillFromSessionFile(sessionFile);
  return dialog->Run();
}

std::unique_ptr<TLogonBatchFileCreateDlg> TLogonBatchFileCreator::CreateDialog() {
  auto dialog = std::make_unique<TLogonBatchFileCreateDlg>(SourceLogonOption, TargetLogonOption);
  // Slots are bound before the dialog is returned, so Run can show it right away.
  if (PrepareDialog) PrepareDialog(*dialog);
  return dialog;
}

}  // namespace vod

/*
 * Controllers and views for two summary pages of the wizard: which rows to convert, and how many
 * errors to allow with the log file to write. On the rows page, a combo offers "All" or "Part",
 * and the row and skip spins are shown only for a choice other than "All". On the misc page, every
 * non-empty log file name, whether typed or picked in a save dialog, is opened for appending
 * straight away and created if missing. A failure shows the system error and clears the name. A
 * new misc page starts with a dated log file in the application data folder.
 */
#include "wizard/control/SummaryControllers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "app/base/AppSettings.h"
#include "app/base/Folders.h"
#include "app/base/TextUtils.h"
#include "gui/control/DialogFactory.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"

namespace vod {

// Rows.

TConvertRowsSelectView::TConvertRowsSelectView(TConvertRowsSelectUIPackage& package)
    : TDataConvertView(package), parts_(package) {
  // Defaults: "All", both spins at zero and hidden.
  parts_.cbbConvertRows->SetItems({"All", "Part"});
  parts_.cbbConvertRows->SetItemIndex(0);
  for (TSpinControl* spin : {parts_.edtConvertRows, parts_.edtSkipRows}) {
    spin->SetMinimum(0);
    spin->SetValue(0);
  }
  ShowSpins(false);
}

void TConvertRowsSelectView::ShowSpins(bool shown) {
  parts_.edtConvertRows->SetVisible(shown);
  parts_.edtSkipRows->SetVisible(shown);
  parts_.lblSkipRows->SetVisible(shown);
}

TConvertRowsSelectOptions& TConvertRowsSelectController::Options() const {
  auto* options = dynamic_cast<TConvertRowsSelectOptions*>(Model);
  if (!options) throw Exception(ClassName() + ": the model is not a rows selection");
  return *options;
}

void TConvertRowsSelectController::CreateView() {
  auto& package = dynamic_cast<TConvertRowsSelectUIPackage&>(*UIPackage);
  auto view = std::make_unique<TConvertRowsSelectView>(package);
  TConvertRowsSelectView* v = view.get();
  View = std::move(view);
  v->RegisterEvent(*package.cbbConvertRows, "OnChange", [v, &package] {
    // The spins appear for any text other than exactly "All".
    v->ShowSpins(package.cbbConvertRows->Text() != "All");
    v->Changed(package.cbbConvertRows);
  });
  v->RegisterEvent(*package.edtConvertRows, "OnChange");
  v->RegisterEvent(*package.edtSkipRows, "OnChange");
}

void TConvertRowsSelectController::LoadFromModel() {
  TConvertRowsSelectOptions& options = Options();
  auto& view = static_cast<TConvertRowsSelectView&>(*View);
  TMutedEvents muted(&view);
  view.Parts().cbbConvertRows->Select(options.LoadRowsType);
  // The spins' visibility follows the saved type, compared with SameText against "part".
  view.ShowSpins(SameText(options.LoadRowsType, "part"));
  view.Parts().edtConvertRows->SetValue(options.LoadRows);
  view.Parts().edtSkipRows->SetValue(options.SkipRows);
}

void TConvertRowsSelectController::SaveToModel() {
  TConvertRowsSelectOptions& options = Options();
  auto& parts = static_cast<TConvertRowsSelectView&>(*View).Parts();
  options.LoadRowsType = parts.cbbConvertRows->Text();
  // With "All", LoadRows is saved as 0 whatever the spin shows (e.g. 500 becomes 0), while
  // SkipRows is saved in both cases.
  options.LoadRows = options.LoadRowsType != "All" ? parts.edtConvertRows->Value() : 0;
  options.SkipRows = parts.edtSkipRows->Value();
}

// Errors and log file.

std::string DefaultLogFileName() {
  // localtime_r fills a caller-owned tm, and the name is the local date as an eight-digit
  // year-month-day stamp plus ".log".
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char day[16];
  std::strftime(day, sizeof day, "%Y%m%d", &local);
  return ApplicationDataFolder(kProductName) + day + ".log";
}

std::string PrepareLogFile(const std::string& path) {
  const bool existed = FileExists(path);
  // O_APPEND keeps existing content and O_CREAT makes a missing file, with 0666 reduced by the
  // umask. The return value is the strerror text, or "" on success.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return std::strerror(errno);
  int err = 0;
  // Only a newly created file gets the CRLF. A failed write with errno left at 0 is reported as
  // EIO.
  if (!existed && ::write(fd, "\r\n", 2) != 2) err = errno ? errno : EIO;
  // A close error is reported only when the write did not already fail.
  if (::close(fd) != 0 && err == 0) err = errno;
  return err == 0 ? "" : std::strerror(err);
}

TConvertMiscView::TConvertMiscView(TConvertMiscUIPackage& package)
    : TDataConvertView(package), parts_(package) {
  parts_.edtErrorsToAllow->SetMinimum(0);
  parts_.edtErrorsToAllow->SetValue(0);
  parts_.edtLogFile->Filter = "Log File (*.log)|*.log";
  parts_.edtLogFile->DefaultExt = "log";
}

void TConvertMiscView::LogFileChanged() {
  TFileNameControl& edit = *parts_.edtLogFile;
  const std::string name = edit.Text();
  // An empty name is accepted without touching the file system.
  if (!name.empty()) {
    const std::string reason = PrepareLogFile(name);
    if (!reason.empty()) {
      ShowMessage("Can not create log file \"" + name + "\": " + reason +
                  ", please select another file.");
      // Muted so that clearing the text does not call LogFileChanged again; the change is still
      // reported below, with the empty name.
      TMutedEvents muted(this);
      edit.SetText("");
    }
  }
  Changed(&edit);
}

TConvertMiscOptions& TConvertMiscController::Options() const {
  auto* options = dynamic_cast<TConvertMiscOptions*>(Model);
  if (!options) throw Exception(ClassName() + ": the model is not the miscellaneous options");
  return *options;
}

void TConvertMiscController::CreateView() {
  auto& package = dynamic_cast<TConvertMiscUIPackage&>(*UIPackage);
  auto view = std::make_unique<TConvertMiscView>(package);
  TConvertMiscView* v = view.get();
  View = std::move(view);
  v->RegisterEvent(*package.edtErrorsToAllow, "OnChange");
  v->RegisterEvent(*package.edtLogFile, "OnChange", [v] { v->LogFileChanged(); });
  package.edtLogFile->Event("OnButtonClick") = [v, &package] {
    TFileDialogRequest request;
    request.Caption = "Log File";
    request.Filter = package.edtLogFile->Filter;
    request.DefaultExt = package.edtLogFile->DefaultExt;
    request.FileName = package.edtLogFile->Text();
    // The chosen name is set without muting events, so it takes the same path as typed text.
    if (const auto file = v->Dialogs().AskSaveFileName(request)) package.edtLogFile->SetText(*file);
  };
  // A new page logs into today's file of the application data folder.
  package.edtLogFile->SetText(DefaultLogFileName());
}

void TConvertMiscController::LoadFromModel() {
  TConvertMiscOptions& options = Options();
  auto& parts = static_cast<TConvertMiscView&>(*View).Parts();
  // Muted so that loading a saved name does not open or create the file.
  TMutedEvents muted(View.get());
  parts.edtErrorsToAllow->SetValue(options.ErrorsToAllow);
  parts.edtLogFile->SetText(options.LogFile);
}

void TConvertMiscController::SaveToModel() {
  TConvertMiscOptions& options = Options();
  auto& parts = static_cast<TConvertMiscView&>(*View).Parts();
  // The spin value is narrowed to int for the options.
  options.ErrorsToAllow = static_cast<int>(parts.edtErrorsToAllow->Value());
  options.LogFile = parts.edtLogFile->Text();
}

}  // namespace vod

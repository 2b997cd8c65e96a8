#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/base/Registry.h"
#include "app/base/TextUtils.h"
#include "mainwindow/tools/control/DefinedValuesParser.h"

namespace vod {

class TDialogFactory;
class TJobRunner;
class TSqlResultSet;
class TStatementCanceller;
class TUniConnection;

// The recently used SQL files ("Software\Quendrix\Vodrelle\SqlFileList"); only recorded.
class TSqlMruList : public TMruList {
 public:
  TSqlMruList() : TMruList("Software\\Quendrix\\Vodrelle\\SqlFileList") {}
};

// The SQL window's logic: runs the editor's text (or its selection) on the source connection's
// runner, keeps what the info memo, the status bar and the grid show, and loads and saves SQL
// files. Lives on the window's thread.
class TSqlFormController {
 public:
  TSqlFormController(TUniConnection& connection, TJobRunner& runner, TDialogFactory& dialogs);
  ~TSqlFormController();
  TSqlFormController(const TSqlFormController&) = delete;
  TSqlFormController& operator=(const TSqlFormController&) = delete;

  // "Run": the selection when there is one, else the whole text. Defined values are substituted
  // and macros asked for ("Set Value"); then the statements run on the runner. Nothing happens
  // while a run is going on.
  void Run(const std::string& text, const std::string& selection = "");
  bool Running() const { return running_; }
  // The window closes: a statement that runs is canceled on the server (bounded wait) and the
  // result's cursor is ended. Results that arrive later go nowhere.
  void Close();

  // What the window shows.
  const TStringList& InfoLines() const { return info_; }
  std::string InfoText() const { return JoinText(info_, "\r\n"); }
  bool InfoRed() const { return red_; }
  bool InfoShown() const { return infoShown_; }
  bool GridShown() const { return static_cast<bool>(result_); }
  const std::string& StatusText() const { return status_; }
  // The open result (null when the last run returned no rows).
  TSqlResultSet* Result() const { return result_.get(); }
  // The text the last run sent, after substitutions.
  const std::string& LastText() const { return lastText_; }
  // The defined values of the last run.
  const TDefinedValuesParser& Defines() const { return defines_; }

  // The cached edits of the grid go to the table; a failure is added to the info memo in red.
  void PostEdits();

  // Files: "Open Sql File" / "Save Sql" (the dialogs are the window's).
  std::string LoadFile(const std::string& fileName);
  // Nothing when text is empty; otherwise saves, records the file and says
  // "Sql File \"<file>\" Saved". False when nothing was saved.
  bool SaveFile(const std::string& fileName, const std::string& text);
  TSqlMruList& RecentFiles() { return mru_; }

  // The state changed (owner's thread).
  std::function<void()> OnChanged;
  // A new result replaced the grid's rows (before OnChanged).
  std::function<void()> OnResultChanged;
  // Asks for a macro's value: caption, prompt; empty optional when cancelled.
  std::function<std::optional<std::string>(const std::string& caption, const std::string& prompt)>
      AskValue;
  // Rows per block of the grid.
  int BlockRows = 200;

 private:
  struct TRunState;
  void Changed();
  void Finish(const std::shared_ptr<TRunState>& state);

  TUniConnection& connection_;
  TJobRunner& runner_;
  TDialogFactory& dialogs_;
  TDefinedValuesParser defines_;
  TSqlMruList mru_;
  std::shared_ptr<TStatementCanceller> canceller_;
  std::shared_ptr<bool> alive_;
  std::shared_ptr<TSqlResultSet> result_;
  TStringList info_;
  bool red_ = false;
  bool infoShown_ = false;
  bool running_ = false;
  std::string status_;
  std::string lastText_;
};

}  // namespace vod

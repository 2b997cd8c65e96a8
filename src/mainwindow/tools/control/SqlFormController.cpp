/*
 * Drives the runs of one SQL window. Run prepares the text on the window's thread by substituting
 * defined values and asking for macros. It then hands the statements to the runner as a job whose
 * progress, result and error callbacks come back to the owner and update info_, status_ and
 * result_. A shared bool, alive_, is read through weak pointers so late callbacks can tell that
 * the controller was closed or destroyed. running_ blocks a second Run until the first finishes or
 * fails.
 */
#include "mainwindow/tools/control/SqlFormController.h"

#include "app/base/Exception.h"
#include "app/base/Log.h"
#include "gui/control/DialogFactory.h"
#include "gui/control/JobRunner.h"
#include "mainwindow/tools/control/SqlResultSet.h"
#include "mainwindow/tools/control/SqlRunner.h"
#include "mainwindow/tools/control/TextFiles.h"
#include "source/StatementCanceller.h"

namespace vod {

// The data the completion callback needs from one run: the start time for the elapsed seconds, and
// whether record counting was asked for.
struct TSqlFormController::TRunState {
  std::chrono::steady_clock::time_point start;
  bool counting = true;
};

TSqlFormController::TSqlFormController(TUniConnection& connection, TJobRunner& runner,
                                       TDialogFactory& dialogs)
    : connection_(connection),
      runner_(runner),
      dialogs_(dialogs),
      canceller_(std::make_shared<TStatementCanceller>()),
      alive_(std::make_shared<bool>(true)) {}

TSqlFormController::~TSqlFormController() {
  Close();
}

void TSqlFormController::Changed() {
  if (OnChanged) OnChanged();
}

void TSqlFormController::Close() {
  // Close acts once; the destructor's call after an explicit Close does nothing.
  if (!*alive_) return;
  *alive_ = false;
  if (running_) canceller_->Cancel();
  running_ = false;
  // Moving result_ out nulls it before OnResultChanged, so the grid sees no result while previous
  // still holds the old rows; they are freed when the function returns.
  const std::shared_ptr<TSqlResultSet> previous = std::move(result_);
  if (OnResultChanged) OnResultChanged();
  // The rows go; their cursor ends on the runner.
}

void TSqlFormController::Run(const std::string& text, const std::string& selection) {
  if (running_ || !*alive_) return;
  auto state = std::make_shared<TRunState>();
  state->start = std::chrono::steady_clock::now();
  status_.clear();
  info_ = {"Executing..."};
  red_ = false;
  infoShown_ = true;
  std::string sql = selection.empty() ? text : selection;
  GlobalLogger().Debug(sql);
  // Defined values, then the macros the text still holds.
  TStringList lines = SplitText(ReplaceAll(sql, "\r\n", "\n"), "\n");
  // The parser reads the lines through a pointer, so the pointer is cleared before the local lines
  // go out of scope.
  defines_.SetLines(&lines);
  defines_.Parse();
  defines_.SetLines(nullptr);
  sql = defines_.Substitute(sql);
  // Only the macros still present after substitution are asked for, searched in the text without
  // its define lines.
  const TStringList macros = FindMacros(WithoutDefineLines(sql));
  if (!macros.empty()) {
    // When AskValue is set, it takes the place of the dialog.
    const auto ask = [this](const std::string& caption, const std::string& prompt) {
      return AskValue ? AskValue(caption, prompt) : dialogs_.AskText(caption, prompt, "");
    };
    sql = ApplyMacros(sql, AskMacroValues(macros, ask));
  }
  lastText_ = sql;
  const bool script = !IsQueryText(sql);
  state->counting = CountsRecords(sql);
  running_ = true;
  Changed();

  // The job runs on the runner's thread, so it gets copied pointers and values rather than reading
  // members.
  TUniConnection* connection = &connection_;
  TJobRunner* runner = &runner_;
  std::shared_ptr<TStatementCanceller> canceller = canceller_;
  std::weak_ptr<bool> alive = alive_;
  const int blockRows = BlockRows;
  const bool counting = state->counting;
  RunJob<TSqlRunResult>(
      runner_,
      [this, connection, runner, canceller, alive, sql, counting, script, blockRows] {
        TSqlRunner run(*connection);
        run.BlockRows = blockRows;
        // Progress arrives on the runner's thread; AskOwner moves the update to the owner's
        // thread, where alive is checked before info_ is touched.
        run.OnProgress = [this, runner, alive](std::int64_t total) {
          // The window shows the count and goes on drawing meanwhile.
          runner->AskOwner([this, alive, total] {
            const auto living = alive.lock();
            if (!living || !*living || info_.empty()) return true;
            info_[0] = "Executing... " + std::to_string(total) + " Affected";
            Changed();
            return true;
          });
        };
        TSqlRunResult result = run.Run(sql, counting, script, canceller.get());
        // A window that closed meanwhile leaves nothing behind on the server.
        if (canceller->Canceled() && result.Cursor) {
          result.Cursor->Close();
          result.Cursor.reset();
        }
        return result;
      },
      [this, alive, runner, state](TSqlRunResult result) {
        const auto living = alive.lock();
        if (!living || !*living) {
          // For a closed window the rows are not kept, but their cursor is still closed on the
          // runner.
          if (std::shared_ptr<TPgHoldCursor> cursor = result.Cursor)
            runner->PostQuiet([cursor] { cursor->Close(); });
          return;
        }
        running_ = false;
        // The grid lets go of the old rows (OnResultChanged) before they go.
        const std::shared_ptr<TSqlResultSet> previous = std::move(result_);
        const std::int64_t elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - state->start)
                                         .count();
        if (!result.Errors.empty()) {
          info_.insert(info_.end(), result.Errors.begin(), result.Errors.end());
          red_ = true;
        }
        // info_ began as {"Executing..."}, and the errors were appended after it, so dropping the
        // first line leaves only the errors.
        if (!info_.empty()) info_.erase(info_.begin());  // "Executing..."
        const std::string seconds = SecondsText(elapsed);
        if (result.HasRows) {
          // A count is shown only when counting was asked for and the run reported one: a
          // RecordCount of 1234 gives "1234 record(s)  " followed by the seconds text.
          const bool counted = state->counting && result.RecordCount.has_value();
          status_ = (counted ? std::to_string(*result.RecordCount) + " record(s)  " : "") +
                    seconds + " second(s)";
          if (result.Affected > 0) info_.push_back(std::to_string(result.Affected) + " Affected");
          // With rows, the info memo is shown only for errors or affected rows.
          infoShown_ = red_ || result.Affected > 0;
          result_ = std::make_shared<TSqlResultSet>(connection_, runner_, std::move(result));
          result_->BlockRows = BlockRows;
        } else {
          result_.reset();
          infoShown_ = true;
          info_.push_back(std::to_string(result.Affected) + " Affected");
          info_.push_back(seconds + " seconds. ");
        }
        if (OnResultChanged) OnResultChanged();
        Changed();
      },
      [this, alive](const std::string& error) {
        const auto living = alive.lock();
        if (!living || !*living) return;
        running_ = false;
        // A failure replaces every info line, "Executing..." included, with the single error.
        info_ = {error};
        red_ = true;
        infoShown_ = true;
        Changed();
      });
}

void TSqlFormController::PostEdits() {
  if (!result_ || !result_->HasEdits()) return;
  std::weak_ptr<bool> alive = alive_;
  // The apply finishes later, possibly after the window has closed, so alive is checked before
  // info_ is touched.
  result_->ApplyEdits([this, alive](const std::optional<std::string>& error) {
    const auto living = alive.lock();
    if (!living || !*living) return;
    if (error) {
      info_.push_back(*error);
      red_ = true;
      infoShown_ = true;
    }
    Changed();
  });
}

std::string TSqlFormController::LoadFile(const std::string& fileName) {
  std::string text = ReadTextFile(fileName);
  mru_.Add(fileName);
  return text;
}

bool TSqlFormController::SaveFile(const std::string& fileName, const std::string& text) {
  // Empty text writes nothing and leaves the recent list unchanged.
  if (text.empty()) return false;
  WriteTextFile(fileName, text);
  mru_.Add(fileName);
  dialogs_.ShowMessage("Sql File \"" + fileName + "\" Saved");
  return true;
}

}  // namespace vod

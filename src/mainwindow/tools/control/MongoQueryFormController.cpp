/*
 * Runs the query window's text on the job runner and keeps the memo lines, status text and paging
 * flags. Run drops the previous run, creates a TShellRun inside the job and takes its first page.
 * FetchMore asks the kept run_ for the next page. In both, the second lambda receives the page and
 * the third an error text, and each updates state here before firing OnResultsAdded and OnChanged.
 * The shared alive_ flag lets callbacks that arrive after Close do nothing but hand the run back
 * to the runner. running_ refuses a new Run or FetchMore until a callback clears it.
 */
#include "mainwindow/tools/control/MongoQueryFormController.h"

#include "app/base/Exception.h"
#include "app/base/Log.h"
#include "gui/control/DialogFactory.h"
#include "gui/control/JobRunner.h"
#include "mainwindow/tools/control/MongoShellRun.h"
#include "mainwindow/tools/control/SqlRunner.h"
#include "mainwindow/tools/control/TextFiles.h"
#include "mongo/MongoConnection.h"

namespace vod {

// One page carried from the runner to the callback: the texts, whether the run has nothing more,
// and the run's count of results so far.
struct TMongoQueryFormController::TPage {
  TStringList results;
  bool atEnd = true;
  std::int64_t shown = 0;
};

std::string QueryStatusText(std::int64_t shown, std::int64_t milliseconds) {
  // For example, shown 12 gives "First 12 records in ...", while 150 gives "150 records in ...".
  return (shown <= 20 ? "First " : "") + std::to_string(shown) + " records in " +
         SecondsText(milliseconds) + " seconds. ";
}

// alive_ starts true and is captured as a weak pointer by every job's callbacks, so they can test
// it even after this object is gone.
TMongoQueryFormController::TMongoQueryFormController(TMongoConnection& connection,
                                                     TJobRunner& runner, TDialogFactory& dialogs)
    : connection_(connection),
      runner_(runner),
      dialogs_(dialogs),
      alive_(std::make_shared<bool>(true)) {}

TMongoQueryFormController::~TMongoQueryFormController() {
  Close();
}

void TMongoQueryFormController::Changed() {
  if (OnChanged) OnChanged();
}

std::string TMongoQueryFormController::ResultText() const {
  return JoinText(results_, "\r\n");
}

void TMongoQueryFormController::Release(std::shared_ptr<TShellRun> run) {
  // A run is closed and destroyed where its wire is used: on the runner.
  if (run) runner_.PostQuiet([run = std::move(run)] { run->Close(); });
}

void TMongoQueryFormController::Close() {
  // A second Close, such as the destructor's after the window already closed, does nothing.
  if (!*alive_) return;
  *alive_ = false;
  Release(std::move(run_));
  run_.reset();
  more_ = false;
}

void TMongoQueryFormController::Run(const std::string& text) {
  // A Run is also refused after Close.
  if (running_ || !*alive_) return;
  start_ = std::chrono::steady_clock::now();
  status_.clear();
  GlobalLogger().Debug(text);
  // The cursor of the run before goes.
  Release(std::move(run_));
  run_.reset();
  // The connection is passed to the job as a pointer, so the lambda holds its address.
  TMongoConnection* connection = &connection_;
  results_.clear();
  shown_ = 0;
  more_ = false;
  running_ = true;
  Changed();
  const int pageSize = PageSize;
  // The run is created on the runner, so holder carries it back to whichever callback comes; the
  // error callback can then release a run whose Start or Next threw.
  auto holder = std::make_shared<std::shared_ptr<TShellRun>>();
  std::weak_ptr<bool> alive = alive_;
  RunJob<TPage>(
      runner_,
      [connection, text, pageSize, holder] {
        auto run = std::make_shared<TShellRun>(connection->GetWire(), text);
        *holder = run;
        run->Start();
        TPage page;
        page.results = run->Next(pageSize);
        page.atEnd = run->AtEnd();
        page.shown = run->Shown();
        // An exhausted run is closed on the runner at once, and the callback only releases it.
        if (page.atEnd) run->Close();
        return page;
      },
      [this, alive, holder](TPage page) {
        std::shared_ptr<TShellRun> run = std::move(*holder);
        const auto living = alive.lock();
        // If the window has closed meanwhile, the run is released and no state here changes.
        if (!living || !*living) {
          Release(std::move(run));
          return;
        }
        running_ = false;
        if (page.atEnd)
          Release(std::move(run));
        else
          run_ = std::move(run);
        more_ = !page.atEnd;
        shown_ = page.shown;
        results_ = std::move(page.results);
        const std::int64_t elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - start_)
                                         .count();
        // A run with no result still shows one line, "Empty".
        if (results_.empty()) results_.push_back("Empty");
        status_ = QueryStatusText(shown_, elapsed);
        if (OnResultsAdded) OnResultsAdded(0, results_.size());
        Changed();
      },
      [this, alive, holder](const std::string& error) {
        const auto living = alive.lock();
        if (!living || !*living) {
          Release(std::move(*holder));
          return;
        }
        running_ = false;
        Release(std::move(*holder));
        // An error mentioning "Unknown BSON element" shows as "Executed"; any other error shows
        // its message as the only line.
        results_ = {error.find("Unknown BSON element") != std::string::npos ? "Executed" : error};
        if (OnResultsAdded) OnResultsAdded(0, results_.size());
        Changed();
      });
}

void TMongoQueryFormController::FetchMore() {
  if (!CanFetchMore() || !run_) return;
  running_ = true;
  start_ = std::chrono::steady_clock::now();
  Changed();
  // The job holds its own reference, so the run survives even if Close drops run_ while the fetch
  // is on the runner.
  std::shared_ptr<TShellRun> run = run_;
  const int pageSize = PageSize;
  std::weak_ptr<bool> alive = alive_;
  RunJob<TPage>(
      runner_,
      [run = std::move(run), pageSize] {
        TPage page;
        page.results = run->Next(pageSize);
        page.atEnd = run->AtEnd();
        page.shown = run->Shown();
        if (page.atEnd) run->Close();
        return page;
      },
      [this, alive](TPage page) {
        const auto living = alive.lock();
        if (!living || !*living) return;
        running_ = false;
        more_ = !page.atEnd;
        // On the last page run_ goes to the runner for closing, and with more_ false CanFetchMore
        // turns false.
        if (page.atEnd) Release(std::move(run_));
        const std::size_t first = results_.size();
        const std::size_t count = page.results.size();
        results_.insert(results_.end(), page.results.begin(), page.results.end());
        shown_ = page.shown;
        const std::int64_t elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - start_)
                                         .count();
        status_ = QueryStatusText(shown_, elapsed);
        // An empty page reports no additions but still fires OnChanged.
        if (OnResultsAdded && count > 0) OnResultsAdded(first, count);
        Changed();
      },
      [this, alive](const std::string& error) {
        const auto living = alive.lock();
        if (!living || !*living) return;
        running_ = false;
        more_ = false;
        // A failed fetch ends the cursor and appends the error text as one more result line.
        Release(std::move(run_));
        const std::size_t first = results_.size();
        results_.push_back(error);
        if (OnResultsAdded) OnResultsAdded(first, 1);
        Changed();
      });
}

std::string TMongoQueryFormController::LoadFile(const std::string& fileName) {
  return ReadTextFile(fileName);
}

bool TMongoQueryFormController::SaveFile(const std::string& fileName, const std::string& text) {
  // Empty text writes no file and shows no message; the caller sees false.
  if (text.empty()) return false;
  WriteTextFile(fileName, text);
  dialogs_.ShowMessage("Mongo Query File \"" + fileName + "\" Saved");
  return true;
}

}  // namespace vod

#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/base/TextUtils.h"

namespace vod {

class TDialogFactory;
class TJobRunner;
class TMongoConnection;
class TShellRun;

// The MongoDB query window's logic: runs the editor's text on the MongoDB connection's runner and
// keeps what the result memo and the status bar show. A find or aggregate shows its first page of
// documents; "More" fetches the next page from the open cursor. Lives on the window's thread.
class TMongoQueryFormController {
 public:
  TMongoQueryFormController(TMongoConnection& connection, TJobRunner& runner,
                            TDialogFactory& dialogs);
  ~TMongoQueryFormController();
  TMongoQueryFormController(const TMongoQueryFormController&) = delete;
  TMongoQueryFormController& operator=(const TMongoQueryFormController&) = delete;

  // Documents per page.
  int PageSize = 100;

  // "Run": the text (nothing while a run or fetch is going on).
  void Run(const std::string& text);
  // "More": the next page of the open cursor.
  void FetchMore();
  bool Running() const { return running_; }
  bool CanFetchMore() const { return more_ && !running_; }
  // The window closes: the open cursor ends on the runner; later results go nowhere.
  void Close();

  // The result memo: one text per result; "Empty" when a run listed nothing; an error's
  // message; "Executed" for an error that names an "Unknown BSON element".
  const TStringList& Results() const { return results_; }
  std::string ResultText() const;
  // "First n records in s seconds. " (without "First " above 20 results).
  const std::string& StatusText() const { return status_; }
  std::int64_t Shown() const { return shown_; }

  // Files: ".mq" query files.
  std::string LoadFile(const std::string& fileName);
  // Nothing when text is empty; otherwise saves and says "Mongo Query File \"<file>\" Saved".
  bool SaveFile(const std::string& fileName, const std::string& text);

  std::function<void()> OnChanged;
  // New results were added (first index, count), before OnChanged.
  std::function<void(std::size_t first, std::size_t count)> OnResultsAdded;

 private:
  struct TPage;
  void Changed();
  void Release(std::shared_ptr<TShellRun> run);

  TMongoConnection& connection_;
  TJobRunner& runner_;
  TDialogFactory& dialogs_;
  std::shared_ptr<bool> alive_;
  std::shared_ptr<TShellRun> run_;
  TStringList results_;
  std::string status_;
  std::int64_t shown_ = 0;
  bool running_ = false;
  bool more_ = false;
  std::chrono::steady_clock::time_point start_;
};

// The status text of a run: ("First " when n <= 20) + n + " records in " + seconds +
// " seconds. ".
std::string QueryStatusText(std::int64_t shown, std::int64_t milliseconds);

}  // namespace vod

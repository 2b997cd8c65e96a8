#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace vod {

// Runs the work of one database connection, one job after another, away from the thread that
// owns the windows (the owner's thread). The core's connections are single-threaded objects:
// everything that touches a connection is posted to that connection's runner and nothing else
// touches it, so a connection is never used by two threads at once.
//
// Post is called on the owner's thread. The work runs on the runner's thread; afterwards `done`
// runs on the owner's thread with the failure message of the work (empty on success). A runner
// that is stopped drops the `done` of work that had not finished.
class TJobRunner {
 public:
  using TWork = std::function<void()>;
  using TDone = std::function<void(const std::optional<std::string>& error)>;

  TJobRunner() = default;
  TJobRunner(const TJobRunner&) = delete;
  TJobRunner& operator=(const TJobRunner&) = delete;
  virtual ~TJobRunner() = default;

  virtual void Post(TWork work, TDone done) = 0;
  // Bookkeeping that takes no time (recording a selection on a connection's objects): runs in
  // turn with the other work, has no result, and does not make the runner busy.
  virtual void PostQuiet(TWork work) = 0;
  // Whether posted work has not delivered its `done` yet (owner's thread).
  virtual bool Busy() const = 0;
  // Called from inside work: runs the question on the owner's thread (where dialogs may be
  // shown), waits and returns its answer. False when the runner is stopped meanwhile.
  virtual bool AskOwner(const std::function<bool()>& question) = 0;

  // Told on the owner's thread whenever Busy changes.
  std::function<void(bool busy)> OnBusyChanged;
};

// Runs every job at once on the calling thread: for controllers driven without windows.
class TInlineJobRunner : public TJobRunner {
 public:
  void Post(TWork work, TDone done) override;
  void PostQuiet(TWork work) override;
  bool Busy() const override { return depth_ > 0; }
  bool AskOwner(const std::function<bool()>& question) override { return question(); }

 private:
  int depth_ = 0;
};

// Runs the message of the exception that escapes work as the job's error; anything that is not
// a std::exception becomes "Unknown error.".
std::optional<std::string> RunCatching(const std::function<void()>& work);

// Posts work that produces a value: `ok` gets the value, `fail` the error message.
template <class R>
void RunJob(TJobRunner& runner, std::function<R()> work, std::function<void(R)> ok,
            std::function<void(const std::string&)> fail) {
  auto result = std::make_shared<std::optional<R>>();
  runner.Post([result, work = std::move(work)] { result->emplace(work()); },
              [result, ok = std::move(ok),
               fail = std::move(fail)](const std::optional<std::string>& error) {
                if (error) {
                  if (fail) fail(*error);
                } else if (ok) {
                  ok(std::move(**result));
                }
              });
}

}  // namespace vod

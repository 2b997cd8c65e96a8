#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "gui/control/JobRunner.h"

class QObject;

namespace vod {

// The job runner of one connection on a thread of its own. Created, used and destroyed on the
// thread that runs the Qt event loop (the owner's thread): results come back through that loop.
// Stop (run by the destructor) lets the running job finish, drops the jobs still waiting and
// every result not delivered yet; a question of the running job is answered "no".
class TThreadJobRunner : public TJobRunner {
 public:
  explicit TThreadJobRunner(std::string name);
  ~TThreadJobRunner() override;

  void Post(TWork work, TDone done) override;
  void PostQuiet(TWork work) override;
  bool Busy() const override { return pending_ > 0; }
  bool AskOwner(const std::function<bool()>& question) override;
  void Stop();
  // Whether the caller runs on this runner's thread.
  bool OnRunnerThread() const { return std::this_thread::get_id() == thread_.get_id(); }
  const std::string& Name() const { return name_; }

 private:
  void Loop();
  void Deliver(const TDone& done, const std::optional<std::string>& error);

  std::string name_;
  std::unique_ptr<QObject> context_;  // lives on the owner's thread; carries the results there
  std::mutex mutex_;
  std::condition_variable wake_;
  struct TJob {
    TWork work;
    TDone done;
    bool quiet = false;
  };
  std::deque<TJob> queue_;
  std::atomic<bool> stopping_{false};
  bool stopped_ = false;  // owner's thread
  int pending_ = 0;       // owner's thread: posted jobs whose result was not delivered yet
  std::thread thread_;
};

}  // namespace vod

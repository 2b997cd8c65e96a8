/*
 * Runs a connection's jobs on one std::thread fed by a mutex-guarded queue. Results are sent back
 * through a QObject living on the owner's thread, so Qt's queued invocation runs them in the event
 * loop. Post counts pending results and raises OnBusyChanged on the first one, Deliver lowers the
 * count when a result is handed over, and PostQuiet skips both. Stop sets stopping_ so the loop
 * exits after the running job, clears the queue and joins. AskOwner polls stopping_, so a job
 * waiting for an answer is released by Stop.
 */
#include "gui/ThreadJobRunner.h"

#include <pthread.h>

#include <QObject>

#include <chrono>

namespace vod {

TThreadJobRunner::TThreadJobRunner(std::string name)
    : name_(std::move(name)), context_(std::make_unique<QObject>()) {
  // The thread starts from the last member initialised, after name_ and context_ exist, because
  // Loop reads both.
  thread_ = std::thread([this] { Loop(); });
}

TThreadJobRunner::~TThreadJobRunner() {
  Stop();
}

void TThreadJobRunner::Stop() {
  stopped_ = true;
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  thread_.join();
  // Results still queued in the event loop find stopped_ set and are dropped, so the count is
  // reset here.
  pending_ = 0;
}

void TThreadJobRunner::Post(TWork work, TDone done) {
  if (stopped_) return;
  if (pending_++ == 0 && OnBusyChanged) OnBusyChanged(true);
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(work), std::move(done), false});
  }
  wake_.notify_one();
}

void TThreadJobRunner::PostQuiet(TWork work) {
  if (stopped_) return;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(work), {}, true});
  }
  wake_.notify_one();
}

void TThreadJobRunner::Loop() {
  // Linux limits thread names to 15 characters plus the terminator.
  pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
  for (;;) {
    TJob job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping takes precedence over queued work.
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    const std::optional<std::string> error = RunCatching(job.work);
    // Quiet jobs were never counted, so they deliver nothing.
    if (job.quiet) continue;
    TDone done = std::move(job.done);
    QMetaObject::invokeMethod(
        context_.get(), [this, done = std::move(done), error] { Deliver(done, error); },
        Qt::QueuedConnection);
  }
}

void TThreadJobRunner::Deliver(const TDone& done, const std::optional<std::string>& error) {
  if (stopped_) return;
  // The result belongs to the job; its consumer's failure must not stop the count.
  struct TCount {
    TThreadJobRunner& runner;
    ~TCount() {
      if (--runner.pending_ == 0 && runner.OnBusyChanged) runner.OnBusyChanged(false);
    }
  } count{*this};
  if (done) done(error);
}

bool TThreadJobRunner::AskOwner(const std::function<bool()>& question) {
  if (!OnRunnerThread()) return question();
  struct TAsk {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    bool answer = false;
  };
  auto ask = std::make_shared<TAsk>();
  QMetaObject::invokeMethod(
      context_.get(),
      [ask, question] {
        bool answer = false;
        try {
          answer = question();
        } catch (...) {
          answer = false;
        }
        {
          std::lock_guard lock(ask->mutex);
          ask->answer = answer;
          ask->done = true;
        }
        ask->answered.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(ask->mutex);
  // Stop joins this thread while the owner's loop waits: then the question is never shown.
  while (!ask->done) {
    if (stopping_) return false;
    ask->answered.wait_for(lock, std::chrono::milliseconds(50));
  }
  return ask->answer;
}

}  // namespace vod

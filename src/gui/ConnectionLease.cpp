/*
 * Keeps each runner of a set busy with a job that blocks until the lease lets go, so that the
 * window's own thread can use their connections alone. Each held runner has one THold, shared by
 * the blocked job and the lease: the job waits on its condition variable, and the lease sets done
 * to free it. Starting is reported back to the owner's thread through queued calls, and ready runs
 * once, when the last runner has started. TPause frees one runner for a scope and, on leaving it,
 * holds that runner again, spinning a nested event loop until it does.
 */
#include "gui/ConnectionLease.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <condition_variable>
#include <mutex>

#include "gui/control/JobRunner.h"

namespace vod {

struct TConnectionLease::THold {
  std::mutex mutex;
  std::condition_variable released;
  bool done = false;
  bool started = false;  // owner's thread
};

TConnectionLease::TConnectionLease(std::vector<TJobRunner*> runners)
    : runners_(std::move(runners)), context_(std::make_unique<QObject>()) {
  // Each slot stays null until Hold fills it, and Held treats a null slot as not held.
  holds_.resize(runners_.size());
}

TConnectionLease::~TConnectionLease() {
  Release();
}

void TConnectionLease::Hold(std::size_t index) {
  auto hold = std::make_shared<THold>();
  // The job captures its own copy of the shared pointer, so the THold outlives Release's reset
  // until the waiting job returns.
  holds_[index] = hold;
  QObject* context = context_.get();
  runners_[index]->Post(
      [this, hold, context] {
        // The holder runs: tell the owner (a lease gone by then drops the notice with its
        // context), then wait until the lease lets go.
        QMetaObject::invokeMethod(
            context,
            [this, hold] {
              hold->started = true;
              Started();
            },
            Qt::QueuedConnection);
        std::unique_lock lock(hold->mutex);
        // The predicate guards against spurious wakeups and against a release that came before the
        // wait began.
        hold->released.wait(lock, [&hold] { return hold->done; });
      },
      nullptr);
}

void TConnectionLease::Acquire(std::function<void()> ready) {
  ready_ = std::move(ready);
  for (std::size_t i = 0; i < runners_.size(); ++i) Hold(i);
}

bool TConnectionLease::Held() const {
  for (const auto& hold : holds_)
    if (!hold || !hold->started) return false;
  return true;
}

void TConnectionLease::Started() {
  // Reached for every start, including the one that follows a pause: once ready has run or the
  // lease was released, ready_ is empty and nothing more happens.
  if (!Held() || !ready_) return;
  // Moved out before the call, so ready can act on the lease, even acquire it again, without
  // running itself twice.
  std::function<void()> ready = std::move(ready_);
  ready_ = nullptr;
  ready();
}

void TConnectionLease::Release() {
  ready_ = nullptr;
  for (auto& hold : holds_) {
    if (!hold) continue;
    {
      // done is set under the mutex so that a job between checking the predicate and waiting
      // cannot miss the notification.
      std::lock_guard lock(hold->mutex);
      hold->done = true;
    }
    hold->released.notify_all();
    // The slot empties, so Held turns false and a later Release or TPause skips this runner.
    hold.reset();
  }
}

std::unique_ptr<TConnectionLease::TPause> TConnectionLease::Pause(const TJobRunner& runner) {
  for (std::size_t i = 0; i < runners_.size(); ++i)
    if (runners_[i] == &runner) return std::make_unique<TPause>(*this, i);
  // Null for a runner that is not part of this lease.
  return nullptr;
}

TConnectionLease::TPause::TPause(TConnectionLease& lease, std::size_t index)
    : lease_(lease), index_(index) {
  std::shared_ptr<THold>& hold = lease_.holds_[index_];
  if (!hold) return;
  {
    std::lock_guard lock(hold->mutex);
    hold->done = true;
  }
  hold->released.notify_all();
  // Until the destructor runs, this runner is free to take the jobs the window posts to it.
  hold.reset();
}

TConnectionLease::TPause::~TPause() {
  // Posts a new holding job: it runs only once the runner has finished whatever the window posted
  // during the pause.
  lease_.Hold(index_);
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
    const auto& hold = lease_.holds_[index_];
    if (hold && hold->started) loop.quit();
  });
  poll.start(5);
  // The nested loop is what delivers the job's queued start notice, which sets started on this
  // thread; without it the poll would wait forever.
  loop.exec();
}

}  // namespace vod

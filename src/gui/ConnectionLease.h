#pragma once

#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace vod {

class TJobRunner;

// Holds connection runners for a window that works on their connections itself (a wizard edits
// sessions whose models read both databases, and runs a conversion on a thread of its own): a
// job posted to each runner waits until the lease ends, so that nothing else touches the
// connections meanwhile, and whatever was posted before has finished once the lease is held.
// Used on the thread that runs the Qt event loop. Release the lease before the runners stop.
class TConnectionLease {
 public:
  explicit TConnectionLease(std::vector<TJobRunner*> runners);
  ~TConnectionLease();
  TConnectionLease(const TConnectionLease&) = delete;
  TConnectionLease& operator=(const TConnectionLease&) = delete;

  // Posts the holding jobs; ready runs (on this thread) once every runner holds.
  void Acquire(std::function<void()> ready);
  bool Held() const;
  // Ends the lease: the runners go on with their work.
  void Release();

  // Lets one runner work for a scope (a window that posts to it while the lease holders wait)
  // and holds it again afterwards, waiting (with the event loop running) until it does.
  class TPause {
   public:
    TPause(TConnectionLease& lease, std::size_t index);
    ~TPause();
    TPause(const TPause&) = delete;
    TPause& operator=(const TPause&) = delete;

   private:
    TConnectionLease& lease_;
    std::size_t index_;
  };
  std::unique_ptr<TPause> Pause(const TJobRunner& runner);

 private:
  struct THold;
  void Hold(std::size_t index);
  void Started();

  std::vector<TJobRunner*> runners_;
  std::vector<std::shared_ptr<THold>> holds_;
  std::unique_ptr<QObject> context_;
  std::function<void()> ready_;
};

}  // namespace vod

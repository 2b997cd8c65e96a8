#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

struct pg_cancel;

namespace vod {

class TUniConnection;

// Lets another thread stop the statement that the connection's thread is waiting for (a window
// that closes during a long query). The connection's thread arms the canceller before its
// statements and disarms it afterwards (TArmedCanceller); Cancel, from any thread, asks the server
// to cancel whatever runs meanwhile, and the armed statement fails with the server's "canceling
// statement due to user request".
//
// The request goes out on a thread of its own: Cancel waits for it at most `bound`, so a server
// that does not take the request cannot hold the caller.
class TStatementCanceller {
 public:
  TStatementCanceller() = default;
  TStatementCanceller(const TStatementCanceller&) = delete;
  TStatementCanceller& operator=(const TStatementCanceller&) = delete;

  // The connection's thread, before its statements; nothing happens when it is closed.
  void Arm(TUniConnection& connection);
  void Disarm();
  // Any thread. Sends the request when armed; true when it was delivered within bound. Once
  // called, Canceled stays true, also for work armed later.
  bool Cancel(std::chrono::milliseconds bound = std::chrono::seconds(5));
  bool Canceled() const { return canceled_; }

 private:
  std::mutex mutex_;
  std::shared_ptr<pg_cancel> cancel_;
  std::atomic<bool> canceled_{false};
};

// Arms a canceller for the life of a scope.
class TArmedCanceller {
 public:
  TArmedCanceller(TStatementCanceller& canceller, TUniConnection& connection)
      : canceller_(canceller) {
    canceller_.Arm(connection);
  }
  ~TArmedCanceller() { canceller_.Disarm(); }
  TArmedCanceller(const TArmedCanceller&) = delete;
  TArmedCanceller& operator=(const TArmedCanceller&) = delete;

 private:
  TStatementCanceller& canceller_;
};

}  // namespace vod

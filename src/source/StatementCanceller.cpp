/*
 * Arm captures a libpq cancel object for the connection under the mutex. Cancel copies that
 * object, sends PQcancel on a detached thread and waits only a bounded time for the outcome. The
 * shared pointer keeps the cancel object alive for the sending thread even after Disarm or the
 * canceller's destruction.
 */
#include "source/StatementCanceller.h"

#include <libpq-fe.h>

#include <condition_variable>
#include <thread>

#include "app/base/Log.h"
#include "source/UniConnection.h"

namespace vod {

void TStatementCanceller::Arm(TUniConnection& connection) {
  // While the connection is closed or copying there is no cancel object, so cancel_ is cleared and
  // a later Cancel returns false.
  pg_conn* conn = connection.Connected() && !connection.Copying() ? connection.Handle() : nullptr;
  std::shared_ptr<pg_cancel> cancel;
  if (conn) {
    // PQfreeCancel runs when the last holder, the canceller or the sending thread, drops the
    // object.
    if (PGcancel* made = PQgetCancel(conn)) cancel.reset(made, PQfreeCancel);
  }
  std::lock_guard lock(mutex_);
  cancel_ = std::move(cancel);
}

void TStatementCanceller::Disarm() {
  std::lock_guard lock(mutex_);
  cancel_.reset();
}

bool TStatementCanceller::Cancel(std::chrono::milliseconds bound) {
  // The flag is set before the armed check, so Canceled reports true even when nothing was sent.
  canceled_ = true;
  std::shared_ptr<pg_cancel> cancel;
  {
    std::lock_guard lock(mutex_);
    cancel = cancel_;
  }
  if (!cancel) return false;
  struct TRequest {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool delivered = false;
  };
  auto request = std::make_shared<TRequest>();
  // The request owns what it uses: it may outlive this call (and this object).
  std::thread([cancel, request] {
    char error[256] = {};
    const bool delivered = PQcancel(cancel.get(), error, sizeof error) == 1;
    if (!delivered) GlobalLogger().Debug(std::string("cancel request failed: ") + error);
    {
      std::lock_guard lock(request->mutex);
      request->finished = true;
      request->delivered = delivered;
    }
    request->done.notify_all();
  }).detach();
  std::unique_lock lock(request->mutex);
  // After the bound passes, Cancel returns false while the thread may still finish later, and its
  // result is then dropped.
  request->done.wait_for(lock, bound, [&] { return request->finished; });
  return request->finished && request->delivered;
}

}  // namespace vod

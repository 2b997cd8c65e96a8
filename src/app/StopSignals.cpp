/*
 * Installs one handler for SIGINT, SIGTERM and SIGHUP that turns the first signal into a stop
 * request and lets the second take the signal's default action. The handler and the object share
 * file-level state: the request pointer, the first signal's number and the saved previous actions.
 * A second live object would overwrite the first one's saved actions and request pointer.
 */
#include "app/StopSignals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

#include "engine/contract/StopRequest.h"

namespace vod {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<TStopRequest*> gRequest{nullptr};
volatile std::sig_atomic_t gReceived = 0;
// Indexed like kSignals: gPrevious[i] holds the action kSignals[i] had before the constructor, and
// the destructor puts it back.
struct sigaction gPrevious[3];

void Say(const char* text) {
  std::size_t length = 0;
  while (text[length] != '\0') ++length;
  // Nothing can be done here when standard error is gone.
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text, length);
}

// Runs in the signal handler: only async-signal-safe calls.
void OnSignal(int signal) {
  // A repeated signal resets itself to SIG_DFL and is raised again; it stays blocked while this
  // handler runs and is delivered once the handler returns, ending the process.
  if (gReceived != 0) {
    // The second signal: its default action, at once.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
    return;
  }
  gReceived = signal;
  // The pointer is stored before the handlers are installed and cleared only after they are
  // restored, so it is set whenever this handler is in place.
  if (TStopRequest* request = gRequest.load()) request->Request();
  Say("vodrelle: stopping after the current row; send the signal again to end at once\n");
}

}  // namespace

TStopSignals::TStopSignals(TStopRequest& request) {
  gReceived = 0;
  gRequest.store(&request);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // All three signals are blocked during the handler, so a second one cannot interrupt the first's
  // handling halfway; it arrives afterwards and takes the repeated-signal path.
  for (const int signal : kSignals) sigaddset(&action.sa_mask, signal);
  // Interrupted system calls resume instead of failing with EINTR, so the run can go on to the end
  // of the current row.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i], &action, &gPrevious[i]);
}

TStopSignals::~TStopSignals() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i], &gPrevious[i], nullptr);
  gRequest.store(nullptr);
}

int TStopSignals::Received() {
  return gReceived;
}

const char* TStopSignals::NameOf(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

}  // namespace vod

#pragma once

namespace vod {

class TStopRequest;

// The termination signals of a command-line run (SIGINT, SIGTERM, SIGHUP) while an object of this
// class lives: the first one asks the run to stop (the stop request, as the window's Stop button
// does) and the run ends cleanly after the current row; a second one ends the process at once
// with the signal's default action. The previous handlers come back when the object goes.
class TStopSignals {
 public:
  explicit TStopSignals(TStopRequest& request);
  ~TStopSignals();
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

  // The first signal received (0: none).
  static int Received();
  // The exit code of a run ended by signal: 128 + its number (SIGHUP 129, SIGINT 130, SIGTERM
  // 143), as shells report a process a signal ended.
  static int ExitCodeOf(int signal) { return 128 + signal; }
  // "SIGINT", "SIGTERM", "SIGHUP".
  static const char* NameOf(int signal);
};

}  // namespace vod

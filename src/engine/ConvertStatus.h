#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vod {

// Counters, texts and events of the conversion of one item. Owned by the converter, read by the
// executor and the outputers; the convert outputer sets the five event slots.
class TConvertStatus {
 public:
  using TStatusEvent = std::function<void(TConvertStatus&)>;

  TStatusEvent OnStart;
  TStatusEvent OnEnd;
  TStatusEvent OnError;
  TStatusEvent OnMessage;
  TStatusEvent OnProgress;
  // Something that happened on the way and failed no row (Notice holds the line), such as a
  // connection to the destination that broke and was made again.
  TStatusEvent OnNotice;

  // Rows the reader announced, -1 when unknown; after a run without errors it is corrected to
  // Converted.
  std::int64_t Total = 0;
  // Rows taken so far: rows handed to the writer minus errors, never below 0.
  std::int64_t Converted = 0;
  // Rows that failed to read, to set or to write, and the rows a failed read left unread.
  std::int64_t Errors = 0;
  std::int64_t StartTick = 0;
  std::int64_t EndTick = 0;
  // Why the item stopped early.
  std::string Message;
  // The last error, composed by the converter.
  std::string ErrorText;
  std::string SourceDescription;
  std::string DestDescription;
  std::string Notice;

  // Total and counts 0, Message and ErrorText emptied; no event.
  void Clear();
  // Counts 0, Message and ErrorText emptied, StartTick taken, then OnStart. Total is left to the
  // converter, which counts the rows right before.
  void Reset();
  // EndTick taken, then OnEnd.
  void Finish();
  // Milliseconds since StartTick.
  std::int64_t Elapsed() const;
  // When Converted differs from Total and no row failed, Total becomes Converted.
  void FixTotal();

  void DoStart() { Raise(OnStart); }
  void DoEnd() { Raise(OnEnd); }
  void DoError() { Raise(OnError); }
  void DoMessage() { Raise(OnMessage); }
  void DoProgress() { Raise(OnProgress); }
  void DoNotice() { Raise(OnNotice); }

 private:
  void Raise(const TStatusEvent& event) {
    if (event) event(*this);
  }
};

}  // namespace vod

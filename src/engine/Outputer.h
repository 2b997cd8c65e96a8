#pragma once

#include <string>

#include "app/base/Object.h"

namespace vod {

class TConvertStatus;

// Turns what the executor reports into lines of text. Lines go into LogFile when one is set.
class TOutputer : public TObject {
 public:
  // Connects the outputer to the events it follows.
  virtual void BindStatus() = 0;
  virtual void Clear() {}
  // Appends "[" + time stamp + "] " + text to LogFile when it is set; raises when the file cannot
  // be written.
  virtual void WriteLine(const std::string& text);

  void SetLogFile(const std::string& path) { LogFile = path; }

  std::string LogFile;
};

// An outputer that also follows the status events of the conversion of each item.
class TConvertOutputer : public TOutputer {
 public:
  // Points the events of Status at ShowStart, ShowEnd, ShowError, ShowMessage, ShowProgress and
  // ShowNotice of this outputer.
  void BindStatus() override;

  virtual void ShowError(TConvertStatus& status) = 0;
  virtual void ShowMessage(TConvertStatus& status) = 0;
  virtual void ShowStart(TConvertStatus& status) = 0;
  virtual void ShowEnd(TConvertStatus& status) = 0;
  virtual void ShowProgress(TConvertStatus& status) = 0;
  // WriteLine(Notice).
  virtual void ShowNotice(TConvertStatus& status);

  // The converter's status (not owned).
  void SetStatus(TConvertStatus* status) { Status = status; }
  TConvertStatus* Status = nullptr;
};

// "<converted> records    Elapsed: hh:mm:ss.zzz", followed, when rows failed, by
// ".  <errors> rows can not convert.": the closing line of an item in the log file.
std::string ItemEndLine(const TConvertStatus& status);

}  // namespace vod

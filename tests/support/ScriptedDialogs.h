#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/control/DialogFactory.h"

namespace vod::test {

// Answers the front end's message boxes, questions and file dialogs from a script and records
// every one of them, so that tests run without a person.
//
//   dialogs.Answers.push_back(true);          // the next Confirm / AskYesNo answers OK / Yes
//   dialogs.Files.push_back("/tmp/a.uld");     // the next file dialog chooses this file
//   ... drive the front end ...
//   EXPECT_EQ(dialogs.Texts("confirm"), TStringList{"Drop table album?"});
//
// A question without a scripted answer is answered Cancel / No, a file dialog without one is
// cancelled; both are recorded as unscripted so that a test can fail on them.
class TScriptedDialogs : public TDialogFactory {
 public:
  struct TCall {
    std::string Kind;  // "message", "error", "confirm", "yesno", "open", "save", "input",
                       // "document"
    std::string Text;  // the message or question, the filter of a file dialog, the document
    std::string Caption;
  };

  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text, const std::string& caption = "") override;
  bool Confirm(const std::string& question) override;
  bool AskYesNo(const std::string& question) override;
  std::optional<std::string> AskOpenFileName(const TFileDialogRequest& request) override;
  std::optional<std::string> AskSaveFileName(const TFileDialogRequest& request) override;
  // Recorded as "input" with the prompt as text and the caption.
  std::optional<std::string> AskText(const std::string& caption, const std::string& prompt,
                                     const std::string& initial) override;
  bool OpenDocument(const std::string& pathOrUrl) override;

  // The texts of the recorded calls of one kind, in order.
  std::vector<std::string> Texts(const std::string& kind) const;
  // Every recorded call as "kind: text" lines, for failure messages.
  std::string Describe() const;
  void Clear();

  std::deque<bool> Answers;
  std::deque<std::optional<std::string>> Files;
  // Answers of input boxes; an empty optional cancels.
  std::deque<std::optional<std::string>> Inputs;
  std::vector<TCall> Calls;
  int Unscripted = 0;
  // Called after each recorded call (for example to stop a wait loop).
  std::function<void(const TCall&)> OnCall;

 private:
  void Record(const std::string& kind, const std::string& text, const std::string& caption = "");
  bool Answer();
  std::optional<std::string> NextFile();
};

}  // namespace vod::test

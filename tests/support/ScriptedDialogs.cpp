/*
 * Answers each question or file dialog from the front of its queue (Answers, Files or Inputs) and
 * only then records the call, so OnCall sees a call whose answer is already taken. An empty queue
 * yields false or an empty optional and adds one to Unscripted. Messages, errors and documents are
 * recorded only.
 */
#include "support/ScriptedDialogs.h"

namespace vod::test {

void TScriptedDialogs::Record(const std::string& kind, const std::string& text,
                              const std::string& caption) {
  Calls.push_back({kind, text, caption});
  // OnCall receives the entry just appended, so a waiting test can stop as soon as the dialog it
  // expects appears.
  if (OnCall) OnCall(Calls.back());
}

bool TScriptedDialogs::Answer() {
  if (Answers.empty()) {
    ++Unscripted;
    return false;
  }
  const bool answer = Answers.front();
  Answers.pop_front();
  return answer;
}

void TScriptedDialogs::ShowMessage(const std::string& text) {
  Record("message", text);
}

void TScriptedDialogs::ShowError(const std::string& text, const std::string& caption) {
  Record("error", text, caption);
}

bool TScriptedDialogs::Confirm(const std::string& question) {
  const bool answer = Answer();
  Record("confirm", question);
  return answer;
}

bool TScriptedDialogs::AskYesNo(const std::string& question) {
  const bool answer = Answer();
  Record("yesno", question);
  return answer;
}

std::optional<std::string> TScriptedDialogs::NextFile() {
  if (Files.empty()) {
    ++Unscripted;
    return std::nullopt;
  }
  // A scripted empty optional cancels the dialog without counting as unscripted.
  std::optional<std::string> file = Files.front();
  Files.pop_front();
  return file;
}

std::optional<std::string> TScriptedDialogs::AskOpenFileName(const TFileDialogRequest& request) {
  std::optional<std::string> file = NextFile();
  Record("open", request.Filter, request.Caption);
  return file;
}

std::optional<std::string> TScriptedDialogs::AskSaveFileName(const TFileDialogRequest& request) {
  std::optional<std::string> file = NextFile();
  Record("save", request.Filter, request.Caption);
  return file;
}

std::optional<std::string> TScriptedDialogs::AskText(const std::string& caption,
                                                     const std::string& prompt,
                                                     const std::string& /*initial*/) {
  // The initial text is ignored; with no scripted input the answer stays empty, which cancels.
  std::optional<std::string> answer;
  if (Inputs.empty()) {
    ++Unscripted;
  } else {
    answer = Inputs.front();
    Inputs.pop_front();
  }
  Record("input", prompt, caption);
  return answer;
}

bool TScriptedDialogs::OpenDocument(const std::string& pathOrUrl) {
  Record("document", pathOrUrl);
  // Every document request reports success.
  return true;
}

std::vector<std::string> TScriptedDialogs::Texts(const std::string& kind) const {
  std::vector<std::string> texts;
  for (const TCall& call : Calls)
    if (call.Kind == kind) texts.push_back(call.Text);
  return texts;
}

std::string TScriptedDialogs::Describe() const {
  std::string text;
  for (const TCall& call : Calls) text += call.Kind + ": " + call.Text + "\n";
  // Captions are left out; with no calls the placeholder keeps failure messages from being blank.
  return text.empty() ? "(no dialogs)" : text;
}

void TScriptedDialogs::Clear() {
  Calls.clear();
  Answers.clear();
  Files.clear();
  Inputs.clear();
  // Script and record are reset together, but OnCall is kept.
  Unscripted = 0;
}

}  // namespace vod::test

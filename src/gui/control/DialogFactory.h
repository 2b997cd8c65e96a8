#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vod {

// What a file dialog is asked for. Filter uses the "Description (*.ext)|*.ext|..." form of the
// session settings: pairs of description and pattern separated by vertical bars.
struct TFileDialogRequest {
  std::string Caption;
  std::string Filter;
  std::string DefaultExt;  // without dot; added to a chosen name that has no extension
  std::string FileName;    // initial file or folder
};

// The one way the front end talks to the user outside its own forms: message boxes, questions,
// file dialogs and opening documents with their associated programs. The windowed front end
// installs an implementation on the toolkit; tests install one that answers from a script, so
// that no person is needed. Called on the user-interface thread only.
class TDialogFactory {
 public:
  TDialogFactory() = default;
  TDialogFactory(const TDialogFactory&) = delete;
  TDialogFactory& operator=(const TDialogFactory&) = delete;
  virtual ~TDialogFactory() = default;

  // An information box with an OK button.
  virtual void ShowMessage(const std::string& text) = 0;
  // An error box with an OK button; caption "Error" unless given.
  virtual void ShowError(const std::string& text, const std::string& caption = "") = 0;
  // A question with OK and Cancel; true for OK.
  virtual bool Confirm(const std::string& question) = 0;
  // A question with Yes and No; true for Yes.
  virtual bool AskYesNo(const std::string& question) = 0;
  // The file to open, or nothing when the user cancelled.
  virtual std::optional<std::string> AskOpenFileName(const TFileDialogRequest& request) = 0;
  virtual std::optional<std::string> AskSaveFileName(const TFileDialogRequest& request) = 0;
  // An input box with a caption, a prompt and an initial text: the text entered, or nothing when
  // the user cancelled. Without an implementation every input box counts as cancelled.
  virtual std::optional<std::string> AskText(const std::string& /*caption*/,
                                             const std::string& /*prompt*/,
                                             const std::string& /*initial*/) {
    return std::nullopt;
  }
  // Opens a file or an address with the program the desktop associates with it; false when
  // that could not be started.
  virtual bool OpenDocument(const std::string& pathOrUrl) = 0;
};

// The text every control carries whose feature is not built yet.
inline constexpr const char* NotAvailableYetText = "Not available yet";

}  // namespace vod

#pragma once

#include "gui/control/DialogFactory.h"

class QWidget;
class QString;

namespace vod {

// The dialogs of the windowed front end on Qt: message boxes over the active window, the Qt file
// dialog, and the desktop's program for documents.
class TQtDialogFactory : public TDialogFactory {
 public:
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text, const std::string& caption = "") override;
  bool Confirm(const std::string& question) override;
  bool AskYesNo(const std::string& question) override;
  std::optional<std::string> AskOpenFileName(const TFileDialogRequest& request) override;
  std::optional<std::string> AskSaveFileName(const TFileDialogRequest& request) override;
  std::optional<std::string> AskText(const std::string& caption, const std::string& prompt,
                                     const std::string& initial) override;
  bool OpenDocument(const std::string& pathOrUrl) override;
};

// "Description (*.ext)|*.ext|..." as Qt's "Description (*.ext);;..." filter list.
QString QtFileFilter(const std::string& filter);
// Text of the core (UTF-8, CR LF line ends) for a Qt control.
QString UiText(const std::string& text);
// The window that a dialog should be shown over.
QWidget* DialogParent();

}  // namespace vod

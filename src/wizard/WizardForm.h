#pragma once

#include <QDialog>
#include <QPointer>

#include <utility>
#include <vector>

#include "wizard/control/ConvertWizard.h"

class QStackedWidget;

namespace vod {

// The window of a wizard: one page at a time on a stack, modal to the rest of the program, its
// caption the step name of the page shown. Its close box and Escape ask the wizard first.
class TWizardForm : public QDialog, public TWizardFrame {
  Q_OBJECT

 public:
  // owner: the window it is shown over; it does not own the form (the wizard does).
  explicit TWizardForm(QWidget* owner = nullptr);

  void AddPage(TPage& page) override;
  void ShowPage(TPage& page, const std::string& caption) override;
  TPage* CurrentPage() const override;
  void ShowModal() override;
  void Close() override;
  bool IsOpen() const override { return isVisible(); }

  // The window new wizards are shown over (the main window).
  static QWidget*& DefaultOwner();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  bool MayClose();
  QPointer<QWidget> owner_;
  QStackedWidget* stack_;
  std::vector<std::pair<TPage*, QWidget*>> pages_;
};

}  // namespace vod

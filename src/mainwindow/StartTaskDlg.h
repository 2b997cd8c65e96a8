#pragma once

#include <QDialog>

class QCheckBox;
class QToolButton;

namespace vod {

class TMainFormController;
struct TSessionKind;

// The start dialog "Start a task - Vodrelle": under "Wizard" a link per kind of conversion,
// under "Open Saved Session" a link per kind that opens a session file through the open dialog
// and an arrow button "..." beside it with the kind's recent session files. Every choice closes
// the dialog. "Do not show on start" is stored at once.
class TStartTaskDlg : public QDialog {
  Q_OBJECT

 public:
  TStartTaskDlg(TMainFormController& controller, QWidget* parent);

 private:
  QToolButton* NewLink(QWidget* parent, const QString& name, const TSessionKind& kind,
                       bool available);
  QToolButton* NewRecentButton(QWidget* parent, const QString& name, const TSessionKind& kind);
  // Closes the dialog, then runs the choice (which may open a window of its own).
  void Choose(std::function<void()> choice);

  TMainFormController& controller_;
  QCheckBox* chkNotShowOnStart_ = nullptr;
};

}  // namespace vod

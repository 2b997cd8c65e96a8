#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace vod {

class TMainFormController;

// "Database Information": the system information with the versions of both databases, read on
// their own connections while the dialog shows; "Copy" puts the whole text on the clipboard.
class TBrannocInfoDlg : public QDialog {
  Q_OBJECT

 public:
  TBrannocInfoDlg(TMainFormController& controller, QWidget* parent);
  QString Text() const;
  bool Loaded() const { return loaded_; }

 signals:
  void TextLoaded();

 private:
  QPlainTextEdit* memInfo_ = nullptr;
  bool loaded_ = false;
};

}  // namespace vod

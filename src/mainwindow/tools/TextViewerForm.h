#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace vod {

// "Text": a long or binary value of the result grid, read-only, with both scroll bars.
class TTextViewerForm : public QDialog {
  Q_OBJECT

 public:
  explicit TTextViewerForm(QWidget* parent);
  void ShowText(const QString& text);
  QString Text() const;

 private:
  QPlainTextEdit* memText_ = nullptr;
};

}  // namespace vod

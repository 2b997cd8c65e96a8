#pragma once

#include <QWidget>

#include <string>

class QPlainTextEdit;
class QTimer;

namespace vod {

// The log window of "Show Log": the debug memory log (every message of this run), refreshed
// while it is shown.
class TLogForm : public QWidget {
  Q_OBJECT

 public:
  explicit TLogForm(QWidget* parent = nullptr);
  void Reload();
  QString Text() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QPlainTextEdit* memLog_ = nullptr;
  QTimer* timer_ = nullptr;
  std::string shown_;
  bool loaded_ = false;
};

}  // namespace vod

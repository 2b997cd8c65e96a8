#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace vod {

// A file-name edit: the name with a browse button beside it. Whether the name may be typed is
// the page's choice; the browse button's file dialog is the wizard's (through its dialogs).
class TFileNameEdit : public QWidget {
  Q_OBJECT

 public:
  TFileNameEdit(const QString& name, QWidget* parent = nullptr);
  QLineEdit& Edit() const { return *edit_; }
  QToolButton& Browse() const { return *browse_; }
  void SetTypingAllowed(bool allowed);

 private:
  QLineEdit* edit_;
  QToolButton* browse_;
};

}  // namespace vod

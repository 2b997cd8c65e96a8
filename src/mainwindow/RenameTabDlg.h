#pragma once

#include <QDialog>

class QLineEdit;

namespace vod {

// "Rename Tab Name": "Current Tab name: " with the tab's caption, "New Tab name: " to type the
// new one, "OK" and "Cancel".
class TRenameTabDlg : public QDialog {
  Q_OBJECT

 public:
  TRenameTabDlg(const QString& currentName, QWidget* parent);
  QString NewName() const;

 private:
  QLineEdit* edNewName_ = nullptr;
};

}  // namespace vod

#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace vod {

// "Sql Message": what a run did, with the statements it ran.
class TSqlMessageForm : public QDialog {
  Q_OBJECT

 public:
  TSqlMessageForm(const QString& message, const QString& statements, QWidget* parent);
  QString Text() const;

 private:
  QPlainTextEdit* memMessage_ = nullptr;
};

}  // namespace vod

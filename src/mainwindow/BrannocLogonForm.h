#pragma once

#include <QDialog>

class QPushButton;
class QTabWidget;

namespace vod {

class TMainFormController;
class TPostgresLogonForm;
class TMongoLogonForm;

// The logon dialog "Vodrelle Logon": the source form on "tsSource" and the MongoDB form on
// "tsDest" of "pgcDB", both embedded in their multi-logon mode. "Ok" ("btConnect") closes it
// only when both are connected; "btCancel" closes it as it stands. After one side connects the
// other side's tab comes forward, and once both are connected Ok is the default button.
class TBrannocLogonForm : public QDialog {
  Q_OBJECT

 public:
  TBrannocLogonForm(TMainFormController& controller, QWidget* parent);

  // Both connections are open.
  bool BothConnected() const;
  // Shows the saved logons again (after a logoff).
  void InitForms();
  TPostgresLogonForm& SourceForm() const { return *sourceForm_; }
  TMongoLogonForm& TargetForm() const { return *targetForm_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnOk();
  void OnSideConnected(int tab);
  void UpdateDefaultButton();
  void FocusFirstField();

  TMainFormController& controller_;
  QTabWidget* pgcDB_ = nullptr;
  TPostgresLogonForm* sourceForm_ = nullptr;
  TMongoLogonForm* targetForm_ = nullptr;
  QPushButton* btConnect_ = nullptr;
  QPushButton* btCancel_ = nullptr;
  QPushButton* btnHelp_ = nullptr;
};

}  // namespace vod

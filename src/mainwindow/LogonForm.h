#pragma once

#include <QComboBox>
#include <QWidget>

#include "mainwindow/control/LogonFormController.h"

class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vod {

// The database box of a logon form: asks for its list right before it drops down.
class TDatabaseComboBox : public QComboBox {
  Q_OBJECT

 public:
  using QComboBox::QComboBox;
  // Opens the list without asking first (once it is filled).
  void ShowFilledPopup();
  void showPopup() override;

 signals:
  void PopupRequested();

 private:
  bool filled_ = false;
};

// What both logon forms share: the saved-logon list "cbbRecentDatabases", the Connect button
// "btnConnect", the help button "btnHelp" and the status line "lblConnect", the form's modes,
// and the busy state while its connection works. The fields are the derived form's.
class TLogonForm : public QWidget {
  Q_OBJECT

 public:
  TLogonForm(TLogonFormController& controller, QWidget* parent);
  ~TLogonForm() override;

  void SetFormUseMode(TFormUseMode mode);
  TFormUseMode FormUseMode() const { return controller_.Mode; }
  // Fills the saved logons and shows the last one (the form's "Connection" setting).
  void InitForm();
  QPushButton& ConnectButton() const { return *btnConnect_; }
  // The control that takes the focus when the form is shown.
  virtual QWidget& FirstField() const = 0;
  TLogonFormController& Controller() const { return controller_; }

 signals:
  void ConnectedToServer();
  // fumSingleLogon: the form is done once connected.
  void CloseRequested();

 protected:
  // Controls into the controller's fields, and back; the derived form adds its own controls.
  virtual void ReadFields() { ReadCommon(); }
  virtual void ShowFields() { ShowCommon(); }
  // Makes the controls both forms have and adds the rows "Server", "Port", "Username",
  // "Password" and "Save Password"; the database box is made here and placed by the derived form.
  void AddCommonRows(QWidget* page, QFormLayout* form);
  // The controls above the status line; called once by the derived form's constructor.
  void BuildForm(QWidget* fields);

  QLineEdit* edServer_ = nullptr;
  QSpinBox* edtPort_ = nullptr;
  QLineEdit* edUsername_ = nullptr;
  QLineEdit* edPassword_ = nullptr;
  QCheckBox* chkSavePassword_ = nullptr;
  TDatabaseComboBox* cbbDatabase_ = nullptr;

 private:
  void ReadCommon();
  void ShowCommon();
  void OnConnect();
  void OnRecentChosen(int index);
  void OnDatabasePopup();
  void ShowState();
  void ShowRecent();

  TLogonFormController& controller_;
  QComboBox* cbbRecentDatabases_ = nullptr;
  QPushButton* btnConnect_ = nullptr;
  QPushButton* btnHelp_ = nullptr;
  QLabel* lblConnect_ = nullptr;
  QWidget* fields_ = nullptr;
  bool showing_ = false;
  bool waitCursor_ = false;
};

}  // namespace vod

/*
 * Builds the modal new-task wizard window on top of a TNewTaskWizardController, which holds the
 * wizard's values and its current page. Five page widgets are stacked in the order of the
 * controller's TPage values, so casting the page to int selects the visible widget. Each button
 * press first copies every control into the controller with TakeValues, then lets the controller
 * move or finish. ShowPage then writes the new page's values back into its controls. While it
 * does, the loading_ flag keeps the resulting change signals from feeding half-written values back
 * into the controller.
 */
#include "tasks/gui/NewTaskWizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "gui/control/DialogFactory.h"
#include "tasks/gui/TaskWidgets.h"
#include "tasks/gui/TriggerPanelView.h"

namespace vod {
namespace {

using TPage = TNewTaskWizardController::TPage;

// A horizontal sunken separator, used once above and once below the page stack.
QFrame* Line(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

}  // namespace

TNewTaskWizard::TNewTaskWizard(TTaskScheduler& scheduler, const std::string& application,
                               TDialogFactory& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), controller_(scheduler, application) {
  setObjectName(QStringLiteral("NewTaskWizard"));
  setWindowTitle(QString::fromLatin1(TNewTaskWizardController::Caption));
  setModal(true);
  // The controller asks its questions and reports its errors through these callbacks, which route
  // both to the dialog factory; they capture this, and the controller is a member, so both die
  // together.
  controller_.Confirm = [this](const std::string& question) { return dialogs_.AskYesNo(question); };
  controller_.ShowError = [this](const std::string& message) { dialogs_.ShowError(message); };

  lblPageTitle_ = NewBoldLabel(QString(), "lblPageTitle", this);
  QFont title = lblPageTitle_->font();
  // The title is scaled by 1.3 from the default font, e.g. a 9 point font becomes 11.7 points.
  title.setPointSizeF(title.pointSizeF() * 1.3);
  lblPageTitle_->setFont(title);
  pages_ = Named(new QStackedWidget(this), "pgcWizard");
  // The order of these calls gives the stack indexes 0 to 4 that ShowPage selects with
  // static_cast<int>(page), so a page must be added at the position of its TPage value.
  pages_->addWidget(BuildCustomData());
  pages_->addWidget(BuildTaskName());
  pages_->addWidget(BuildTriggerDetails());
  pages_->addWidget(BuildAccountInfo());
  pages_->addWidget(BuildFinish());

  btnBack_ = Named(new QPushButton(QStringLiteral("< &Back"), this), "btnBack");
  btnBack_->setAutoDefault(false);
  btnNext_ = Named(new QPushButton(QStringLiteral("&Next >"), this), "btnNext");
  // Next is the default button, so Enter advances the wizard; Back and Cancel have autoDefault off
  // so that focusing them does not take the Enter key away from Next.
  btnNext_->setDefault(true);
  btnCancel_ = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
  btnCancel_->setAutoDefault(false);
  connect(btnBack_, &QPushButton::clicked, this, [this] { Back(); });
  connect(btnNext_, &QPushButton::clicked, this, [this] { Next(); });
  // Cancel goes through the overridden reject, which tells the controller before closing, as do
  // Escape and closing the window.
  connect(btnCancel_, &QPushButton::clicked, this, [this] { reject(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnBack_);
  buttons->addWidget(btnNext_);
  buttons->addSpacing(12);
  buttons->addWidget(btnCancel_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblPageTitle_);
  layout->addWidget(Line(this));
  layout->addWidget(pages_, 1);
  layout->addWidget(Line(this));
  layout->addLayout(buttons);
  setMinimumSize(600, 440);
  // Sets the title, the stacked page, the button states and the focus for the controller's
  // starting page before the dialog is first shown.
  ShowPage();
}

QWidget* TNewTaskWizard::BuildCustomData() {
  auto* page = Named(new QWidget(pages_), "tsCustomData");
  edtApplicationName_ = Named(new QLineEdit(page), "edtApplicationName");
  auto* btnBrowse = Named(new QPushButton(QStringLiteral("&Browse..."), page), "btnBrowse");
  btnBrowse->setAutoDefault(false);
  connect(btnBrowse, &QPushButton::clicked, this, [this] { Browse(); });
  auto* application = new QHBoxLayout;
  application->addWidget(edtApplicationName_, 1);
  application->addWidget(btnBrowse);
  edtParameters_ = Named(new QLineEdit(page), "edtParameters");
  edtWorkDir_ = Named(new QLineEdit(page), "edtWorkDir");
  edtCreator_ = Named(new QLineEdit(page), "edtCreator");
  memComments_ = Named(new QPlainTextEdit(page), "memComments");
  chkHighestPrivileges_ = Named(new QCheckBox(QStringLiteral("Run with highest privileges"), page),
                                "chkHighestPrivileges");
  auto* form = new QFormLayout(page);
  form->addRow(NewBuddyLabel("&Application:", edtApplicationName_, page), application);
  form->addRow(NewBuddyLabel("&Parameters:", edtParameters_, page), edtParameters_);
  form->addRow(NewBuddyLabel("&Work Dir:", edtWorkDir_, page), edtWorkDir_);
  form->addRow(NewBuddyLabel("&Creator:", edtCreator_, page), edtCreator_);
  form->addRow(NewBuddyLabel("C&omments:", memComments_, page), memComments_);
  form->addRow(QString(), chkHighestPrivileges_);
  // These controls are filled from the controller only here and in Browse; TakeValues reads them
  // back on every step.
  edtApplicationName_->setText(QText(controller_.ApplicationName));
  edtParameters_->setText(QText(controller_.Parameters));
  edtWorkDir_->setText(QText(controller_.WorkDir));
  edtCreator_->setText(QText(controller_.Creator));
  memComments_->setPlainText(QText(controller_.Comments));
  chkHighestPrivileges_->setEnabled(controller_.HighestPrivilegesEnabled());
  return page;
}

QWidget* TNewTaskWizard::BuildTaskName() {
  auto* page = Named(new QWidget(pages_), "tsTaskName");
  edtTaskName_ = Named(new QLineEdit(page), "edtTaskName");
  auto* lblTaskName = NewBuddyLabel(
      "&Type a name for this task.  The task name can be the same name as the program name.",
      edtTaskName_, page);
  lblTaskName->setWordWrap(true);
  cbTriggerType_ = NewCombo(page, "cbTriggerType", TNewTaskWizardController::TriggerTypeEntries());
  // Index -1 starts with no trigger type chosen, so TakeValues passes -1 as TriggerTypeIndex until
  // the user picks one.
  cbTriggerType_->setCurrentIndex(-1);
  cbTriggerType_->setMaxVisibleItems(12);
  auto* lblTriggerType = NewBuddyLabel("Perform this task:", cbTriggerType_, page);

  grpUser_ = Named(new QGroupBox(page), "grpUser");
  rbAnyUser_ = Named(new QRadioButton(QStringLiteral("Any User"), grpUser_), "rbAnyUser");
  rbSpecificUser_ =
      Named(new QRadioButton(QStringLiteral("Specific User"), grpUser_), "rbSpecificUser");
  edUser_ = Named(new QLineEdit(grpUser_), "edUser");
  // Any User and Local start checked; radio buttons with the same parent group box exclude each
  // other, so exactly one of each pair stays checked.
  rbAnyUser_->setChecked(true);
  auto* user = new QGridLayout(grpUser_);
  user->addWidget(rbAnyUser_, 0, 0);
  user->addWidget(rbSpecificUser_, 1, 0);
  user->addWidget(edUser_, 1, 1);
  user->setColumnStretch(1, 1);
  grpConnection_ = Named(new QGroupBox(page), "grpConnection");
  rbRemote_ =
      Named(new QRadioButton(QStringLiteral("Connection from remote computer"), grpConnection_),
            "rbRemote");
  rbLocal_ =
      Named(new QRadioButton(QStringLiteral("Connection from local computer"), grpConnection_),
            "rbLocal");
  rbLocal_->setChecked(true);
  auto* connection = new QVBoxLayout(grpConnection_);
  connection->addWidget(rbRemote_);
  connection->addWidget(rbLocal_);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(lblTaskName);
  layout->addWidget(edtTaskName_);
  layout->addSpacing(12);
  layout->addWidget(lblTriggerType);
  layout->addWidget(cbTriggerType_);
  layout->addSpacing(8);
  layout->addWidget(grpUser_);
  layout->addWidget(grpConnection_);
  layout->addStretch(1);

  // Every edit on this page copies all controls into the controller and refreshes the buttons and
  // groups, so Next and the visibility of the user and connection groups follow the controller as
  // the user types. ShowPage sets loading_ while it fills controls, and that makes the handler do
  // nothing then.
  const auto changed = [this] {
    if (loading_) return;
    TakeValues();
    UpdateStates();
  };
  connect(edtTaskName_, &QLineEdit::textChanged, this, changed);
  connect(cbTriggerType_, &QComboBox::currentIndexChanged, this, changed);
  // A switch fires toggled for the radio turning off and the one turning on, so changed runs
  // twice; each run reads all controls, so both leave the same state.
  for (QRadioButton* radio : {rbAnyUser_, rbSpecificUser_, rbRemote_, rbLocal_})
    connect(radio, &QRadioButton::toggled, this, changed);
  connect(edUser_, &QLineEdit::textChanged, this, changed);
  return page;
}

QWidget* TNewTaskWizard::BuildTriggerDetails() {
  auto* page = Named(new QWidget(pages_), "tsTriggerDetails");
  trigger_ = new TTriggerPanelView(false, page);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(trigger_, 1);
  // This handler has no loading_ check; TakeValues reads the panel into the controller's trigger
  // only while TriggerDetails is the current page.
  connect(trigger_, &TTriggerPanelView::Changed, this, [this] {
    TakeValues();
    UpdateStates();
  });
  return page;
}

QWidget* TNewTaskWizard::BuildAccountInfo() {
  auto* page = Named(new QWidget(pages_), "tsAccountInfo");
  edtAccount_ = Named(new QLineEdit(page), "edtAccount");
  edtPassword1_ = Named(new QLineEdit(page), "edtPassword1");
  // The password is echoed as dots; ShowPage fills it from the controller each time this page is
  // entered.
  edtPassword1_->setEchoMode(QLineEdit::Password);
  // Every page's controls are read on each step: they start with the controller's values.
  edtAccount_->setText(QText(controller_.Account));
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(NewBuddyLabel("Enter the user n&ame:", edtAccount_, page));
  layout->addWidget(edtAccount_);
  layout->addSpacing(8);
  layout->addWidget(NewBuddyLabel("Enter the &password:", edtPassword1_, page));
  layout->addWidget(edtPassword1_);
  layout->addSpacing(12);
  layout->addWidget(NewHint(QStringLiteral("The task runs as the account whose crontab holds it. "
                                           "Only root can schedule a task for another account. "
                                           "The password is not stored."),
                            "lblAccountHint", page));
  layout->addStretch(1);
  // Same as the Task Name page: skipped while ShowPage fills the page, otherwise the account goes
  // into the controller and the button states are refreshed.
  connect(edtAccount_, &QLineEdit::textChanged, this, [this] {
    if (loading_) return;
    TakeValues();
    UpdateStates();
  });
  return page;
}

QWidget* TNewTaskWizard::BuildFinish() {
  auto* page = Named(new QWidget(pages_), "tsFinish");
  // Both labels stay empty until ShowPage reaches the Finish page and fills them from the
  // controller.
  lblFinishName_ = NewBoldLabel(QString(), "lblFinishName", page);
  lblFinishSchedule_ = NewBoldLabel(QString(), "lblFinishSchedule", page);
  lblFinishSchedule_->setWordWrap(true);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(
      new QLabel(QStringLiteral("You have successfully scheduled the following task:"), page));
  layout->addWidget(lblFinishName_);
  layout->addSpacing(16);
  layout->addWidget(new QLabel(QStringLiteral("Windows will perform this task:"), page));
  layout->addWidget(lblFinishSchedule_);
  layout->addStretch(1);
  return page;
}

void TNewTaskWizard::Browse() {
  TFileDialogRequest request;
  request.Caption = "Browse";
  request.Filter = TNewTaskWizardController::BrowseFilter;
  request.FileName = StdText(edtApplicationName_->text());
  const std::optional<std::string> file = dialogs_.AskOpenFileName(request);
  // A cancelled file dialog leaves every field as it was.
  if (!file) return;
  // Only the application name and work directory are read back after the controller takes the
  // file; edits in the other fields are kept.
  controller_.ChooseApplication(*file);
  edtApplicationName_->setText(QText(controller_.ApplicationName));
  edtWorkDir_->setText(QText(controller_.WorkDir));
}

// Reads the controls of every page, not only the visible one, so each step refreshes the values of
// all earlier pages; this is why every page's controls must start with the controller's values.
void TNewTaskWizard::TakeValues() {
  controller_.ApplicationName = StdText(edtApplicationName_->text());
  controller_.Parameters = StdText(edtParameters_->text());
  controller_.WorkDir = StdText(edtWorkDir_->text());
  controller_.Creator = StdText(edtCreator_->text());
  controller_.Comments = StdText(memComments_->toPlainText());
  controller_.RunWithHighestPrivileges = chkHighestPrivileges_->isChecked();
  controller_.TaskName = StdText(edtTaskName_->text());
  controller_.TriggerTypeIndex = cbTriggerType_->currentIndex();
  controller_.SpecificUser = rbSpecificUser_->isChecked();
  controller_.User = StdText(edUser_->text());
  controller_.RemoteConnection = rbRemote_->isChecked();
  // The panel is loaded with Show only when TriggerDetails is entered; taking it on any other page
  // could replace the controller's trigger with contents the panel was never given.
  if (controller_.Page() == TPage::TriggerDetails) trigger_->Take(controller_.Trigger);
  controller_.Account = StdText(edtAccount_->text());
  controller_.Password = StdText(edtPassword1_->text());
}

void TNewTaskWizard::ShowPage() {
  // Suppresses the change handlers while this method writes controller values into the controls,
  // so those writes do not go back through TakeValues.
  loading_ = true;
  const TPage page = controller_.Page();
  lblPageTitle_->setText(QText(TNewTaskWizardController::PageTitle(page)));
  pages_->setCurrentIndex(static_cast<int>(page));
  switch (page) {
    case TPage::TriggerDetails:
      trigger_->Show(controller_.Trigger);
      break;
    case TPage::AccountInfo:
      // Rewritten on every entry, so leaving the page and coming back shows the values the
      // controller kept.
      edtAccount_->setText(QText(controller_.Account));
      edtPassword1_->setText(QText(controller_.Password));
      break;
    case TPage::Finish:
      lblFinishName_->setText(QText(controller_.FinishTaskName()));
      lblFinishSchedule_->setText(QText(controller_.FinishScheduleText()));
      break;
    default:
      break;
  }
  // Cleared before UpdateStates so later user edits reach the handlers again.
  loading_ = false;
  UpdateStates();
  // The first control of the page that takes the Tab key takes the keys.
  QWidget* shown = pages_->currentWidget();
  for (QWidget* w = shown->nextInFocusChain(); w && w != shown && shown->isAncestorOf(w);
       w = w->nextInFocusChain())
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(shown) && w->isEnabled()) {
      w->setFocus();
      break;
    }
}

// All enabled, visible and caption states come from the controller; this runs after every change
// and after every page switch.
void TNewTaskWizard::UpdateStates() {
  btnBack_->setEnabled(controller_.BackEnabled());
  btnNext_->setEnabled(controller_.NextEnabled());
  btnNext_->setText(QText(controller_.NextCaption()));
  grpUser_->setVisible(controller_.UserGroupVisible());
  edUser_->setEnabled(controller_.UserEditEnabled());
  grpConnection_->setVisible(controller_.ConnectionGroupVisible());
}

void TNewTaskWizard::Next() {
  TakeValues();
  // On the last page Next acts as Finish. The dialog closes as accepted only if the controller
  // reports Accepted after Finish. Otherwise it calls the base reject directly, bypassing the
  // override, so Cancel is not sent to a controller that just ran Finish.
  if (controller_.IsLastPage()) {
    controller_.Finish();
    if (controller_.Accepted())
      accept();
    else
      QDialog::reject();
    return;
  }
  // When the controller refuses to move, the page and its controls stay as they are.
  if (controller_.Next()) ShowPage();
}

void TNewTaskWizard::Back() {
  TakeValues();
  // Values are taken before moving back, so edits on the page being left are kept.
  if (controller_.Back()) ShowPage();
}

void TNewTaskWizard::reject() {
  // The controller is told first, then the dialog closes with the Rejected result.
  controller_.Cancel();
  QDialog::reject();
}

std::pair<bool, TTaskItem*> ShowNewTaskWizard(TTaskScheduler& scheduler,
                                              const std::string& application,
                                              TDialogFactory& dialogs, QWidget* parent) {
  // The result comes from the controller, read after exec returns and before the wizard goes out
  // of scope; exec's own return value is not used.
  TNewTaskWizard wizard(scheduler, application, dialogs, parent);
  wizard.exec();
  return {wizard.Controller().Accepted(), wizard.Controller().Item()};
}

}  // namespace vod

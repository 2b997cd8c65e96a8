/*
 * Builds the modal properties dialog over a caller-owned TTaskPropertiesController, with Task,
 * Schedule, Settings and Custom tabs whose controls start from the controller's fields. Action
 * fields, the schedule line, the trigger and the duration settings are written into the controller
 * as they are edited. The highest-privileges box, flags, restart count and comments are read only
 * by TakeValues on OK, which also takes the action and trigger once more. The dialog closes only
 * when controller_.Ok returns true. Cancel closes without undoing the edits already written into
 * the controller.
 */
#include "tasks/gui/PropsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "gui/control/DialogFactory.h"
#include "tasks/gui/TaskAccountDlg.h"
#include "tasks/gui/TaskWidgets.h"
#include "tasks/gui/TriggerPanelView.h"

namespace vod {
namespace {

// Shown on the email, message and other-action panels.
const char* const OnlyProgramsHint =
    "This system schedules only actions that start a program: this action is shown as it is "
    "stored, and the task cannot be saved with it.";

// A read-only value label whose text can be selected with the mouse for copying.
QLabel* ValueLabel(QWidget* parent, const char* name) {
  auto* label = Named(new QLabel(parent), name);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

TPropsDlg::TPropsDlg(TTaskPropertiesController& controller, TDialogFactory& dialogs,
                     QWidget* parent)
    : QDialog(parent), controller_(controller), dialogs_(dialogs) {
  setObjectName(QStringLiteral("PropsDlg"));
  setWindowTitle(QText(controller_.Caption()));
  setModal(true);
  controller_.ShowError = [this](const std::string& message) { dialogs_.ShowError(message); };
  // The controller opens the account dialog through this callback; RunTaskAccountDlg is parented
  // to this dialog and its result goes back to the controller.
  controller_.ShowAccountDialog = [this](TTaskAccountController& account) {
    return RunTaskAccountDlg(account, this);
  };

  auto* pages = Named(new QTabWidget(this), "pgcProps");
  pages->addTab(BuildTask(), QStringLiteral("Task"));
  pages->addTab(BuildSchedule(), QStringLiteral("Schedule"));
  pages->addTab(BuildSettings(), QStringLiteral("Settings"));
  pages->addTab(BuildCustom(), QStringLiteral("Custom"));

  // OK runs Ok(), which keeps the dialog open when the controller rejects the values.
  QHBoxLayout* buttons = NewOkCancelRow(this, [this] { Ok(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages, 1);
  layout->addLayout(buttons);
  setMinimumSize(640, 560);
}

// ------------------------------------------------------------------------------------ Task

QWidget* TPropsDlg::BuildTask() {
  auto* page = Named(new QWidget(this), "tsTask");
  // Two columns, action and details, with whole-row single selection and no in-place editing; the
  // fields below edit the selected row.
  grdActions_ = Named(new QTableWidget(0, 2, page), "grdActions");
  grdActions_->setHorizontalHeaderLabels({QStringLiteral("Action"), QStringLiteral("Details")});
  grdActions_->horizontalHeader()->setStretchLastSection(true);
  grdActions_->verticalHeader()->hide();
  grdActions_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdActions_->setSelectionMode(QAbstractItemView::SingleSelection);
  grdActions_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdActions_->setMaximumHeight(110);
  grdActions_->setColumnWidth(0, 150);

  // Panels are indexed by the order of the addWidget loop below: execute, email, message, other.
  // SelectAction shows static_cast<int>(a.Kind), so that order must match the kind values.
  actionPanels_ = Named(new QStackedWidget(page), "pgcActionPanels");
  auto* pnlExecute = Named(new QWidget(actionPanels_), "pnlExecute");
  edtExecName_ = Named(new QLineEdit(pnlExecute), "edtExecName");
  auto* btnBrowse = Named(new QPushButton(QStringLiteral("Browse..."), pnlExecute), "btnBrowse");
  btnBrowse->setAutoDefault(false);
  auto* name = new QHBoxLayout;
  name->addWidget(edtExecName_, 1);
  name->addWidget(btnBrowse);
  edtExecParameters_ = Named(new QLineEdit(pnlExecute), "edtExecParameters");
  edtExecStartIn_ = Named(new QLineEdit(pnlExecute), "edtExecStartIn");
  auto* execute = new QFormLayout(pnlExecute);
  execute->addRow(NewBuddyLabel("&Name:", edtExecName_, pnlExecute), name);
  execute->addRow(NewBuddyLabel("&Parameters:", edtExecParameters_, pnlExecute),
                  edtExecParameters_);
  execute->addRow(NewBuddyLabel("&Start in:", edtExecStartIn_, pnlExecute), edtExecStartIn_);
  connect(btnBrowse, &QPushButton::clicked, this, [this] {
    TFileDialogRequest request;
    request.Caption = "Browse";
    request.Filter = TTaskPropertiesController::BrowseFilter;
    request.FileName = StdText(edtExecName_->text());
    // setText does not emit textEdited, so the chosen path reaches the action the next time
    // TakeAction runs, at the latest from TakeValues on OK.
    if (const std::optional<std::string> file = dialogs_.AskOpenFileName(request))
      edtExecName_->setText(QText(*file));
  });

  auto* pnlEmail = Named(new QWidget(actionPanels_), "pnlEmail");
  edtEmailFrom_ = Named(new QLineEdit(pnlEmail), "edtEmailFrom");
  edtEmailTo_ = Named(new QLineEdit(pnlEmail), "edtEmailTo");
  edtEmailSubject_ = Named(new QLineEdit(pnlEmail), "edtEmailSubject");
  edtEmailServer_ = Named(new QLineEdit(pnlEmail), "edtEmailServer");
  memEmailMessage_ = Named(new QPlainTextEdit(pnlEmail), "memEmailMessage");
  auto* email = new QFormLayout(pnlEmail);
  email->addRow(NewHint(QString::fromLatin1(OnlyProgramsHint), "lblEmailHint", pnlEmail));
  email->addRow(NewBuddyLabel("&From:", edtEmailFrom_, pnlEmail), edtEmailFrom_);
  email->addRow(NewBuddyLabel("&To:", edtEmailTo_, pnlEmail), edtEmailTo_);
  email->addRow(NewBuddyLabel("&Subject:", edtEmailSubject_, pnlEmail), edtEmailSubject_);
  email->addRow(NewBuddyLabel("SMT&P Server:", edtEmailServer_, pnlEmail), edtEmailServer_);
  email->addRow(NewBuddyLabel("&Message:", memEmailMessage_, pnlEmail), memEmailMessage_);

  auto* pnlMessage = Named(new QWidget(actionPanels_), "pnlMessage");
  edtMessageTitle_ = Named(new QLineEdit(pnlMessage), "edtMessageTitle");
  memMessageText_ = Named(new QPlainTextEdit(pnlMessage), "memMessageText");
  auto* message = new QFormLayout(pnlMessage);
  message->addRow(NewHint(QString::fromLatin1(OnlyProgramsHint), "lblMessageHint", pnlMessage));
  message->addRow(NewBuddyLabel("&Title:", edtMessageTitle_, pnlMessage), edtMessageTitle_);
  message->addRow(NewBuddyLabel("&Message:", memMessageText_, pnlMessage), memMessageText_);

  auto* pnlOther = Named(new QWidget(actionPanels_), "pnlOtherAction");
  auto* other = new QVBoxLayout(pnlOther);
  other->addWidget(NewHint(QString::fromLatin1(OnlyProgramsHint), "lblOtherHint", pnlOther));
  other->addStretch(1);
  for (QWidget* panel : {pnlExecute, pnlEmail, pnlMessage, pnlOther})
    actionPanels_->addWidget(panel);

  chkHighestPrivileges_ = Named(new QCheckBox(QStringLiteral("Run with highest privileges"), page),
                                "chkHighestPrivileges");
  chkHighestPrivileges_->setEnabled(controller_.HighestPrivilegesEnabled());
  chkHighestPrivileges_->setChecked(controller_.RunWithHighestPrivileges);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(grdActions_);
  layout->addWidget(actionPanels_, 1);
  layout->addWidget(chkHighestPrivileges_);

  // textEdited fires only for user edits, so SelectAction's setText calls do not write back.
  for (QLineEdit* edit : {edtExecName_, edtExecParameters_, edtExecStartIn_, edtEmailFrom_,
                          edtEmailTo_, edtEmailSubject_, edtEmailServer_, edtMessageTitle_})
    connect(edit, &QLineEdit::textEdited, this, [this] { TakeAction(); });
  // QPlainTextEdit::textChanged also fires on setPlainText, which is why TakeAction checks
  // loading_.
  for (QPlainTextEdit* memo : {memEmailMessage_, memMessageText_})
    connect(memo, &QPlainTextEdit::textChanged, this, [this] { TakeAction(); });
  // currentCellChanged passes the new row first; the other arguments are dropped.
  connect(grdActions_, &QTableWidget::currentCellChanged, this,
          [this](int row) { SelectAction(row); });
  // Filling the table selects row 0, and its currentCellChanged loads the first action into the
  // panels.
  ShowActions();
  return page;
}

// Rows are (action, details) text pairs from the controller; existing cells are reused and missing
// ones created.
void TPropsDlg::ShowActions() {
  const auto rows = controller_.ActionRows();
  // Shrinking the count drops the extra rows and their items.
  grdActions_->setRowCount(static_cast<int>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = static_cast<int>(i);
    for (int column = 0; column < 2; ++column) {
      QTableWidgetItem* cell = grdActions_->item(row, column);
      if (!cell) {
        cell = new QTableWidgetItem;
        grdActions_->setItem(row, column, cell);
      }
      cell->setText(QText(column == 0 ? rows[i].first : rows[i].second));
    }
  }
  // Row 0 is selected only when nothing is current, so the refresh TakeAction makes on each
  // keystroke keeps the selection and does not reload the fields being typed into.
  if (grdActions_->currentRow() < 0 && !rows.empty()) grdActions_->selectRow(0);
}

void TPropsDlg::SelectAction(int row) {
  // Row -1 arrives when the table loses its current cell; out-of-range rows are ignored.
  if (row < 0 || row >= static_cast<int>(controller_.Actions.size())) return;
  // Set before the fields are filled so that later TakeAction calls write into this row.
  controller_.SelectedAction = row;
  const TTaskAction& a = controller_.Actions[static_cast<std::size_t>(row)];
  // Without this, the memo's textChanged during setPlainText would run TakeAction and write the
  // partly filled fields, e.g. the old Title and Text, into the new action.
  loading_ = true;
  // Fields of every kind are filled, not only those of the shown panel.
  edtExecName_->setText(QText(a.Path));
  edtExecParameters_->setText(QText(a.Arguments));
  edtExecStartIn_->setText(QText(a.WorkingDirectory));
  edtEmailFrom_->setText(QText(a.From));
  edtEmailTo_->setText(QText(a.To));
  edtEmailSubject_->setText(QText(a.Subject));
  edtEmailServer_->setText(QText(a.Server));
  memEmailMessage_->setPlainText(QText(a.Body));
  edtMessageTitle_->setText(QText(a.Title));
  memMessageText_->setPlainText(QText(a.Text));
  loading_ = false;
  actionPanels_->setCurrentIndex(static_cast<int>(a.Kind));
}

// Copies every panel's fields into the selected action whatever its kind, then refreshes the table
// so the details column shows the edit.
void TPropsDlg::TakeAction() {
  const int row = controller_.SelectedAction;
  if (loading_ || row < 0 || row >= static_cast<int>(controller_.Actions.size())) return;
  TTaskAction& a = controller_.Actions[static_cast<std::size_t>(row)];
  a.Path = StdText(edtExecName_->text());
  a.Arguments = StdText(edtExecParameters_->text());
  a.WorkingDirectory = StdText(edtExecStartIn_->text());
  a.From = StdText(edtEmailFrom_->text());
  a.To = StdText(edtEmailTo_->text());
  a.Subject = StdText(edtEmailSubject_->text());
  a.Server = StdText(edtEmailServer_->text());
  a.Body = StdText(memEmailMessage_->toPlainText());
  a.Title = StdText(edtMessageTitle_->text());
  a.Text = StdText(memMessageText_->toPlainText());
  ShowActions();
}

// -------------------------------------------------------------------------------- Schedule

QWidget* TPropsDlg::BuildSchedule() {
  auto* page = Named(new QWidget(this), "tsSchedule");
  auto* times = new QFormLayout;
  // These three texts are read once when the tab is built and are not refreshed after edits.
  auto* lblNext = ValueLabel(page, "lblNextRunTime");
  lblNext->setText(QText(controller_.NextRunTimeText()));
  auto* lblLast = ValueLabel(page, "lblLastRunTime");
  lblLast->setText(QText(controller_.LastRunTimeText()));
  auto* lblResult = ValueLabel(page, "lblLastResult");
  lblResult->setText(QText(controller_.LastResultText()));
  times->addRow(QStringLiteral("Next Run Time:"), lblNext);
  times->addRow(QStringLiteral("Last Run Time:"), lblLast);
  times->addRow(QStringLiteral("Last Result:"), lblResult);
  cbSchedule_ = Named(new QComboBox(page), "cbSchedule");
  trigger_ = new TTriggerPanelView(true, page);
  auto* group = Named(new QGroupBox(page), "grpTrigger");
  auto* inGroup = new QVBoxLayout(group);
  inGroup->addWidget(trigger_);
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(times);
  layout->addSpacing(8);
  layout->addWidget(NewBuddyLabel("&Schedule:", cbSchedule_, page));
  layout->addWidget(cbSchedule_);
  layout->addWidget(group, 1);

  // The combo is filled before its signal is connected, so this first fill does not reach
  // SelectScheduleLine.
  ShowScheduleLines();
  trigger_->Show(controller_.Trigger);
  // A task without a schedule has no trigger to edit here.
  group->setVisible(controller_.HasSchedule());
  connect(cbSchedule_, &QComboBox::currentIndexChanged, this,
          [this](int line) { SelectScheduleLine(line); });
  // Each panel edit goes into the controller's trigger at once, and the line texts are refreshed
  // so the combo shows the edited schedule.
  connect(trigger_, &TTriggerPanelView::Changed, this, [this] {
    trigger_->Take(controller_.Trigger);
    ShowScheduleLines();
  });
  return page;
}

void TPropsDlg::ShowScheduleLines() {
  const std::vector<std::string> lines = controller_.ScheduleLines();
  // The previous loading_ value is restored rather than false, so a call made while another fill
  // is running does not end that fill's guard early.
  const bool wasLoading = loading_;
  loading_ = true;
  // Blocks currentIndexChanged during clear, addItem and setCurrentIndex, so refilling the combo
  // does not switch lines.
  const QSignalBlocker block(cbSchedule_);
  // With an unchanged count only the texts are replaced. For example, after an edit with three
  // lines still present, three setItemText calls run. Otherwise the list is rebuilt.
  if (cbSchedule_->count() != static_cast<int>(lines.size())) {
    cbSchedule_->clear();
    for (const std::string& line : lines) cbSchedule_->addItem(QText(line));
  } else {
    for (std::size_t i = 0; i < lines.size(); ++i)
      cbSchedule_->setItemText(static_cast<int>(i), QText(lines[i]));
  }
  cbSchedule_->setCurrentIndex(controller_.SelectedLine());
  loading_ = wasLoading;
}

void TPropsDlg::SelectScheduleLine(int line) {
  // Skipped while the combo is being filled and for index -1, which a cleared combo reports.
  if (loading_ || line < 0) return;
  // The panel is taken before SelectLine so its edits go into the trigger of the line being left;
  // Show then loads the controller's trigger after the switch.
  trigger_->Take(controller_.Trigger);
  controller_.SelectLine(line);
  trigger_->Show(controller_.Trigger);
  ShowScheduleLines();
}

// -------------------------------------------------------------------------------- Settings

QWidget* TPropsDlg::BuildSettings() {
  using C = TTaskPropertiesController;
  auto* page = Named(new QWidget(this), "tsSettings");
  lstFlags_ = Named(new QListWidget(page), "lstFlags");
  // Item i stands for bit i of VistaFlags, e.g. the third item is 1u << 2 = 4.
  const std::vector<std::string>& flags = C::FlagTexts();
  for (std::size_t i = 0; i < flags.size(); ++i) {
    auto* item = new QListWidgetItem(QText(flags[i]), lstFlags_);
    // Items are checkable but not selectable; only their check state matters.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(controller_.VistaFlags & (1u << i) ? Qt::Checked : Qt::Unchecked);
  }

  auto* grpIdle = Named(new QGroupBox(QStringLiteral(" Idle "), page), "grpIdle");
  chkIdleFor_ = Named(new QCheckBox(QStringLiteral("Start if the computer is idle for"), grpIdle),
                      "chkIdleFor");
  cbIdleFor_ = NewCombo(grpIdle, "cbIdleFor", C::IdleForChoices());
  cbIdleWait_ = NewCombo(grpIdle, "cbIdleWait", C::IdleWaitChoices());
  auto* idle = new QGridLayout(grpIdle);
  idle->addWidget(chkIdleFor_, 0, 0);
  idle->addWidget(cbIdleFor_, 0, 1);
  idle->addWidget(NewBuddyLabel("Wait idle for", cbIdleWait_, grpIdle), 1, 0);
  idle->addWidget(cbIdleWait_, 1, 1);
  idle->setColumnStretch(2, 1);

  chkRestart_ =
      Named(new QCheckBox(QStringLiteral("If task fails, restart every"), page), "chkRestart");
  cbRestart_ = NewCombo(page, "cbRestart", C::RestartChoices());
  // Restart attempts range from 0 to 999.
  seRestartCount_ = NewSpin(page, "seRestartCount", 0, 999);
  chkStopAfter_ = Named(
      new QCheckBox(QStringLiteral("Stop the task, if it runs longer than"), page), "chkStopAfter");
  cbStopAfter_ = NewCombo(page, "cbStopAfter", C::StopAfterChoices());
  cbDeleteAfter_ = NewCombo(page, "cbDeleteAfter", C::DeleteAfterChoices());
  auto* times = new QGridLayout;
  times->addWidget(chkRestart_, 0, 0);
  times->addWidget(cbRestart_, 0, 1);
  times->addWidget(NewBuddyLabel("Attempt to restart up to", seRestartCount_, page), 1, 0);
  times->addWidget(seRestartCount_, 1, 1);
  times->addWidget(chkStopAfter_, 2, 0);
  times->addWidget(cbStopAfter_, 2, 1);
  times->addWidget(
      NewBuddyLabel("If the task not scheduled to run again, delete after", cbDeleteAfter_, page),
      3, 0);
  times->addWidget(cbDeleteAfter_, 3, 1);
  times->setColumnStretch(2, 1);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(new QLabel(QStringLiteral("Flags"), page));
  layout->addWidget(lstFlags_, 1);
  layout->addWidget(grpIdle);
  layout->addLayout(times);
  layout->addWidget(NewHint(QStringLiteral("Cron starts the task at its scheduled times; of these "
                                           "settings only \"Enabled\" changes that. The others are "
                                           "kept with the task."),
                            "lblSettingsHint", page));

  seRestartCount_->setValue(controller_.RestartCount);
  // Loads the duration boxes and combos before any handler is connected.
  ShowDurations();
  // Each handler keeps a reference to the controller's TDurationChoice; the controller is held by
  // reference and outlives the dialog. ShowDurations sets loading_, so its own setChecked calls
  // fire toggled without re-entering.
  const auto checked = [this](QCheckBox* box, TDurationChoice& choice) {
    connect(box, &QCheckBox::toggled, this, [this, &choice](bool on) {
      if (loading_) return;
      TTaskPropertiesController::SetChecked(choice, on);
      // Re-shows all durations so the combo's enabled state follows the box.
      ShowDurations();
    });
  };
  checked(chkIdleFor_, controller_.IdleFor);
  checked(chkRestart_, controller_.Restart);
  checked(chkStopAfter_, controller_.StopAfter);
  // Each combo index is written straight into the controller's int, except while ShowDurations is
  // setting it.
  const auto chosen = [this](QComboBox* combo, int& index) {
    connect(combo, &QComboBox::currentIndexChanged, this, [this, &index](int value) {
      if (!loading_) index = value;
    });
  };
  chosen(cbIdleFor_, controller_.IdleFor.Index);
  chosen(cbRestart_, controller_.Restart.Index);
  chosen(cbStopAfter_, controller_.StopAfter.Index);
  chosen(cbIdleWait_, controller_.IdleWaitIndex);
  chosen(cbDeleteAfter_, controller_.DeleteAfterIndex);
  return page;
}

void TPropsDlg::ShowDurations() {
  loading_ = true;
  // A combo is enabled only while its box is checked; its index is kept either way.
  const auto show = [](QCheckBox* box, QComboBox* combo, const TDurationChoice& choice) {
    box->setChecked(choice.Checked);
    combo->setCurrentIndex(choice.Index);
    combo->setEnabled(choice.Checked);
  };
  show(chkIdleFor_, cbIdleFor_, controller_.IdleFor);
  show(chkRestart_, cbRestart_, controller_.Restart);
  show(chkStopAfter_, cbStopAfter_, controller_.StopAfter);
  // These two have no checkbox and are always enabled.
  cbIdleWait_->setCurrentIndex(controller_.IdleWaitIndex);
  cbDeleteAfter_->setCurrentIndex(controller_.DeleteAfterIndex);
  loading_ = false;
}

// ---------------------------------------------------------------------------------- Custom

QWidget* TPropsDlg::BuildCustom() {
  auto* page = Named(new QWidget(this), "tsCustom");
  memComments_ = Named(new QPlainTextEdit(page), "memComments");
  memComments_->setPlainText(QText(controller_.Comments));
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(NewBuddyLabel("&Comments:", memComments_, page));
  layout->addWidget(memComments_, 1);
  return page;
}

// -------------------------------------------------------------------------------------- OK

void TPropsDlg::TakeValues() {
  // TakeAction runs first so the last field edits reach the selected action; it writes nothing
  // when no action is selected.
  TakeAction();
  controller_.RunWithHighestPrivileges = chkHighestPrivileges_->isChecked();
  // Taken again so the controller has the panel's final state even if the last edit sent no
  // Changed.
  trigger_->Take(controller_.Trigger);
  // The mask is rebuilt from the list alone, so bits with no list item end up cleared.
  unsigned flags = 0;
  for (int i = 0; i < lstFlags_->count(); ++i)
    if (lstFlags_->item(i)->checkState() == Qt::Checked) flags |= 1u << i;
  controller_.VistaFlags = flags;
  controller_.RestartCount = seRestartCount_->value();
  controller_.Comments = StdText(memComments_->toPlainText());
}

void TPropsDlg::Ok() {
  TakeValues();
  // When the controller rejects the values the dialog stays open; the values already taken stay in
  // the controller.
  if (controller_.Ok()) accept();
}

void RunPropsDlg(TTaskPropertiesController& controller, TDialogFactory& dialogs, QWidget* parent) {
  // The dialog lives on the stack; its only result is what it wrote into the controller, and
  // exec's return value is not used.
  TPropsDlg dialog(controller, dialogs, parent);
  dialog.exec();
}

}  // namespace vod

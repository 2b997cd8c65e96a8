/*
 * Builds the trigger editor as a start time and date row above a stack of pages, one per trigger
 * kind, and moves values between it and a TTriggerPanel. The constructor makes every control, then
 * Watch hooks each one so that an edit refreshes which controls are enabled and emits Changed.
 * Show picks the page from the panel's kind, fills every page under the loading_ flag so that no
 * Changed fires, and then sets the enabled states. Take reads all pages back, whichever page is
 * showing. Weekdays, days of the month and months travel as bit masks, one bit per check box.
 */
#include "tasks/gui/TriggerPanelView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "tasks/gui/TaskWidgets.h"

namespace vod {
namespace {

// Names by weekday, Sunday first (the bit order of the days masks).
const char* const DayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                "Thursday", "Friday", "Saturday"};
// Month captions, January first; the index is the bit of the months mask and the suffix of the
// check box name, as in chkJan.
const char* const MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Lays out the controls side by side in a new row widget and reparents each one to it; indent
// becomes the left margin, and the trailing stretch keeps the controls packed at the left.
QWidget* Row(QWidget* parent, std::initializer_list<QWidget*> controls, int indent = 0) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(indent, 0, 0, 0);
  for (QWidget* control : controls) {
    control->setParent(row);
    layout->addWidget(control);
  }
  layout->addStretch(1);
  return row;
}

// Packs the boxes into a mask, box i giving bit i: with boxes 0 and 2 checked (Sunday and Tuesday
// for the weekdays) the mask is 5. count must stay within the bits of unsigned.
unsigned MaskOf(const QCheckBox* const* boxes, std::size_t count) {
  unsigned mask = 0;
  for (std::size_t i = 0; i < count; ++i)
    if (boxes[i]->isChecked()) mask |= 1u << i;
  return mask;
}

// The inverse of MaskOf: box i is checked exactly when bit i is set, and bits at count or above
// are ignored.
void ShowMask(QCheckBox* const* boxes, std::size_t count, unsigned mask) {
  for (std::size_t i = 0; i < count; ++i) boxes[i]->setChecked((mask & (1u << i)) != 0);
}

}  // namespace

TTriggerPanelView::TTriggerPanelView(bool dialog, QWidget* parent)
    : QWidget(parent), dialog_(dialog) {
  setObjectName(QStringLiteral("pnlTrigger"));
  dtpStartTime_ = Named(new QTimeEdit(this), "dtpStartTime");
  dtpStartTime_->setDisplayFormat(QStringLiteral("HH:mm"));
  lblStartTime_ = NewBuddyLabel("Start &time:", dtpStartTime_, this);
  dtpStartDate_ = Named(new QDateEdit(this), "dtpStartDate");
  dtpStartDate_->setCalendarPopup(true);
  dtpStartDate_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  lblStartDate_ = NewBuddyLabel("Start d&ate:", dtpStartDate_, this);
  auto* start = new QHBoxLayout;
  start->addWidget(lblStartTime_);
  start->addWidget(dtpStartTime_);
  start->addSpacing(16);
  start->addWidget(lblStartDate_);
  start->addWidget(dtpStartDate_);
  start->addStretch(1);

  // The stack holds one page per kind; Show selects pages by widget, not by index, so the add
  // order below only fixes the stack's indexes.
  panels_ = Named(new QStackedWidget(this), "pgcTriggerPanels");
  // The page for event kinds, which carry no time or date.
  pnlNone_ = Named(new QWidget(panels_), "pnlNoTime");
  auto* none = new QVBoxLayout(pnlNone_);
  none->addWidget(NewHint(QStringLiteral("This schedule starts the task on an event: it has no "
                                         "time or day to set."),
                          "lblNoTime", pnlNone_));
  none->addStretch(1);
  // The one-time page stays empty: its only settings are the start time and date above.
  pnlOnce_ = Named(new QWidget(panels_), "pnlOnce");
  panels_->addWidget(pnlNone_);
  panels_->addWidget(pnlOnce_);
  panels_->addWidget(BuildDaily());
  panels_->addWidget(BuildWeekly());
  panels_->addWidget(BuildMonthly());

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(start);
  layout->addWidget(panels_, 1);

  // Runs after every Build call so that the radio buttons, boxes, spins and combos they create are
  // watched too; widgets created later are not.
  for (QWidget* control : findChildren<QWidget*>()) Watch(control);
}

// Sets the daily members as it builds them; the spin ranges come from TTriggerPanel's limits.
QWidget* TTriggerPanelView::BuildDaily() {
  pnlDaily_ = Named(new QWidget(panels_), "pnlDaily");
  rbEveryDay_ = Named(new QRadioButton(QStringLiteral("Every d&ay"), pnlDaily_), "rbEveryDay");
  chkRepeat_ = Named(new QCheckBox(QStringLiteral("Repeat task every "), pnlDaily_), "chkRepeat");
  seRepeatEvery_ =
      NewSpin(pnlDaily_, "seRepeatEvery", TTriggerPanel::RepeatMin, TTriggerPanel::RepeatMax);
  // Index 0 is minutes and index 1 is hours; Show and Take map RepeatInHours to this index.
  cbRepeatUnit_ = NewCombo(pnlDaily_, "cbRepeatUnit", {"minute(s)", "hour(s)"});
  rbEveryDays_ = Named(new QRadioButton(QStringLiteral("&Every"), pnlDaily_), "rbEveryDays");
  seEveryDays_ =
      NewSpin(pnlDaily_, "seEveryDays", TTriggerPanel::EveryDaysMin, TTriggerPanel::EveryDaysMax);
  // The rows give the buttons different parents: a group keeps them exclusive.
  auto* group = new QButtonGroup(pnlDaily_);
  group->addButton(rbEveryDay_);
  group->addButton(rbEveryDays_);
  auto* layout = new QVBoxLayout(pnlDaily_);
  layout->addWidget(rbEveryDay_);
  // The repeat row is indented 24 pixels under "Every day", the only choice that enables it.
  layout->addWidget(Row(pnlDaily_, {chkRepeat_, seRepeatEvery_, cbRepeatUnit_}, 24));
  layout->addWidget(
      Row(pnlDaily_, {rbEveryDays_, seEveryDays_, new QLabel(QStringLiteral("days"), pnlDaily_)}));
  layout->addStretch(1);
  return pnlDaily_;
}

QWidget* TTriggerPanelView::BuildWeekly() {
  pnlWeekly_ = Named(new QWidget(panels_), "pnlWeekly");
  seEveryWeeks_ = NewSpin(pnlWeekly_, "seEveryWeeks", TTriggerPanel::EveryWeeksMin,
                          TTriggerPanel::EveryWeeksMax);
  auto* lblEvery = NewBuddyLabel("E&very", seEveryWeeks_, pnlWeekly_);
  auto* days = new QGridLayout;
  // Monday first on the panel; the mask keeps Sunday as bit 0.
  for (int i = 0; i < 7; ++i) {
    // i runs over the display slots and day over the mask bits: i = 0 gives day 1 (Monday), and i
    // = 6 gives day 0 (Sunday), which lands in row 1, column 2 of the four-column grid.
    const int day = (i + 1) % 7;
    const QString name = QString::fromLatin1(DayNames[day]);
    // The box's object name comes from the day, as in chkMonday, and the box is stored at its mask
    // bit.
    weekDays_[static_cast<std::size_t>(day)] =
        Named(new QCheckBox(name, pnlWeekly_), ("chk" + name.toStdString()).c_str());
    days->addWidget(weekDays_[static_cast<std::size_t>(day)], i / 4, i % 4);
  }
  auto* layout = new QVBoxLayout(pnlWeekly_);
  layout->addWidget(Row(pnlWeekly_, {lblEvery, seEveryWeeks_,
                                     new QLabel(QStringLiteral("week(s) on:"), pnlWeekly_)}));
  layout->addLayout(days);
  layout->addStretch(1);
  return pnlWeekly_;
}

QWidget* TTriggerPanelView::BuildMonthly() {
  pnlMonthly_ = Named(new QWidget(panels_), "pnlMonthly");
  rbDay_ = Named(new QRadioButton(QStringLiteral("&Day"), pnlMonthly_), "rbDay");
  rbThe_ = Named(new QRadioButton(QStringLiteral("T&he"), pnlMonthly_), "rbThe");
  cbWeekOfMonth_ =
      NewCombo(pnlMonthly_, "cbWeekOfMonth", {"First", "Second", "Third", "Forth", "Last"});
  // The weekday list keeps Sunday at index 0, matching the Weekday field, which Show and Take set
  // and read by index.
  cbWeekday_ = NewCombo(pnlMonthly_, "cbWeekday", {std::begin(DayNames), std::end(DayNames)});
  auto* group = new QButtonGroup(pnlMonthly_);
  group->addButton(rbDay_);
  group->addButton(rbThe_);
  auto* layout = new QVBoxLayout(pnlMonthly_);
  // Only one of monthDays_ and seDay_ is built; the other stays null, and Show, Take and
  // UpdateEnabled branch on dialog_ or test for null.
  if (dialog_) {
    // The dialog takes any days of the month.
    auto* days = new QGridLayout;
    days->setHorizontalSpacing(10);
    for (int day = 1; day <= 31; ++day) {
      const std::string name = "chkDay" + std::to_string(day);
      auto* box = Named(new QCheckBox(QString::number(day), pnlMonthly_), name.c_str());
      monthDays_[static_cast<std::size_t>(day - 1)] = box;
      // Eight columns: day 31 goes to row 3, column 6.
      days->addWidget(box, (day - 1) / 8, (day - 1) % 8);
    }
    layout->addWidget(rbDay_);
    auto* indented = new QHBoxLayout;
    indented->addSpacing(24);
    indented->addLayout(days);
    indented->addStretch(1);
    layout->addLayout(indented);
  } else {
    // The wizard's form picks a single day, 1 to 31.
    seDay_ = NewSpin(pnlMonthly_, "seDay", 1, 31);
    layout->addWidget(Row(pnlMonthly_, {rbDay_, seDay_}));
  }
  layout->addWidget(Row(pnlMonthly_, {rbThe_, cbWeekOfMonth_, cbWeekday_}));
  layout->addWidget(new QLabel(QStringLiteral("of the month(s):"), pnlMonthly_));
  auto* months = new QGridLayout;
  for (int month = 0; month < 12; ++month) {
    const std::string name = std::string("chk") + MonthNames[month];
    months_[static_cast<std::size_t>(month)] =
        Named(new QCheckBox(QString::fromLatin1(MonthNames[month]), pnlMonthly_), name.c_str());
    // Six columns: January to June in row 0, July to December in row 1.
    months->addWidget(months_[static_cast<std::size_t>(month)], month / 6, month % 6);
  }
  auto* indented = new QHBoxLayout;
  indented->addSpacing(24);
  indented->addLayout(months);
  indented->addStretch(1);
  layout->addLayout(indented);
  layout->addStretch(1);
  return pnlMonthly_;
}

// Connects the control's value-change signal to a handler that, unless Show is loading, updates
// the enabled states and emits Changed. Time and date edits match through their QDateTimeEdit
// base; widgets of other types, labels and pages included, get no connection.
void TTriggerPanelView::Watch(QWidget* control) {
  const auto changed = [this] {
    if (loading_) return;
    UpdateEnabled();
    emit Changed();
  };
  if (auto* box = qobject_cast<QCheckBox*>(control))
    connect(box, &QCheckBox::toggled, this, changed);
  else if (auto* radio = qobject_cast<QRadioButton*>(control))
    connect(radio, &QRadioButton::toggled, this, changed);
  else if (auto* spin = qobject_cast<QSpinBox*>(control))
    connect(spin, &QSpinBox::valueChanged, this, changed);
  else if (auto* combo = qobject_cast<QComboBox*>(control))
    connect(combo, &QComboBox::currentIndexChanged, this, changed);
  else if (auto* time = qobject_cast<QDateTimeEdit*>(control))
    connect(time, &QDateTimeEdit::dateTimeChanged, this, changed);
}

void TTriggerPanelView::Show(const TTriggerPanel& panel) {
  loading_ = true;
  kind_ = panel.Kind;
  // Only kinds with a start time show the time; only one-time and daily triggers also show the
  // date.
  const bool timed = HasStartTime(kind_);
  const bool dated = kind_ == TTriggerType::ttOnce || kind_ == TTriggerType::ttDaily;
  for (QWidget* w : {static_cast<QWidget*>(lblStartTime_), static_cast<QWidget*>(dtpStartTime_)})
    w->setVisible(timed);
  for (QWidget* w : {static_cast<QWidget*>(lblStartDate_), static_cast<QWidget*>(dtpStartDate_)})
    w->setVisible(dated);
  // Both monthly kinds share one page; any other kind, event kinds included, gets the empty event
  // page.
  switch (kind_) {
    case TTriggerType::ttOnce:
      panels_->setCurrentWidget(pnlOnce_);
      break;
    case TTriggerType::ttDaily:
      panels_->setCurrentWidget(pnlDaily_);
      break;
    case TTriggerType::ttWeekly:
      panels_->setCurrentWidget(pnlWeekly_);
      break;
    case TTriggerType::ttMonthlyDate:
    case TTriggerType::ttMonthlyDow:
      panels_->setCurrentWidget(pnlMonthly_);
      break;
    default:
      panels_->setCurrentWidget(pnlNone_);
      break;
  }
  dtpStartTime_->setTime(QTime(panel.StartHour, panel.StartMinute));
  // An empty start date shows as today.
  const TTaskDate date = panel.StartDate.Empty() ? Today() : panel.StartDate;
  dtpStartDate_->setDate(QDate(date.Year, date.Month, date.Day));

  rbEveryDay_->setChecked(panel.EveryDay);
  rbEveryDays_->setChecked(!panel.EveryDay);
  chkRepeat_->setChecked(panel.Repeat);
  seRepeatEvery_->setValue(panel.RepeatEvery);
  cbRepeatUnit_->setCurrentIndex(panel.RepeatInHours ? 1 : 0);
  seEveryDays_->setValue(panel.EveryDays);

  seEveryWeeks_->setValue(panel.EveryWeeks);
  ShowMask(weekDays_.data(), weekDays_.size(), panel.WeekDays);

  rbDay_->setChecked(panel.ByDayOfMonth);
  rbThe_->setChecked(!panel.ByDayOfMonth);
  // The dialog loads the DaysOfMonth mask; the wizard loads the single DayOfMonth.
  if (dialog_)
    ShowMask(monthDays_.data(), monthDays_.size(), panel.DaysOfMonth);
  else
    seDay_->setValue(panel.DayOfMonth);
  // WeekOfMonth and Weekday are combo indexes, so they must lie within the lists built above.
  cbWeekOfMonth_->setCurrentIndex(panel.WeekOfMonth);
  cbWeekday_->setCurrentIndex(panel.Weekday);
  ShowMask(months_.data(), months_.size(), panel.Months);
  // loading_ is cleared before UpdateEnabled, which reads the radio and check states just set; no
  // Changed is emitted for the load.
  loading_ = false;
  UpdateEnabled();
}

// Writes the values of every page whatever the kind. It leaves Kind untouched, and also the field
// of the other form (DaysOfMonth in the wizard, DayOfMonth in the dialog).
void TTriggerPanelView::Take(TTriggerPanel& panel) const {
  const QTime time = dtpStartTime_->time();
  panel.StartHour = time.hour();
  panel.StartMinute = time.minute();
  const QDate date = dtpStartDate_->date();
  // The date is read even when hidden, so kinds without a visible date get the value Show put
  // there.
  panel.StartDate = {date.year(), date.month(), date.day()};
  panel.EveryDay = rbEveryDay_->isChecked();
  panel.Repeat = chkRepeat_->isChecked();
  panel.RepeatEvery = seRepeatEvery_->value();
  panel.RepeatInHours = cbRepeatUnit_->currentIndex() == 1;
  panel.EveryDays = seEveryDays_->value();
  panel.EveryWeeks = seEveryWeeks_->value();
  panel.WeekDays = MaskOf(weekDays_.data(), weekDays_.size());
  panel.ByDayOfMonth = rbDay_->isChecked();
  if (dialog_)
    panel.DaysOfMonth = MaskOf(monthDays_.data(), monthDays_.size());
  else
    panel.DayOfMonth = seDay_->value();
  panel.WeekOfMonth = cbWeekOfMonth_->currentIndex();
  panel.Weekday = cbWeekday_->currentIndex();
  panel.Months = MaskOf(months_.data(), months_.size());
}

// The repeat interval needs both "Every day" and the repeat box, and the day count applies only to
// "Every". On the monthly page the day controls follow rbDay_, and the week and weekday combos
// follow the other choice.
void TTriggerPanelView::UpdateEnabled() {
  const bool everyDay = rbEveryDay_->isChecked();
  chkRepeat_->setEnabled(everyDay);
  seRepeatEvery_->setEnabled(everyDay && chkRepeat_->isChecked());
  cbRepeatUnit_->setEnabled(everyDay && chkRepeat_->isChecked());
  seEveryDays_->setEnabled(!everyDay);
  const bool byDay = rbDay_->isChecked();
  if (seDay_) seDay_->setEnabled(byDay);
  for (QCheckBox* box : monthDays_)
    if (box) box->setEnabled(byDay);
  cbWeekOfMonth_->setEnabled(!byDay);
  cbWeekday_->setEnabled(!byDay);
}

}  // namespace vod

#pragma once

#include <QWidget>

#include <array>

#include "tasks/ui/TriggerPanel.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;

namespace vod {

// The trigger panels of the wizard's "Trigger Details" page and of the properties dialog's
// "Schedule" page: the start time (and date), then one panel by the trigger's kind. Show loads a
// TTriggerPanel, Take reads the controls back; Changed follows every edit.
class TTriggerPanelView : public QWidget {
  Q_OBJECT

 public:
  // dialog: the properties dialog's form, whose monthly panel takes any days of 1-31.
  TTriggerPanelView(bool dialog, QWidget* parent);

  void Show(const TTriggerPanel& panel);
  // Everything but the kind, which the wizard or the schedule line decides.
  void Take(TTriggerPanel& panel) const;

 signals:
  void Changed();

 private:
  QWidget* BuildDaily();
  QWidget* BuildWeekly();
  QWidget* BuildMonthly();
  void UpdateEnabled();
  void Watch(QWidget* control);

  bool dialog_;
  TTriggerType kind_ = TTriggerType::ttDaily;
  bool loading_ = false;
  QLabel* lblStartTime_ = nullptr;
  QTimeEdit* dtpStartTime_ = nullptr;
  QLabel* lblStartDate_ = nullptr;
  QDateEdit* dtpStartDate_ = nullptr;
  QStackedWidget* panels_ = nullptr;
  QWidget *pnlNone_ = nullptr, *pnlOnce_ = nullptr, *pnlDaily_ = nullptr, *pnlWeekly_ = nullptr,
          *pnlMonthly_ = nullptr;
  // Daily.
  QRadioButton* rbEveryDay_ = nullptr;
  QCheckBox* chkRepeat_ = nullptr;
  QSpinBox* seRepeatEvery_ = nullptr;
  QComboBox* cbRepeatUnit_ = nullptr;
  QRadioButton* rbEveryDays_ = nullptr;
  QSpinBox* seEveryDays_ = nullptr;
  // Weekly; the boxes by day, Sunday first.
  QSpinBox* seEveryWeeks_ = nullptr;
  std::array<QCheckBox*, 7> weekDays_{};
  // Monthly; the days of the dialog's check list from day 1.
  QRadioButton* rbDay_ = nullptr;
  QSpinBox* seDay_ = nullptr;
  std::array<QCheckBox*, 31> monthDays_{};
  QRadioButton* rbThe_ = nullptr;
  QComboBox* cbWeekOfMonth_ = nullptr;
  QComboBox* cbWeekday_ = nullptr;
  std::array<QCheckBox*, 12> months_{};
};

}  // namespace vod

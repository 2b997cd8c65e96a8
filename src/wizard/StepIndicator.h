#pragma once

#include <QWidget>

#include <vector>

#include "wizard/control/Controls.h"

namespace vod {

// The steps of a wizard down the left side of each page ("wimg1"): a numbered mark, the step's
// name and its description; the page's own step is highlighted, the ones before it are ticked.
class TStepIndicator : public QWidget {
  Q_OBJECT

 public:
  explicit TStepIndicator(QWidget* parent = nullptr);
  void SetSteps(const std::vector<TStepControl::TStep>& steps, int current);
  const std::vector<TStepControl::TStep>& Steps() const { return steps_; }
  int Current() const { return current_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  void StepsChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<TStepControl::TStep> steps_;
  int current_ = -1;
};

}  // namespace vod

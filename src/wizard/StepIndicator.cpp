/*
 * This widget draws the wizard's steps as a vertical column on the page's left side. SetSteps
 * stores a copy of the steps and the current index. It then renames the widget for accessibility,
 * asks for a new layout size and repaints, and emits StepsChanged. sizeHint and paintEvent share
 * the same geometry constants and per-step height, so the drawn steps fit the size the layout was
 * given.
 */
#include "wizard/StepIndicator.h"

#include <QPainter>
#include <QPainterPath>

namespace vod {
namespace {

// Margin surrounds the column. Mark is the side of each round step mark, and Gap separates the
// mark from its text and one step from the next.
constexpr int Margin = 14;
constexpr int Mark = 26;
constexpr int Gap = 10;

}  // namespace

TStepIndicator::TStepIndicator(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("wimg1"));
  // The width is fixed from sizeHint, while the height stretches with the page.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void TStepIndicator::SetSteps(const std::vector<TStepControl::TStep>& steps, int current) {
  steps_ = steps;
  current_ = current;
  QStringList names;
  for (const auto& step : steps_) names << QString::fromStdString(step.Name);
  setAccessibleName(names.join(QStringLiteral(", ")));
  // updateGeometry is needed because sizeHint depends on the steps; update repaints them.
  updateGeometry();
  update();
  emit StepsChanged();
}

QSize TStepIndicator::sizeHint() const {
  const QFontMetrics plain(font());
  QFont bold = font();
  bold.setBold(true);
  const QFontMetrics strong(bold);
  int width = 150;
  for (const auto& step : steps_) {
    width = std::max(width, strong.horizontalAdvance(QString::fromStdString(step.Name)));
    width = std::max(width, plain.horizontalAdvance(QString::fromStdString(step.Description)));
  }
  // The text width is at least 150, or the widest bold name or plain description. With a 16-pixel
  // font each step takes 26 + 32 + 10 = 68 pixels, so five steps need 28 + 340 = 368 pixels of
  // height and at least 214 of width.
  const int lineHeight = Mark + 2 * plain.height() + Gap;
  return {Margin * 2 + Mark + Gap + width,
          Margin * 2 + static_cast<int>(steps_.size()) * lineHeight};
}

void TStepIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPalette pal = palette();
  painter.fillRect(rect(), pal.color(QPalette::AlternateBase));
  painter.setPen(pal.color(QPalette::Mid));
  painter.drawLine(rect().topRight(), rect().bottomRight());

  const QFontMetrics plain(font());
  QFont bold = font();
  bold.setBold(true);
  const int lineHeight = Mark + 2 * plain.height() + Gap;
  const QColor accent = pal.color(QPalette::Highlight);
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    const int index = static_cast<int>(i);
    const int top = Margin + index * lineHeight;
    const QRect mark(Margin, top, Mark, Mark);
    // With current_ at its default of -1, no step is current or done. Every mark is then drawn
    // plain with its 1-based number.
    const bool current = index == current_;
    const bool done = index < current_;
    // The line to the next step.
    if (i + 1 < steps_.size()) {
      painter.setPen(QPen(pal.color(QPalette::Mid), 2));
      painter.drawLine(mark.center().x(), mark.bottom() + 2, mark.center().x(),
                       top + lineHeight - 2);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(current ? accent : done ? accent.lighter(150) : pal.color(QPalette::Button));
    painter.drawEllipse(mark);
    painter.setPen(current || done ? pal.color(QPalette::HighlightedText)
                                   : pal.color(QPalette::ButtonText));
    painter.setFont(bold);
    painter.drawText(mark, Qt::AlignCenter,
                     done ? QStringLiteral("\u2713") : QString::number(i + 1));

    const int textLeft = mark.right() + Gap;
    const QRect name(textLeft, top, width() - textLeft - Margin / 2, Mark);
    painter.setPen(current ? pal.color(QPalette::WindowText) : pal.color(QPalette::Dark));
    painter.setFont(current ? bold : font());
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(steps_[i].Name));
    painter.setFont(font());
    painter.setPen(pal.color(QPalette::Dark));
    const QRect description(textLeft, top + Mark, name.width(), plain.height() + 4);
    painter.drawText(description, Qt::AlignLeft | Qt::AlignTop,
                     QString::fromStdString(steps_[i].Description));
  }
}

}  // namespace vod

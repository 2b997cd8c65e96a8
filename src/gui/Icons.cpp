/*
 * Paints the program's icons in code rather than loading image files. AppIcon picks the picture
 * for a TIconKind and hands a paint function to Draw, which runs it on a fresh transparent 64 by
 * 64 pixmap with antialiasing and wraps the result in a QIcon. The helpers in the anonymous
 * namespace each draw one shape (database cylinder, folder, grid, stacked sheets, arrow, door) in
 * that 64-unit space, and several kinds combine them, drawing back shapes first so later ones
 * cover them.
 */
#include "gui/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace vod {
namespace {

// Every coordinate in the helpers is laid out for this edge length; changing it alone would crop
// or shrink the drawings.
constexpr int Size = 64;

QIcon Draw(const std::function<void(QPainter&)>& paint) {
  QPixmap pixmap(Size, Size);
  // A new QPixmap's contents are undefined, so it is cleared to transparent before painting.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  paint(painter);
  // The painter is ended before the pixmap is copied into the icon, so the icon gets the finished
  // drawing.
  painter.end();
  return QIcon(pixmap);
}

void Cylinder(QPainter& p, const QColor& body, const QColor& top) {
  const QRectF rect(10, 6, 44, 52);
  const qreal cap = 12;
  QPainterPath path;
  // The outline runs down the left side, along the lower half of the bottom ellipse, up the right
  // side and back over the upper half of the top ellipse.
  path.moveTo(rect.left(), rect.top() + cap / 2);
  path.lineTo(rect.left(), rect.bottom() - cap / 2);
  // arcTo takes whole degrees: starting at 180 (the left) and sweeping +180 counterclockwise
  // passes through the bottom to the right.
  path.arcTo(QRectF(rect.left(), rect.bottom() - cap, rect.width(), cap), 180, 180);
  path.lineTo(rect.right(), rect.top() + cap / 2);
  path.arcTo(QRectF(rect.left(), rect.top(), rect.width(), cap), 0, -180);
  p.setPen(QPen(body.darker(150), 2.5));
  p.setBrush(body);
  p.drawPath(path);
  p.setBrush(top);
  p.drawEllipse(QRectF(rect.left(), rect.top(), rect.width(), cap));
  p.setBrush(Qt::NoBrush);
  // drawArc, unlike arcTo, takes sixteenths of a degree, hence 180 * 16; the two lower
  // half-ellipses at 16 and 30 below the top draw the bands of the cylinder.
  p.drawArc(QRectF(rect.left(), rect.top() + 16, rect.width(), cap), 180 * 16, 180 * 16);
  p.drawArc(QRectF(rect.left(), rect.top() + 30, rect.width(), cap), 180 * 16, 180 * 16);
}

void Folder(QPainter& p, const QColor& color) {
  p.setPen(QPen(color.darker(160), 2.5));
  p.setBrush(color.darker(115));
  // The tab is drawn first so that the body, starting at y 18, covers its lower 6 units.
  p.drawRoundedRect(QRectF(6, 12, 24, 12), 3, 3);
  p.setBrush(color);
  p.drawRoundedRect(QRectF(6, 18, 52, 38), 4, 4);
}

void Grid(QPainter& p, const QColor& header, bool dashed) {
  const QRectF rect(6, 10, 52, 44);
  p.setPen(QPen(QColor(70, 70, 90), 2.5, dashed ? Qt::DashLine : Qt::SolidLine));
  p.setBrush(Qt::white);
  p.drawRect(rect);
  p.setBrush(header);
  p.drawRect(QRectF(rect.left(), rect.top(), rect.width(), 11));
  p.setPen(QPen(QColor(120, 120, 140), 2));
  // With the grid from y 10 to 54, the lines fall at y 32 and 43; y 54 is not below the bottom, so
  // no line doubles the border.
  for (qreal y = rect.top() + 22; y < rect.bottom(); y += 11)
    p.drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
  p.drawLine(QPointF(rect.left() + 18, rect.top() + 11), QPointF(rect.left() + 18, rect.bottom()));
}

void Documents(QPainter& p, const QColor& color) {
  // Counting down draws the back sheets first: offsets 14, then 7, then 0 for the white front
  // sheet on top, with the rear ones lightened by 140% and 120%.
  for (int i = 2; i >= 0; --i) {
    const qreal d = i * 7;
    p.setPen(QPen(color.darker(170), 2.5));
    p.setBrush(i == 0 ? QColor(Qt::white) : color.lighter(100 + 20 * i));
    p.drawRoundedRect(QRectF(8 + d, 6 + d, 34, 40), 3, 3);
  }
  p.setPen(QPen(color.darker(150), 2.5));
  // Three text lines on the front sheet, at y 18, 27 and 36.
  for (qreal y = 18; y <= 36; y += 9) p.drawLine(QPointF(14, y), QPointF(36, y));
}

void Arrow(QPainter& p, const QColor& color, bool in) {
  p.setPen(QPen(color.darker(140), 3));
  p.setBrush(color);
  QPolygonF arrow;
  // The inward arrow points right, with its tip at x 44; the outward one starts at the right edge
  // and points left, to x 20.
  if (in)
    arrow << QPointF(4, 26) << QPointF(26, 26) << QPointF(26, 16) << QPointF(44, 32)
          << QPointF(26, 48) << QPointF(26, 38) << QPointF(4, 38);
  else
    arrow << QPointF(60, 26) << QPointF(38, 26) << QPointF(38, 16) << QPointF(20, 32)
          << QPointF(38, 48) << QPointF(38, 38) << QPointF(60, 38);
  p.drawPolygon(arrow);
}

void Door(QPainter& p) {
  p.setPen(QPen(QColor(90, 70, 50), 3));
  p.setBrush(QColor(205, 170, 125));
  // Drawn before the arrow in Logon and Logoff, so the arrow lies over the door, which spans x 34
  // to 58.
  p.drawRect(QRectF(34, 6, 24, 52));
}

}  // namespace

QIcon AppIcon(TIconKind kind) {
  const QColor blue(66, 120, 200);
  const QColor green(60, 160, 90);
  const QColor amber(240, 190, 70);
  switch (kind) {
    case TIconKind::SourceDatabase:
      return Draw([&](QPainter& p) { Cylinder(p, blue, blue.lighter(140)); });
    case TIconKind::TargetDatabase:
      return Draw([&](QPainter& p) { Cylinder(p, green, green.lighter(150)); });
    case TIconKind::TablesFolder:
      return Draw([&](QPainter& p) { Folder(p, amber); });
    case TIconKind::ViewsFolder:
      return Draw([&](QPainter& p) { Folder(p, QColor(160, 200, 120)); });
    case TIconKind::CollectionsFolder:
      return Draw([&](QPainter& p) { Folder(p, QColor(120, 190, 150)); });
    case TIconKind::Table:
      return Draw([&](QPainter& p) { Grid(p, blue.lighter(130), false); });
    case TIconKind::View:
      return Draw([&](QPainter& p) { Grid(p, QColor(150, 200, 110), true); });
    case TIconKind::Collection:
      return Draw([&](QPainter& p) { Documents(p, green); });
    case TIconKind::Logon:
      return Draw([&](QPainter& p) {
        Door(p);
        Arrow(p, green, true);
      });
    case TIconKind::Logoff:
      return Draw([&](QPainter& p) {
        Door(p);
        Arrow(p, QColor(210, 80, 70), false);
      });
    case TIconKind::Import:
      return Draw([&](QPainter& p) {
        // save and restore keep the shrink local to the cylinder, so the arrow after it is drawn
        // at full size; the cylinder's left edge at x 10 lands at 14 + 10 * 0.78 = 21.8.
        p.save();
        p.translate(14, 6);
        p.scale(0.78, 0.82);
        Cylinder(p, green, green.lighter(150));
        p.restore();
        Arrow(p, blue, true);
      });
    case TIconKind::Query:
      return Draw([&](QPainter& p) {
        p.setPen(QPen(QColor(60, 60, 80), 6, Qt::SolidLine, Qt::RoundCap));
        // The handle is drawn first so the filled lens covers its inner end.
        p.drawLine(QPointF(38, 38), QPointF(56, 56));
        p.setPen(QPen(QColor(60, 60, 80), 4));
        p.setBrush(QColor(200, 225, 250));
        p.drawEllipse(QPointF(26, 26), 18, 18);
      });
    case TIconKind::Session:
      return Draw([&](QPainter& p) {
        Folder(p, amber);
        p.setPen(QPen(QColor(60, 60, 80), 2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(18, 26, 28, 22));
        // Three lines on the sheet, at y 32, 37 and 42.
        for (qreal y = 32; y <= 42; y += 5) p.drawLine(QPointF(22, y), QPointF(42, y));
      });
    case TIconKind::TaskList:
      return Draw([&](QPainter& p) {
        p.setPen(QPen(QColor(70, 70, 90), 2.5));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(10, 6, 44, 52), 4, 4);
        for (int i = 0; i < 3; ++i) {
          // Rows at y 16, 30 and 44, each a check mark followed by a line.
          const qreal y = 16 + i * 14;
          p.setPen(QPen(green.darker(120), 3.5, Qt::SolidLine, Qt::RoundCap));
          p.drawPolyline(QPolygonF{QPointF(16, y + 4), QPointF(20, y + 8), QPointF(27, y)});
          p.setPen(QPen(QColor(100, 100, 120), 3));
          p.drawLine(QPointF(32, y + 4), QPointF(48, y + 4));
        }
      });
    case TIconKind::Refresh:
      return Draw([&](QPainter& p) {
        p.setPen(QPen(blue, 6, Qt::SolidLine, Qt::RoundCap));
        // The arc starts at 60 degrees and spans 290, leaving a 70-degree gap at the top right
        // where the arrowhead sits.
        p.drawArc(QRectF(12, 12, 40, 40), 60 * 16, 290 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawPolygon(QPolygonF{QPointF(40, 4), QPointF(54, 16), QPointF(36, 22)});
      });
    case TIconKind::Drop:
      return Draw([&](QPainter& p) {
        p.setPen(QPen(QColor(200, 60, 50), 8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14, 14), QPointF(50, 50));
        p.drawLine(QPointF(50, 14), QPointF(14, 50));
      });
    case TIconKind::Information:
      return Draw([&](QPainter& p) {
        p.setPen(QPen(blue.darker(130), 3));
        p.setBrush(blue);
        p.drawEllipse(QRectF(6, 6, 52, 52));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(32, 18), 4.5, 4.5);
        p.drawRoundedRect(QRectF(27.5, 27, 9, 22), 3, 3);
      });
  }
  // A kind the switch has no case for gets a null icon.
  return {};
}

}  // namespace vod

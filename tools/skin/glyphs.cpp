/*
 * Draws the player's icons as vector shapes, so one description serves any box size and ink
 * colour. The entry point saves the painter, maps the grid onto the box, sets a round pen and a
 * solid brush in the ink colour, and then runs the strokes of the chosen glyph. Shapes are filled
 * unless a case switches the brush off first. The helpers draw parts shared by several glyphs and
 * rely on that prepared painter; they may leave the brush changed, which the final restore undoes.
 */
#include "glyphs.h"

#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>

namespace skin {
namespace {

// Every glyph is drawn on a 24 x 24 grid centred on (0, 0), then scaled to its box.
constexpr double kGrid = 24.0;

// Needs the brush still set to ink, so that the body is filled, and leaves it off. With `waves` 0
// just the body is drawn, leaving room on the right for a dash or cross.
void speaker(QPainter& p, int waves) {
  p.drawPolygon(QPolygonF({{-9, -3}, {-5, -3}, {0, -8}, {0, 8}, {-5, 3}, {-9, 3}}));
  p.setBrush(Qt::NoBrush);
  for (int i = 0; i < waves; ++i) {
    const double r = 4.0 + 4.0 * i;
    // Qt counts arc angles in sixteenths of a degree: from -45 over 90 degrees, the arc opens to
    // the right. The radii are 4, 8 and 12 around x = 1, so the third wave reaches x = 13, past
    // the grid's edge at 12.
    p.drawArc(QRectF(-r + 1, -r, 2 * r, 2 * r), -45 * 16, 90 * 16);
  }
}

void corner_arrows(QPainter& p, bool outward) {
  // Four corner brackets pointing out (enter) or in (leave).
  const double a = outward ? 9 : 3, b = outward ? 4 : 9;
  for (int sx : {-1, 1}) {
    for (int sy : {-1, 1}) {
      p.drawLine(QPointF(sx * a, sy * a), QPointF(sx * b, sy * a));
      p.drawLine(QPointF(sx * a, sy * a), QPointF(sx * a, sy * b));
    }
  }
}

void list_lines(QPainter& p) {
  for (double y : {-6.0, 0.0, 6.0}) {
    p.drawLine(QPointF(-5, y), QPointF(9, y));
    // A point drawn with the round two-unit pen comes out as a dot, the bullet of its row.
    p.drawPoint(QPointF(-9, y));
  }
}

}  // namespace

void draw_glyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& ink) {
  if (glyph == Glyph::none) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The shorter side decides, so the glyph keeps its proportions: a 48 x 24 box gives scale 1 and
  // leaves the spare width on both sides.
  const double scale = std::min(box.width(), box.height()) / kGrid;
  // Moving comes before scaling, so the box centre is taken in the caller's units and is not
  // scaled itself.
  painter.translate(box.center());
  painter.scale(scale, scale);
  // The width is in grid units and scales along: a 12-pixel box gives one-pixel strokes. It also
  // widens filled shapes by one unit on each side.
  QPen pen(ink, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(ink);
  QPainter& p = painter;
  switch (glyph) {
    case Glyph::none:
      break;
    case Glyph::play:
      p.drawPolygon(QPolygonF({{-6, -9}, {9, 0}, {-6, 9}}));
      break;
    case Glyph::pause:
      // With the pen's outline the bars cover -8 to -2 and 2 to 8, so the visible gap is 4 units,
      // not 6.
      p.drawRect(QRectF(-7, -8, 4, 16));
      p.drawRect(QRectF(3, -8, 4, 16));
      break;
    case Glyph::stop:
      p.drawRect(QRectF(-7, -7, 14, 14));
      break;
    case Glyph::previous:
      p.drawPolygon(QPolygonF({{7, -8}, {-4, 0}, {7, 8}}));
      p.drawRect(QRectF(-8, -8, 2, 16));
      break;
    case Glyph::next:
      p.drawPolygon(QPolygonF({{-7, -8}, {4, 0}, {-7, 8}}));
      p.drawRect(QRectF(6, -8, 2, 16));
      break;
    case Glyph::speaker_low:
      speaker(p, 1);
      break;
    case Glyph::speaker_mid:
      speaker(p, 2);
      break;
    case Glyph::speaker_full:
      speaker(p, 3);
      break;
    case Glyph::speaker_silent:
      speaker(p, 0);
      p.drawLine(QPointF(3, 0), QPointF(9, 0));
      break;
    case Glyph::speaker_muted:
      speaker(p, 0);
      p.drawLine(QPointF(3, -4), QPointF(10, 4));
      p.drawLine(QPointF(3, 4), QPointF(10, -4));
      break;
    case Glyph::full_screen:
      p.setBrush(Qt::NoBrush);
      corner_arrows(p, true);
      break;
    case Glyph::leave_full_screen:
      p.setBrush(Qt::NoBrush);
      corner_arrows(p, false);
      break;
    case Glyph::list_open:
      list_lines(p);
      // The arrow lies beyond the grid's left edge at -12, so it can paint outside the box;
      // nothing here clips it.
      p.drawPolygon(QPolygonF({{-12, -3}, {-12, 3}, {-15, 0}}));
      break;
    case Glyph::list_close:
      list_lines(p);
      p.drawPolygon(QPolygonF({{11, -3}, {11, 3}, {14, 0}}));
      break;
    case Glyph::close:
    // Both names share one drawing; any difference in size comes from the box passed in.
    case Glyph::small_cross:
      p.drawLine(QPointF(-6, -6), QPointF(6, 6));
      p.drawLine(QPointF(-6, 6), QPointF(6, -6));
      break;
    case Glyph::minimise:
      p.drawLine(QPointF(-7, 4), QPointF(7, 4));
      break;
    case Glyph::maximise:
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(-7, -6, 14, 12));
      break;
    case Glyph::restore:
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(-7, -3, 10, 9));
      // The rear window is an open line from the front one's top edge to its right edge. A full
      // rectangle would show through, as nothing is filled.
      p.drawPolyline(QPolygonF({{-3, -3}, {-3, -7}, {7, -7}, {7, 2}, {3, 2}}));
      break;
    case Glyph::menu:
      for (double y : {-5.0, 0.0, 5.0}) p.drawLine(QPointF(-7, y), QPointF(7, y));
      break;
    case Glyph::search:
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(-2, -2), 6, 6);
      // The handle starts about 7.1 units from the lens centre, where its round cap meets the
      // ring.
      p.drawLine(QPointF(3, 3), QPointF(8, 8));
      break;
    case Glyph::plus:
      p.drawLine(QPointF(-7, 0), QPointF(7, 0));
      p.drawLine(QPointF(0, -7), QPointF(0, 7));
      break;
    case Glyph::broom:
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(-6, -4, 12, 12));
      p.drawLine(QPointF(-9, -4), QPointF(9, -4));
      p.drawLine(QPointF(-3, -8), QPointF(3, -8));
      break;
    case Glyph::play_mode:
      p.setBrush(Qt::NoBrush);
      // The arc runs counter-clockwise from 30 to 330 degrees, leaving a gap on the right; the
      // filled arrowhead covers its upper end.
      p.drawArc(QRectF(-8, -7, 16, 14), 30 * 16, 300 * 16);
      p.setBrush(ink);
      p.drawPolygon(QPolygonF({{5, -9}, {9, -4}, {3, -3}}));
      break;
    case Glyph::file:
      p.setBrush(Qt::NoBrush);
      p.drawPolygon(QPolygonF({{-6, -9}, {3, -9}, {7, -5}, {7, 9}, {-6, 9}}));
      p.drawPolygon(QPolygonF({{-2, -3}, {4, 1}, {-2, 5}}));
      break;
    case Glyph::folder:
      p.setBrush(Qt::NoBrush);
      p.drawPolygon(QPolygonF({{-10, -7}, {-3, -7}, {-1, -4}, {10, -4}, {10, 8}, {-10, 8}}));
      break;
    case Glyph::gear: {
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(0, 0), 3, 3);
      p.drawEllipse(QPointF(0, 0), 7, 7);
      for (int i = 0; i < 8; ++i) {
        // Saved for each tooth so that the turns do not add up: tooth 2 stands at 90 degrees, not
        // at 0 + 45 + 90.
        p.save();
        p.rotate(45.0 * i);
        p.drawLine(QPointF(0, -7), QPointF(0, -10));
        p.restore();
      }
      break;
    }
    case Glyph::speech: {
      p.setBrush(Qt::NoBrush);
      QPainterPath bubble;
      bubble.addRoundedRect(QRectF(-9, -8, 18, 12), 3, 3);
      p.drawPath(bubble);
      // The tail starts and ends on the bubble's lower edge at y = 4, so it needs no closing line.
      p.drawPolyline(QPolygonF({{-4, 4}, {-6, 9}, {1, 4}}));
      break;
    }
    case Glyph::logo: {
      // A round badge with a play triangle: the program's mark.
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPointF(0, 0), 11, 11);
      // A fixed dark colour, whatever the ink: on a similarly dark ink the triangle would hardly
      // show.
      p.setBrush(QColor(20, 24, 30));
      p.drawPolygon(QPolygonF({{-3.5, -6}, {6.5, 0}, {-3.5, 6}}));
      break;
    }
    case Glyph::playing_mark:
      // Without the pen the triangle keeps to its exact points and fills the grid's full height,
      // -12 to 12.
      p.setPen(Qt::NoPen);
      p.drawPolygon(QPolygonF({{-10, -12}, {10, 0}, {-10, 12}}));
      break;
  }
  painter.restore();
}

}  // namespace skin

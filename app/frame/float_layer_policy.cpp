#include "app/frame/float_layer_policy.h"

namespace velor::layer {

QRect TitleBarRect(const QSize& /*layer*/, const QSize& panel, bool shown) {
  return QRect(QPoint(0, shown ? 0 : -panel.height()), panel);
}

QRect CtrlBarRect(const QSize& layer, const QSize& panel, bool shown) {
  return QRect(QPoint(0, shown ? layer.height() - panel.height() : layer.height()), panel);
}

QRect ListPanelRect(const QSize& layer, const QSize& panel, bool shown) {
  return QRect(QPoint(shown ? layer.width() - panel.width() : layer.width(), kListTop), panel);
}

QSize ListPanelSize(const QSize& layer) { return QSize(kListWidth, layer.height() - kListHeightLess); }

bool PassesToFrame(const QPoint& pos, const QSize& layer) {
  const bool left = pos.x() <= kBorder, right = pos.x() >= layer.width() - kBorder;
  const bool top = pos.y() <= kBorder, bottom = pos.y() >= layer.height() - kBorder;
  if (top && (left || right)) return false;
  return left || right || top || bottom;
}

QRegion LayerShape(const QSize& layer, const QVector<QRect>& visible) {
  QRegion shape;
  const QRect bounds(QPoint(0, 0), layer);
  for (const QRect& r : visible) shape += r & bounds;
  if (shape.isEmpty()) shape = QRegion(-1, -1, 1, 1);
  return shape;
}

QRegion LayerInputShape(const QSize& layer, const QRegion& shape) {
  const int w = layer.width(), h = layer.height(), b = kBorder;
  // The band of PassesToFrame: x <= b, x >= w - b, y <= b or y >= h - b, but the top corners.
  QRegion band(0, b + 1, b + 1, h - b - 1);  // left side
  band += QRect(w - b, b + 1, b, h - b - 1);  // right side
  band += QRect(b + 1, 0, w - 2 * b - 1, b + 1);  // top, between the corners
  band += QRect(0, h - b, w, b);  // bottom
  return shape - band;
}

MouseCheckAction DecideMouseCheck(const MouseCheckInput& in) {
  MouseCheckAction act;
  if (!in.window_shown) return act;
  act.restore_pointer = true;
  if (!in.playing) {
    act.bars = Bars::show;
    return act;
  }
  if (in.foreign_window || !in.inside) {
    if (!in.held_open) act.bars = Bars::hide;
    return act;
  }
  if (in.moved || in.held_open) {
    act.bars = Bars::show;
    act.note_move = true;
    return act;
  }
  // At rest over the video: after kRestMs the bars and the pointer go.
  act.restore_pointer = false;
  if (in.since_move_ms >= 0 && in.since_move_ms > static_cast<int64_t>(kRestMs)) {
    act.blank_pointer = true;
    act.bars = Bars::hide;
  }
  return act;
}

}  // namespace velor::layer

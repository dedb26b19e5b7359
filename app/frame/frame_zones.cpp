/*
 * Turns a window point into a zone code, and that code into the edges a resize drags and the
 * pointer to show.
 */
#include "app/frame/frame_zones.h"

namespace velor {

FrameZone FrameZoneAt(const QPoint& pos, const QSize& size) {
  const int x = pos.x(), y = pos.y(), w = size.width(), h = size.height();
  const bool inner = x > kFrameBorder && x < w - kFrameBorder && y > kFrameBorder && y < h - kFrameBorder;
  if (inner) return kZoneInside;
  // Left is tested before right. With a width of 100, x from 0 to 5 is left and 95 to 99 is right;
  // a point beyond a side counts as that side's band.
  if (x <= kFrameBorder) {
    if (y <= kFrameBorder) return kZoneTopLeft;
    if (y < h - kFrameBorder) return kZoneLeft;
    return kZoneBottomLeft;
  }
  if (x >= w - kFrameBorder) {
    if (y <= kFrameBorder) return kZoneTopRight;
    if (y < h - kFrameBorder) return kZoneRight;
    return kZoneBottomRight;
  }
  // Here x lies between the side bands and the point is not inside, so y must be in the top or
  // bottom band.
  return y <= kFrameBorder ? kZoneTop : kZoneBottom;
}

Qt::Edges FrameZoneEdges(FrameZone zone) {
  switch (zone) {
    case kZoneLeft: return Qt::LeftEdge;
    case kZoneRight: return Qt::RightEdge;
    case kZoneTop: return Qt::TopEdge;
    case kZoneBottom: return Qt::BottomEdge;
    case kZoneTopLeft: return Qt::TopEdge | Qt::LeftEdge;
    case kZoneTopRight: return Qt::TopEdge | Qt::RightEdge;
    case kZoneBottomLeft: return Qt::BottomEdge | Qt::LeftEdge;
    case kZoneBottomRight: return Qt::BottomEdge | Qt::RightEdge;
    case kZoneInside: break;
  }
  return {};
}

Qt::CursorShape FrameZoneCursor(FrameZone zone) {
  switch (zone) {
    case kZoneLeft:
    case kZoneRight: return Qt::SizeHorCursor;
    case kZoneTop:
    case kZoneBottom: return Qt::SizeVerCursor;
    case kZoneTopLeft:
    case kZoneBottomRight: return Qt::SizeFDiagCursor;
    case kZoneTopRight:
    case kZoneBottomLeft: return Qt::SizeBDiagCursor;
    case kZoneInside: break;
  }
  return Qt::ArrowCursor;
}

}  // namespace velor

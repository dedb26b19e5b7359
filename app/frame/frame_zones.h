#pragma once
// The frameless main window's border zones: the 5-pixel band along its edges
// resizes the window, each side and corner in its own direction.
#include <QCursor>
#include <QPoint>
#include <QSize>
#include <Qt>

namespace velor {

// Zone codes, with the values of the Windows hit-test results they stand for.
enum FrameZone : int {
  kZoneInside = 0,  // not a border: left to the window's own handling
  kZoneLeft = 10,
  kZoneRight = 11,
  kZoneTop = 12,
  kZoneTopLeft = 13,
  kZoneTopRight = 14,
  kZoneBottom = 15,
  kZoneBottomLeft = 16,
  kZoneBottomRight = 17,
};

constexpr int kFrameBorder = 5;

// The zone of a point in window coordinates for a window of `size`.
FrameZone FrameZoneAt(const QPoint& pos, const QSize& size);

// The edges a resize from `zone` moves (none for kZoneInside).
Qt::Edges FrameZoneEdges(FrameZone zone);

// The pointer shape over `zone` (the arrow inside).
Qt::CursorShape FrameZoneCursor(FrameZone zone);

}  // namespace velor

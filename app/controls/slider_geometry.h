#pragma once
// Where things are on the player's sliders: the value under a mouse point and
// the place of the play-point tip.
#include <QPoint>
#include <QRect>
#include <Qt>

#include <optional>

class QMouseEvent;
class QSlider;
class QStyleOptionSlider;

// The value under a point (slider coordinates) of a slider with the given
// range and groove: horizontal sliders go left to right across the groove,
// vertical ones bottom to top over the slider's height. Computed in floating
// point and truncated; not clamped to the range (a point left of the groove
// gives less than the minimum). An empty groove gives the minimum.
int SliderValueAt(int minimum, int maximum, Qt::Orientation orientation, const QRect& groove, int slider_height,
                  const QPoint& point);

// The left edge of the play-point tip for a cursor at cursor_x (slider
// coordinates): 22 pixels left of the cursor, never before 13, and pulled
// back to width - 57 once its 44-pixel body would pass the slider's end.
int PlayPointTipLeft(int cursor_x, int slider_width);

// The value under a point of a slider, its groove as its style lays it out.
int SliderValueUnder(const QSlider& slider, const QStyleOptionSlider& option, const QPoint& point);

// A left press off the handle jumps to the point at once: the value there,
// clamped to the range. Nothing for a press on the handle (a drag) or with
// another button.
std::optional<int> JumpValueOfPress(const QSlider& slider, const QStyleOptionSlider& option,
                                    const QMouseEvent& press);

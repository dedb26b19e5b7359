#pragma once
// The small line drawings on the skin's buttons and icons, each drawn into a
// square-ish box in one ink colour.
#include <QColor>
#include <QPainter>
#include <QRectF>

namespace skin {

enum class Glyph {
  none, play, pause, stop, previous, next, speaker_low, speaker_mid, speaker_full, speaker_muted, speaker_silent,
  full_screen, leave_full_screen, list_open, list_close, close, minimise, maximise, restore, menu, search, plus,
  broom, play_mode, small_cross, file, folder, gear, speech, logo, playing_mark
};

// Draws `glyph` centred in `box` with `ink`.
void draw_glyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& ink);

}  // namespace skin

/*
 * Builds the list of the skin's pictures, pairing a file name, a size and a state count with a
 * function that paints one state. Small factories such as icon_button and text_button take a
 * glyph, a text or colours and return a lambda; make_table stores these beside plain functions and
 * short inline lambdas, and picture_table builds the list once and hands out a reference. The
 * caller passes the rectangle of one state and its index, which picks the colours. In a strip of
 * several states a drawing must therefore place its marks relative to that rectangle.
 */
#include "picture_table.h"

#include "glyphs.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace skin {
namespace {

// The skin's colours: light grey ink at rest, the highlight blue on hover,
// a deeper blue while pressed, dim grey when disabled.
const QColor kInk[] = {QColor(200, 200, 200), QColor(0, 167, 228), QColor(0, 118, 166), QColor(90, 90, 90)};
// Indexed by State, as kInk and kFaceText are, so the entries must stay in the order normal,
// hover, pressed, disabled. A fifth state would read past the end of these arrays.
const QColor kFace[] = {QColor(46, 50, 56), QColor(0, 167, 228), QColor(0, 115, 157), QColor(37, 39, 43)};
const QColor kFaceText[] = {QColor(208, 208, 208), QColor(255, 255, 255), QColor(224, 224, 224), QColor(96, 96, 96)};
// The same blue as the hover entries of kInk and kFace. It is also written out as a literal there
// and in start_button, so a change of accent has to touch those places too.
const QColor kHighlight(0, 167, 228);
const QString kFontFamily = QStringLiteral("WenQuanYi Micro Hei");

// Sizes are in pixels rather than points, so the text keeps its proportion to the fixed picture
// sizes whatever the screen's resolution. If the family is not installed, Qt substitutes another
// font and text widths may change.
QFont font_px(int px, bool bold = false) {
  QFont font(kFontFamily);
  font.setPixelSize(px);
  font.setBold(bold);
  return font;
}

// A pressed state sinks by one pixel.
QRect sunk(const QRect& r, int state) { return state == pressed ? r.translated(1, 1) : r; }

// An icon button: a glyph, a soft round glow behind it on hover and press.
auto icon_button(Glyph glyph, double glyph_share = 0.6) {
  // The lambda captures by value because it is kept in the table and runs long after this call has
  // returned.
  return [=](QPainter& p, const QRect& r, int state) {
    if (state == hover || state == pressed) {
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(255, 255, 255, state == hover ? 28 : 16));
      // The glow is a circle sized by the shorter side: 0.86 of 48 gives a diameter of about 41,
      // which leaves a margin inside the button.
      const double d = std::min(r.width(), r.height()) * 0.86;
      p.drawEllipse(QRectF(r).center(), d / 2, d / 2);
    }
    // Taking the shorter side keeps the glyph inside narrow buttons: at a share of 0.6 a 32 by 48
    // button gets a 19.2 pixel glyph, a 48 by 48 one 28.8.
    const double side = std::min(r.width(), r.height()) * glyph_share;
    QRectF box(0, 0, side, side);
    // The glyph follows the sunk rectangle while the glow stays centred on the unmoved one, so a
    // press shifts the drawing alone.
    box.moveCenter(QRectF(sunk(r, state)).center());
    draw_glyph(p, glyph, box, kInk[state]);
  };
}

// A button with a filled face and a text, optionally with a glyph before it.
auto text_button(const QString& text, int px, Glyph glyph = Glyph::none, int radius = 3) {
  // Copies the text as well: `text` is a reference to the caller's temporary string, which is gone
  // by the time the picture is drawn.
  return [=](QPainter& p, const QRect& r, int state) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kFace[state]);
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // Only the glyph and the text sink on a press; the face has already been drawn in the unmoved
    // rectangle.
    const QRect inner = sunk(r, state);
    p.setFont(font_px(px));
    // The font has to be set first, since the metrics are those of the painter's current font.
    const int text_width = p.fontMetrics().horizontalAdvance(text);
    const int glyph_side = glyph == Glyph::none ? 0 : px + 2;
    const int gap = glyph == Glyph::none ? 0 : 4;
    // Centres glyph, gap and text as one group. With a width of 92, px 14 and a text measuring 28,
    // the glyph takes 16 and the gap 4, so the group starts at (92 - 28 - 16 - 4) / 2 = 22 and the
    // text at 42. Without a glyph both extras are 0 and the text alone is centred.
    const int left = inner.x() + (inner.width() - text_width - glyph_side - gap) / 2;
    if (glyph != Glyph::none) {
      draw_glyph(p, glyph, QRectF(left, inner.center().y() - glyph_side / 2.0, glyph_side, glyph_side), kFaceText[state]);
    }
    p.setPen(kFaceText[state]);
    // The two extra pixels are slack beyond the measured width; left alignment keeps them from
    // shifting the text.
    p.drawText(QRect(left + glyph_side + gap, inner.y(), text_width + 2, inner.height()), Qt::AlignVCenter | Qt::AlignLeft,
               text);
  };
}

// A glyph and a text on a clear face: the play list's add and clear buttons.
auto flat_text_button(const QString& text, Glyph glyph) {
  return [=](QPainter& p, const QRect& r, int state) {
    // At rest nothing is filled, so the panel behind shows through. Hover gets the stronger veil,
    // any other state the weaker one.
    if (state != normal) p.fillRect(r, QColor(255, 255, 255, state == hover ? 18 : 10));
    // Moves the left edge alone. The glyph takes columns 10 to 23 and the text starts at 30, which
    // leaves a gap of six pixels.
    const QRect inner = sunk(r, state).adjusted(10, 0, 0, 0);
    draw_glyph(p, glyph, QRectF(inner.x(), inner.center().y() - 7, 14, 14), kInk[state]);
    p.setFont(font_px(12));
    // The resting text is a little lighter than the resting glyph; in the other states both share
    // one ink.
    p.setPen(state == normal ? QColor(213, 214, 214) : kInk[state]);
    p.drawText(inner.adjusted(20, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
  };
}

// The start page's large buttons: an outlined tile with a glyph over a text.
auto start_button(const QString& text, Glyph glyph) {
  return [=](QPainter& p, const QRect& r, int state) {
    p.setRenderHint(QPainter::Antialiasing);
    // Every state but normal looks the same here, which suits the two-state strips that use it:
    // rest and hover.
    const bool lit = state != normal;
    p.setPen(QPen(lit ? kHighlight : QColor(90, 90, 90), 1));
    p.setBrush(lit ? QColor(0, 167, 228, 40) : QColor(255, 255, 255, 10));
    // The half-pixel inset puts the middle of the one-pixel pen on the centres of the outermost
    // pixels, so the outline is crisp and stays inside the rectangle.
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    const QColor ink = lit ? kHighlight : QColor(180, 180, 180);
    // The glyph covers rows 12 to 41 and the text begins at row 48. In an 88 pixel tile the text
    // area is 88 - 52 = 36 high and ends four pixels above the bottom edge.
    draw_glyph(p, glyph, QRectF(r.center().x() - 15, r.y() + 12, 30, 30), ink);
    p.setFont(font_px(14));
    p.setPen(ink);
    p.drawText(QRect(r.x(), r.y() + 48, r.width(), r.height() - 52), Qt::AlignHCenter | Qt::AlignTop, text);
  };
}

// A settings tab: clear at rest, lit on hover, a deep face with an accent bar when selected (pressed).
auto tab_button(const QString& text) {
  return [=](QPainter& p, const QRect& r, int state) {
    if (state == hover) p.fillRect(r, QColor(16, 24, 34));
    if (state == pressed) {
      p.fillRect(r, QColor(7, 40, 74));
      // Drawn after the deep face, which would otherwise cover the bar.
      p.fillRect(QRect(r.x(), r.y(), 3, r.height()), QColor(61, 175, 227));
    }
    p.setFont(font_px(14));
    p.setPen(state == normal ? QColor(156, 156, 156) : QColor(255, 255, 255));
    // The text is not sunk as on other buttons, because pressed stands for a lasting selection
    // here and the label should not jump.
    p.drawText(r, Qt::AlignCenter, text);
  };
}

// Ignores the state, so it fits single pictures; in a strip all states would come out alike.
auto solid(const QColor& color) {
  return [=](QPainter& p, const QRect& r, int) { p.fillRect(r, color); };
}

auto vertical_gradient(const QColor& top, const QColor& bottom) {
  return [=](QPainter& p, const QRect& r, int) {
    // The end points come from the rectangle itself, so the full range of colours fits any height.
    // bottomLeft() lies on the last row, which therefore gets the pure bottom colour.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
  };
}

// A horizontal line of `thickness` rows across the middle of a clear picture (slider grooves).
auto centred_line(const QColor& color, int thickness) {
  return [=](QPainter& p, const QRect& r, int) {
    // In a 26 pixel picture a thickness of 2 fills rows 12 and 13 and a thickness of 4 fills rows
    // 11 to 14, so the groove grows evenly about the same middle when the pictures are swapped. An
    // odd remainder is rounded down, towards the top.
    p.fillRect(QRect(r.x(), r.y() + (r.height() - thickness) / 2, r.width(), thickness), color);
  };
}

auto glyph_icon(Glyph glyph, const QColor& ink) {
  return [=](QPainter& p, const QRect& r, int) { draw_glyph(p, glyph, QRectF(r), ink); };
}

// The settings panel's option marks: a box (check box) or a ring (option
// button) outlined in grey, filled with the highlight and marked when checked.
auto option_mark(bool round, bool checked) {
  return [=](QPainter& p, const QRect& r, int) {
    p.setRenderHint(QPainter::Antialiasing);
    // One pixel of margin leaves room for the outer half of the 1.2 pixel pen. A 14 by 14 picture
    // gets a 12 by 12 frame, the base of the mark's measures below.
    const QRectF frame = QRectF(r).adjusted(1, 1, -1, -1);
    p.setPen(QPen(checked ? QColor(61, 175, 227) : QColor(134, 134, 134), 1.2));
    p.setBrush(checked && !round ? QColor(61, 175, 227) : Qt::NoBrush);
    if (round)
      p.drawEllipse(frame);
    else
      p.drawRoundedRect(frame, 2, 2);
    if (!checked) return;
    if (round) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(61, 175, 227));
      // These are radii: 12 / 4.5 is about 2.7, a dot some 5.3 pixels across inside the 12 pixel
      // ring.
      p.drawEllipse(frame.center(), frame.width() / 4.5, frame.height() / 4.5);
      return;
    }
    QPainterPath tick;
    // The points are shares of the frame, so the tick scales with the picture. In the 12 pixel
    // frame it runs from about (3.6, 7.2) down to (6.0, 9.6) and up to (10.4, 4.6).
    tick.moveTo(frame.left() + frame.width() * 0.22, frame.top() + frame.height() * 0.52);
    tick.lineTo(frame.left() + frame.width() * 0.42, frame.top() + frame.height() * 0.72);
    tick.lineTo(frame.left() + frame.width() * 0.78, frame.top() + frame.height() * 0.30);
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // drawPath also fills with the current brush, even when the path is open; without this the
    // blue of the box would fill the tick's inside.
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
  };
}

// A title picture: an optional glyph and a text in one colour.
auto caption(const QString& text, int px, const QColor& color, Glyph glyph = Glyph::none) {
  return [=](QPainter& p, const QRect& r, int) {
    p.setRenderHint(QPainter::Antialiasing);
    int x = r.x();
    if (glyph != Glyph::none) {
      // The glyph is four pixels larger than the text size and centred in the height: with px 14
      // in a 24 pixel picture its side is 18 and its top is at row 3.
      draw_glyph(p, glyph, QRectF(x, r.y() + (r.height() - px - 4) / 2.0, px + 4, px + 4), color);
      // The glyph's side plus a gap of four pixels.
      x += px + 8;
    }
    p.setFont(font_px(px));
    p.setPen(color);
    // right() is the last column inside the rectangle, hence the + 1. In a 78 pixel picture with
    // the text starting at 22, the width left is 77 - 22 + 1 = 56.
    p.drawText(QRect(x, r.y(), r.right() - x + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
  };
}

void draw_upgrade_icon(QPainter& p, const QRect& r, int) {
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF disc = QRectF(r).adjusted(8, 8, -8, -8);
  p.setPen(Qt::NoPen);
  p.setBrush(kHighlight);
  p.drawEllipse(disc);
  p.setBrush(Qt::white);
  const QPointF c = disc.center();
  // One eighth of the disc is the arrow's unit. A 96 pixel picture has an 80 pixel disc and a unit
  // of 10, so the arrow runs from row 18 to row 78, its head 50 wide and its shaft 20.
  const double s = disc.width() / 8;
  p.drawPolygon(QPolygonF({{c.x(), c.y() - 3 * s}, {c.x() + 2.5 * s, c.y()}, {c.x() + s, c.y()}, {c.x() + s, c.y() + 3 * s},
                           {c.x() - s, c.y() + 3 * s}, {c.x() - s, c.y()}, {c.x() - 2.5 * s, c.y()}}));
}

void draw_saved_notice(QPainter& p, const QRect& r, int) {
  p.setRenderHint(QPainter::Antialiasing);
  const QColor blue(61, 175, 227);
  p.setPen(QPen(blue, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // These points are picture coordinates, not offsets from `r`. They fit because this picture has
  // a single state, whose rectangle starts at (0, 0).
  p.drawPolyline(QPolygonF({{8, 15}, {13, 20}, {22, 9}}));
  p.setFont(font_px(14));
  // The text starts right of the tick, which ends at column 22, and takes its blue from the pen
  // still set.
  p.drawText(r.adjusted(30, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("设置已保存"));
}

void draw_error_tag(QPainter& p, const QRect& r, int) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 40, 40));
  p.drawRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), 3, 3);
  p.setFont(font_px(11));
  // The pen was off so that the tag has no outline; text is drawn with the pen, so it must be set
  // again.
  p.setPen(Qt::white);
  p.drawText(r, Qt::AlignCenter, QStringLiteral("失效"));
}

// Takes two colours in place of a state, so it cannot be a table entry by itself; the rows wrap it
// in lambdas that fix the colours.
void draw_rounded_panel(QPainter& p, const QRect& r, const QColor& fill, const QColor& frame) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(frame, 1));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

// The time slider's handle: a white bar over the middle rows.
void draw_time_ball(QPainter& p, const QRect& r, int) { p.fillRect(QRect(r.x(), r.y() + 8, r.width(), 10), Qt::white); }

void draw_volume_ball(QPainter& p, const QRect& r, int state) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(state == normal ? QColor(220, 220, 220) : kHighlight);
  // Leaves two rows free above and below, so the handle fills 12 of the 16 rows of volumeBall.png.
  p.drawRoundedRect(QRectF(r).adjusted(0, 2, 0, -2), 2, 2);
}

std::vector<Picture> make_table() {
  // The sizes in the table are those of one state, not of the strip: btn_play.png, 48 by 48 with
  // three states, becomes 144 by 48. A count of 2 ends at hover, 3 at pressed and 4 at disabled.
  // The name is also the output file's name, so two rows must not share one.
  const QSize b48(48, 48), b32x48(32, 48), b32(32, 32);
  std::vector<Picture> t = {
      // Main window: the start page.
      {"btn_openfile.png", {173, 88}, 2, false, start_button(QStringLiteral("打开文件"), Glyph::file)},
      {"btn_openfolder.png", {173, 85}, 2, false, start_button(QStringLiteral("打开文件夹"), Glyph::folder)},
      // Title bar.
      {"titlebarpanel_bk.png", {16, 50}, 1, false, vertical_gradient(QColor(42, 45, 51), QColor(31, 33, 38))},
      {"close.png", b32, 3, false, icon_button(Glyph::close, 0.5)},
      {"min.png", b32, 3, false, icon_button(Glyph::minimise, 0.5)},
      {"max.png", b32, 3, false, icon_button(Glyph::maximise, 0.5)},
      {"restore.png", b32, 3, false, icon_button(Glyph::restore, 0.5)},
      {"btn_promenu.png", b32, 3, false, icon_button(Glyph::menu, 0.5)},
      {"btn_search.png", b32, 3, false, icon_button(Glyph::search, 0.5)},
      {"proicon.png", b32, 1, false, glyph_icon(Glyph::logo, kHighlight)},
      {"icon_vllogo.png", {120, 32}, 1, false, caption(QStringLiteral("VelorTesmo"), 14, Qt::white, Glyph::logo)},
      // Control bar.
      {"playctrlpanel_bk.png", {16, 105}, 1, false, vertical_gradient(QColor(31, 33, 38), QColor(42, 45, 51))},
      {"btn_play.png", b48, 3, false, icon_button(Glyph::play)},
      {"btn_pause.png", b48, 3, false, icon_button(Glyph::pause)},
      {"btn_stop.png", b48, 3, false, icon_button(Glyph::stop, 0.45)},
      {"btn_pre.png", b32x48, 3, false, icon_button(Glyph::previous, 0.6)},
      {"btn_next.png", b32x48, 3, false, icon_button(Glyph::next, 0.6)},
      {"btn_mutex.png", b48, 3, false, icon_button(Glyph::speaker_muted, 0.5)},
      {"btn_volume.png", b48, 3, false, icon_button(Glyph::speaker_mid, 0.5)},
      {"btn_volume100.png", b48, 3, false, icon_button(Glyph::speaker_full, 0.5)},
      {"btn_volume0.png", b48, 3, false, icon_button(Glyph::speaker_silent, 0.5)},
      {"fullscreen.png", b32x48, 3, false, icon_button(Glyph::full_screen, 0.6)},
      {"unfullscreen.png", b32x48, 3, false, icon_button(Glyph::leave_full_screen, 0.6)},
      {"btn_playlistopen.png", b48, 3, false, icon_button(Glyph::list_open, 0.45)},
      {"btn_playlistclose.png", b48, 3, false, icon_button(Glyph::list_close, 0.45)},
      {"qslidermouseout_normal.png", {16, 26}, 1, false, centred_line(QColor(90, 90, 90), 2)},
      {"qslidermouseout_played.png", {16, 26}, 1, false, centred_line(kHighlight, 2)},
      {"qslidermousein_normal.png", {16, 26}, 1, false, centred_line(QColor(106, 106, 106), 4)},
      {"qslidermousein_played.png", {16, 26}, 1, false, centred_line(kHighlight, 4)},
      // The style sheet and the time slider's marker spell the handle's name differently.
      {"timeBall.png", {2, 26}, 1, false, draw_time_ball},
      {"timeball.png", {2, 26}, 1, false, draw_time_ball},
      {"volumeslider_bk.png", {16, 2}, 1, false, solid(QColor(90, 90, 90))},
      {"volumeslider_groove.png", {16, 2}, 1, false, solid(kHighlight)},
      {"volumeBall.png", {5, 16}, 2, false, draw_volume_ball},
      // Play list.
      {"playlistpanel_bk.png", {8, 8}, 1, false, solid(QColor(27, 29, 33))},
      {"btn_addfile.png", {75, 41}, 3, false, flat_text_button(QStringLiteral("添加"), Glyph::plus)},
      {"btn_fileclear.png", {75, 41}, 3, false, flat_text_button(QStringLiteral("清空"), Glyph::broom)},
      {"btn_playmodel.png", {118, 41}, 3, false, flat_text_button(QString(), Glyph::play_mode)},
      {"playitem_delete.png", {11, 11}, 3, false, icon_button(Glyph::small_cross, 0.9)},
      {"item_playing.png", {8, 10}, 1, false, glyph_icon(Glyph::playing_mark, kHighlight)},
      {"playitem_bk.png", {270, 35}, 1, false,
       [](QPainter& p, const QRect& r, int) {
         p.fillRect(r, QColor(35, 38, 43));
         // The accent bar goes over the fill, at the left edge.
         p.fillRect(QRect(r.x(), r.y(), 2, r.height()), kHighlight);
       }},
      {"playitem_error.png", {31, 17}, 1, false, draw_error_tag},
      {"playlist_vscrollbar.png", {6, 40}, 1, false,
       [](QPainter& p, const QRect& r, int) { draw_rounded_panel(p, r, QColor(74, 77, 82), QColor(74, 77, 82)); }},
      // Menus.
      {"menu_itemselected.png", {16, 24}, 1, false, solid(QColor(37, 56, 74))},
      {"menuicon_openfile.png", {16, 16}, 1, false, glyph_icon(Glyph::file, QColor(167, 167, 167))},
      {"menuicon_openfolder.png", {16, 16}, 1, false, glyph_icon(Glyph::folder, QColor(167, 167, 167))},
      {"menuicon_set.png", {16, 16}, 1, false, glyph_icon(Glyph::gear, QColor(167, 167, 167))},
      {"menuicon_feedback.png", {16, 16}, 1, false, glyph_icon(Glyph::speech, QColor(167, 167, 167))},
      {"systemtrayicon.png", {32, 32}, 1, false, glyph_icon(Glyph::logo, kHighlight)},
      // Settings panel.
      {"btn_basicset.png", {119, 38}, 3, false, tab_button(QStringLiteral("基本设置"))},
      {"btn_hotkey.png", {119, 38}, 3, false, tab_button(QStringLiteral("热键设置"))},
      {"btn_resetdefault.png", {94, 25}, 3, false, text_button(QStringLiteral("恢复默认"), 12)},
      {"icon_setpanel.png", {78, 24}, 1, false, caption(QStringLiteral("设置"), 14, Qt::white, Glyph::gear)},
      {"checkbox_unchecked.png", {14, 14}, 1, false, option_mark(false, false)},
      {"checkbox_checked.png", {14, 14}, 1, false, option_mark(false, true)},
      {"radio_unchecked.png", {14, 14}, 1, false, option_mark(true, false)},
      {"radio_checked.png", {14, 14}, 1, false, option_mark(true, true)},
      {"setsavedicon.png", {116, 29}, 1, false, draw_saved_notice},
      {"setresetpanel_bk.png", {16, 38}, 1, false,
       [](QPainter& p, const QRect& r, int) {
         p.fillRect(r, QColor(13, 18, 24));
         // A single row along the top edge, drawn over the fill.
         p.fillRect(QRect(r.x(), r.y(), r.width(), 1), QColor(7, 40, 74));
       }},
      {"line_separator.png", {8, 3}, 1, false, centred_line(QColor(7, 40, 74), 1)},
      {"pop_whiteclose.png", {15, 14}, 3, false, icon_button(Glyph::small_cross, 0.75)},
      // Feedback dialog.
      {"btn_fbsubmit.png", {85, 32}, 4, false, text_button(QStringLiteral("提交"), 14)},
      {"btn_fbcancel.png", {85, 32}, 4, false, text_button(QStringLiteral("取消"), 14)},
      {"icon_feedbackpanel.png", {110, 24}, 1, false, caption(QStringLiteral("意见反馈"), 14, Qt::white, Glyph::speech)},
      // About window.
      {"icon_aboutpanel.png", {57, 14}, 1, false, caption(QStringLiteral("关于"), 12, Qt::white)},
      {"abouticon.png", {85, 85}, 1, false, glyph_icon(Glyph::logo, kHighlight)},
      {"about_vlcompany.png", {130, 18}, 1, false, caption(QStringLiteral("VelorTesmo"), 14, QColor(41, 190, 255))},
      // Upgrade notice.
      {"btn_upgrade.png", {182, 42}, 3, false, text_button(QStringLiteral("立即升级"), 16)},
      {"upgradeicon.png", {96, 96}, 1, false, draw_upgrade_icon},
      // Search panel.
      {"searchpanel_bk.png", {362, 58}, 1, false,
       [](QPainter& p, const QRect& r, int) { draw_rounded_panel(p, r, QColor(22, 24, 28), QColor(45, 45, 45)); }},
      {"edit_contentsearch.png", {254, 39}, 1, false,
       [](QPainter& p, const QRect& r, int) { draw_rounded_panel(p, r, QColor(240, 240, 240), QColor(200, 200, 200)); }},
      {"btn_contentsearch.png", {92, 39}, 3, false, text_button(QStringLiteral("搜索"), 14, Glyph::search)},
      // Folder-add dialog: its own strips, states stacked.
      {"diradd_close.png", {20, 20}, 3, true, icon_button(Glyph::close, 0.55)},
      {"diradd_cancel.png", {75, 23}, 3, true, text_button(QStringLiteral("取消"), 12)},
  };
  return t;
}

}  // namespace

const std::vector<Picture>& picture_table() {
  // Built on the first call, and kept until the program ends, so callers may hold the reference.
  static const std::vector<Picture> table = make_table();
  return table;
}

}  // namespace skin

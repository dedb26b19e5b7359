#pragma once
// The floating layer's rules, free of widgets: where its three panels lie when
// shown and when slid out, which of its points belong to the main window's
// resize border, the shape that lets the video and clicks through everywhere
// else, and what each 100 ms mouse check does.
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QVector>

#include <cstdint>

namespace velor::layer {

constexpr int kTitleBarHeight = 50;
constexpr int kCtrlBarHeight = 105;
constexpr int kListWidth = 270;
constexpr int kListTop = 40;
constexpr int kListHeightLess = 123;  // the list is the layer's height less this
constexpr int kBorder = 5;
constexpr int kSlideMs = 200;
constexpr int kMouseCheckMs = 100;
constexpr int kPromptMs = 2000;
constexpr uint32_t kRestMs = 3000;

// A panel of `panel` size shown in, or slid out of, a layer of `layer` size:
// the title bar at the top (out: above it), the control bar at the bottom
// (out: below it), the list at the right under the title bar (out: right of it).
QRect TitleBarRect(const QSize& layer, const QSize& panel, bool shown);
QRect CtrlBarRect(const QSize& layer, const QSize& panel, bool shown);
QRect ListPanelRect(const QSize& layer, const QSize& panel, bool shown);
// The list's size in a layer of `layer` size.
QSize ListPanelSize(const QSize& layer);

// True for a point of the layer that belongs to the main window's resize
// border: within kBorder of an edge, except the two top corners (the title
// bar keeps those).
bool PassesToFrame(const QPoint& pos, const QSize& layer);

// Where the layer takes the pointer: its shape less the border band that
// belongs to the main window (PassesToFrame), so that presses there reach the
// main window's own border and resize it.
QRegion LayerInputShape(const QSize& layer, const QRegion& shape);

// The layer's shape: what it shows and where it takes clicks. An empty region
// would remove the shape and show the whole layer (black without a
// compositor), so nothing visible gives a pixel outside the layer.
QRegion LayerShape(const QSize& layer, const QVector<QRect>& visible);

// One mouse check. `since_move_ms` < 0: the mouse never moved over the layer.
struct MouseCheckInput {
  bool window_shown = true;    // the main window is visible and not minimised
  bool foreign_window = false; // the window under the cursor is another program's
  bool playing = false;        // the bridge reports a play (playing or paused)
  bool inside = false;         // the cursor lies in the layer's rectangle
  bool moved = false;          // since the previous check
  bool held_open = false;      // a menu, the search panel or a panel under the mouse
  int64_t since_move_ms = -1;
};

enum class Bars { keep, show, hide };

struct MouseCheckAction {
  Bars bars = Bars::keep;
  bool restore_pointer = false;  // a blank pointer becomes the arrow
  bool blank_pointer = false;
  bool note_move = false;        // remember this point and time as the last move
};

MouseCheckAction DecideMouseCheck(const MouseCheckInput& in);

}  // namespace velor::layer

// The floating layer's rules: where the panels lie in and out, which points
// belong to the main window's resize border, the shape that lets the video
// and the clicks through, and what the 100 ms mouse check does.
#include "app/frame/float_layer_policy.h"

#include <gtest/gtest.h>

namespace {

using namespace velor::layer;

// A hidden panel keeps its size and is moved just past its edge of the layer. The title bar goes
// up by its height to y = -50. The control bar stands at 378 - 105 = 273 and goes down to 378; the
// list stands at 678 - 270 = 408 and goes right to 678.
TEST(FloatLayerPolicy, PanelsShownAndSlidOut) {
  const QSize layer(678, 378);
  EXPECT_EQ(TitleBarRect(layer, {678, 50}, true), QRect(0, 0, 678, 50));
  EXPECT_EQ(TitleBarRect(layer, {678, 50}, false), QRect(0, -50, 678, 50));
  EXPECT_EQ(CtrlBarRect(layer, {678, 105}, true), QRect(0, 273, 678, 105));
  EXPECT_EQ(CtrlBarRect(layer, {678, 105}, false), QRect(0, 378, 678, 105));
  EXPECT_EQ(ListPanelSize(layer), QSize(270, 255));
  EXPECT_EQ(ListPanelRect(layer, {270, 255}, true), QRect(408, 40, 270, 255));
  EXPECT_EQ(ListPanelRect(layer, {270, 255}, false), QRect(678, 40, 270, 255));
}

// The band covers 0 to 5 on the left and top, and the last five pixels, 673 to 677 and 373 to 377,
// on the right and bottom. Where the top band meets a side the point stays with the layer, so (5,
// 5) does not pass although (5, 200) and (300, 5) do.
TEST(FloatLayerPolicy, BorderBandButTheTopCornersGoesToTheMainWindow) {
  const QSize layer(678, 378);
  struct row {
    int x, y;
    bool passes;
  } rows[] = {
      {0, 200, true},   {5, 200, true},   {6, 200, false},  {672, 200, false}, {673, 200, true},
      {300, 0, true},   {300, 5, true},   {300, 6, false},  {300, 372, false}, {300, 373, true},
      {0, 0, false},    {5, 5, false},    {677, 0, false},  {673, 5, false},  // top corners: the title bar's
      {0, 377, true},   {677, 377, true},                                     // bottom corners resize
      {339, 189, false},
  };
  for (const row& r : rows) EXPECT_EQ(PassesToFrame(QPoint(r.x, r.y), layer), r.passes) << r.x << "," << r.y;
}

TEST(FloatLayerPolicy, InputShapeLeavesTheBorderBandToTheMainWindow) {
  // In the small layer the bands take up a large share of the area, which brings the corners close
  // together; the large one has the size used by the other tests.
  for (const QSize layer : {QSize(40, 30), QSize(678, 378)}) {
    // The first panel spans the whole width at the top, so both top corners are met; the second
    // covers the bottom left corner, where the band must be cut out.
    const QRegion shape = LayerShape(layer, {QRect(0, 0, layer.width(), 20), QRect(0, layer.height() - 12, 25, 12)});
    const QRegion input = LayerInputShape(layer, shape);
    for (int y = 0; y < layer.height(); ++y)
      for (int x = 0; x < layer.width(); ++x) {
        const QPoint p(x, y);
        // The input shape must be the visible shape less the border band, at every pixel. ASSERT
        // ends the test at the first wrong pixel; the large layer alone has 678 * 378 = 256284 of
        // them.
        ASSERT_EQ(input.contains(p), shape.contains(p) && !PassesToFrame(p, layer)) << x << "," << y;
      }
  }
}

TEST(FloatLayerPolicy, ShapeIsTheVisiblePanelsInsideTheLayerAndNeverEmpty) {
  const QSize layer(678, 378);
  const QRegion bars = LayerShape(layer, {QRect(0, 0, 678, 50), QRect(0, 273, 678, 105)});
  EXPECT_TRUE(bars.contains(QPoint(10, 10)));
  EXPECT_TRUE(bars.contains(QPoint(10, 300)));
  // The gap has to be missing from the shape itself: a point left in it would cover the video.
  EXPECT_FALSE(bars.contains(QPoint(339, 189))) << "the video shows between the bars";

  // A panel half slid out shapes only its part inside the layer.
  const QRegion sliding = LayerShape(layer, {QRect(0, -30, 678, 50)});
  // The panel spans rows -30 to 19, so 20 rows from the layer's top remain.
  EXPECT_EQ(sliding.boundingRect(), QRect(0, 0, 678, 20));

  // Nothing visible: a pixel outside the layer, so that X shows none of it
  // (an empty region would remove the shape and show the whole layer).
  const QRegion none = LayerShape(layer, {});
  EXPECT_FALSE(none.isEmpty());
  EXPECT_TRUE((none & QRegion(0, 0, 678, 378)).isEmpty());
  // x = 678 is the first column outside the layer, so nothing of the list is left and the result
  // equals that for no panels at all.
  EXPECT_TRUE(LayerShape(layer, {QRect(678, 40, 270, 255)}) == none) << "a list slid out entirely";
}

TEST(FloatLayerPolicy, MouseCheck) {
  // The common start of the rows: a play is running and the pointer is inside the layer. Each row
  // names only what differs from this.
  MouseCheckInput playing;
  playing.playing = true;
  playing.inside = true;
  struct row {
    const char* what;
    MouseCheckInput in;
    Bars bars;
    bool restore, blank, note;
  };
  // The input is taken by value, so a row changes its own copy and leaves `playing` as it was for
  // the next.
  auto with = [](MouseCheckInput in, auto change) {
    change(in);
    return in;
  };
  // The rows fix which condition wins. A hidden window outranks a move; with nothing playing the
  // bars show even over another program; over another program they hide even after a move. Being
  // held open turns hiding outside the layer into keeping. The rest must exceed 3000 ms, so 3000
  // keeps and 3001 hides, and -1, never moved, is not taken for a long rest.
  const row rows[] = {
      {"window hidden", with(playing, [](auto& i) { i.window_shown = false; i.moved = true; }), Bars::keep, false,
       false, false},
      {"nothing plays, at rest", with(playing, [](auto& i) { i.playing = false; i.since_move_ms = 9000; }),
       Bars::show, true, false, false},
      {"nothing plays, over another program", with(playing, [](auto& i) { i.playing = false; i.foreign_window = true; }),
       Bars::show, true, false, false},
      {"playing, over another program", with(playing, [](auto& i) { i.foreign_window = true; i.moved = true; }),
       Bars::hide, true, false, false},
      {"playing, outside the layer", with(playing, [](auto& i) { i.inside = false; }), Bars::hide, true, false, false},
      {"playing, outside but held open", with(playing, [](auto& i) { i.inside = false; i.held_open = true; }),
       Bars::keep, true, false, false},
      {"playing, moved", with(playing, [](auto& i) { i.moved = true; i.since_move_ms = 5000; }), Bars::show, true,
       false, true},
      {"playing, held open at rest", with(playing, [](auto& i) { i.held_open = true; i.since_move_ms = 5000; }),
       Bars::show, true, false, true},
      {"playing, at rest 3000 ms", with(playing, [](auto& i) { i.since_move_ms = 3000; }), Bars::keep, false, false,
       false},
      {"playing, at rest 3001 ms", with(playing, [](auto& i) { i.since_move_ms = 3001; }), Bars::hide, false, true,
       false},
      {"playing, never moved", with(playing, [](auto& i) { i.since_move_ms = -1; }), Bars::keep, false, false, false},
  };
  for (const row& r : rows) {
    const MouseCheckAction act = DecideMouseCheck(r.in);
    EXPECT_EQ(act.bars, r.bars) << r.what;
    EXPECT_EQ(act.restore_pointer, r.restore) << r.what;
    EXPECT_EQ(act.blank_pointer, r.blank) << r.what;
    // Noted for a move over the playing video and for bars held open at rest, but not for a move
    // over another program's window.
    EXPECT_EQ(act.note_move, r.note) << r.what;
  }
}

}  // namespace

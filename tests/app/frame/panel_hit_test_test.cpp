// Where the bars let the main window's resize border through: the title bar
// along its top and sides, the control bar along its bottom and sides (but
// never over the time slider, and not in the sides' top 6 pixels).
#include "app/frame/play_ctrl_panel.h"
#include "app/frame/title_bar_panel.h"

#include <gtest/gtest.h>

namespace {

TEST(PanelHitTest, TitleBar) {
  constexpr int T = CVLTitleBarPanel::kHitTransparent, D = CVLTitleBarPanel::kHitDefault;
  const QSize size(600, 50);
  struct row {
    int x, y, expected;
  } rows[] = {
      {300, 0, T},  {300, 5, T},  {300, 6, D},  {300, 49, D},  // top edge only
      {0, 20, T},   {5, 20, T},   {6, 20, D},                  // left side
      {594, 20, D}, {595, 20, T}, {599, 20, T},                // right side: width - 5
      {3, 44, T},   {3, 45, D},   {597, 45, D},                // the sides stop 5 px above the bottom
  };
  for (const row& r : rows) EXPECT_EQ(CVLTitleBarPanel::HitTest({r.x, r.y}, size), r.expected) << r.x << "," << r.y;
}

TEST(PanelHitTest, ControlBar) {
  constexpr int T = CVLPlayCtrlPanel::kHitTransparent, D = CVLPlayCtrlPanel::kHitDefault;
  const QSize size(600, 105);
  const QRect slider(0, 22, 600, 26);  // a slider reaching the sides
  struct row {
    int x, y, expected;
  } rows[] = {
      {300, 100, T}, {300, 104, T}, {300, 99, D},             // bottom edge: height - 5
      {0, 60, T},    {5, 60, T},    {6, 60, D},               // left side
      {595, 60, T},  {594, 60, D},                            // right side
      {2, 5, D},     {598, 0, D},   {2, 6, T},                // not in the sides' top 6 pixels
      {2, 30, D},    {598, 30, D},                            // over the time slider
      {2, 99, T},    {300, 50, D},
  };
  for (const row& r : rows)
    EXPECT_EQ(CVLPlayCtrlPanel::HitTest({r.x, r.y}, size, slider), r.expected) << r.x << "," << r.y;
}

}  // namespace

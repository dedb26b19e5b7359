// The time and volume sliders under the real mouse: a click on the groove
// seeks (or sets the volume) at once, a drag of the time slider seeks once on
// release while the volume reports each new value, the engine cannot move a
// held slider, and the play-point tip follows the mouse with the time under
// it and stays inside the slider.
#include "app/controls/play_point_tip_panel.h"
#include "app/controls/play_time_slider.h"
#include "app/controls/slider_geometry.h"
#include "app/controls/volume_slider.h"
#include "tests/app/support/panel_stage.h"
#include "tests/app/support/slider_probe.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <vector>

namespace {

using velor_test::click_at;
using velor_test::qt_eventually;
using velor_test::xdotool;

QStringList at(const QPoint& p) { return {QString::number(p.x()), QString::number(p.y())}; }

// Presses at `from`, moves to `to` on the way, releases there.
bool drag(const QPoint& from, const QPoint& to) {
  const QPoint middle = (from + to) / 2;
  return xdotool(QStringList{"mousemove"} + at(from) + QStringList{"mousedown", "1", "mousemove"} + at(middle) +
                 QStringList{"mousemove"} + at(to) + QStringList{"mouseup", "1"});
}

class SlidersDesktop : public testing::Test {
 protected:
  void SetUp() override {
    stage_ = std::make_unique<velor_test::panel_stage>();
    time_ = stage_->ctrl()->TimeSlider();
    volume_ = stage_->ctrl()->VolumeSlider();
    // Something plays (as far as the bar knows): a 20 s clip.
    stage_->ctrl()->SetPlayState(1);
    stage_->ctrl()->SetDuration(20.0);
    QObject::connect(time_, &CVLPlayTimeSlider::signalChangedSeek, [this](int v) { seeks_.push_back(v); });
    QObject::connect(volume_, &CVLVolumeSlider::signalChangedSeek, [this](int v) { volume_set_.push_back(v); });
    QObject::connect(volume_, &CVLVolumeSlider::signalChangingSeek, [this](int v) { volume_moving_.push_back(v); });
  }
  void TearDown() override {
    xdotool({"mouseup", "1", "mousemove", "0", "0"});
    stage_.reset();
  }

  std::unique_ptr<velor_test::panel_stage> stage_;
  CVLPlayTimeSlider* time_ = nullptr;
  CVLVolumeSlider* volume_ = nullptr;
  std::vector<int> seeks_, volume_set_, volume_moving_;
};

TEST_F(SlidersDesktop, AClickOnTheGrooveSeeksOnceAtOnce) {
  ASSERT_TRUE(xdotool(QStringList{"mousemove"} + at(velor_test::slider_point(time_, 0.25)) +
                      QStringList{"mousedown", "1"}));
  ASSERT_TRUE(qt_eventually([&] { return !seeks_.empty(); }));
  // Seeks while the button is still down, a quarter into the 20 s.
  EXPECT_NEAR(seeks_[0], 5000, 500);
  EXPECT_EQ(time_->value(), seeks_[0]);
  // Held: positions from the engine do not move it.
  time_->SetPlayValue(0);
  EXPECT_EQ(time_->value(), seeks_[0]);
  ASSERT_TRUE(xdotool({"mouseup", "1"}));
  // Once the release is through, engine positions move it again; the
  // release did not seek.
  ASSERT_TRUE(qt_eventually([&] {
    time_->SetPlayValue(1000);
    return time_->value() == 1000;
  }));
  EXPECT_EQ(seeks_.size(), 1u) << "the release seeks again";
}

TEST_F(SlidersDesktop, ADragOfTheHandleSeeksOnceWhenReleased) {
  time_->SetPlayValue(5000);
  const QRect handle = velor_test::slider_handle_rect(time_);
  const QPoint from = time_->mapToGlobal(handle.center());
  const QPoint to = velor_test::slider_point(time_, 0.75);
  ASSERT_TRUE(xdotool(QStringList{"mousemove"} + at(from) + QStringList{"mousedown", "1", "mousemove"} +
                      at((from + to) / 2) + QStringList{"mousemove"} + at(to)));
  ASSERT_TRUE(qt_eventually([&] { return time_->value() > 10000; }));
  EXPECT_TRUE(seeks_.empty()) << "seeks while dragging";
  ASSERT_TRUE(xdotool({"mouseup", "1"}));
  ASSERT_TRUE(qt_eventually([&] { return !seeks_.empty(); }));
  ASSERT_EQ(seeks_.size(), 1u);
  EXPECT_NEAR(seeks_[0], 15000, 600);
  EXPECT_EQ(seeks_[0], time_->value());
}

TEST_F(SlidersDesktop, TheTipShowsTheTimeUnderTheMouseInsideTheSlider) {
  CVLPlayPointTipPanel* tip = time_->Tip();
  const CVLMainFrame* frame = stage_->frame();
  struct row {
    double fraction;
    const char* text;
  } rows[] = {{0.5, "00:10"}, {0.01, "00:00"}, {0.99, "00:19"}};
  for (const row& r : rows) {
    const QPoint p = velor_test::slider_point(time_, r.fraction);
    ASSERT_TRUE(xdotool(QStringList{"mousemove"} + at(p)));
    ASSERT_TRUE(qt_eventually([&] { return tip->isVisible() && tip->TipText() == r.text; })) << r.fraction;
    EXPECT_TRUE(time_->Marker()->isVisible());
    EXPECT_EQ(time_->Marker()->x(), time_->mapFromGlobal(p).x() - 1);
    // Over the bottom of the main window, 22 px left of the mouse, kept inside.
    const int left = PlayPointTipLeft(time_->mapFromGlobal(p).x(), time_->width());
    EXPECT_EQ(tip->pos(), frame->mapToGlobal(QPoint(left, frame->height() - 116))) << r.fraction;
    EXPECT_GE(left, 13);
    EXPECT_LE(left, time_->width() - 44);
  }
  EXPECT_EQ(time_->styleSheet(), CVLPlayTimeSlider::kActiveStyle);
  // Leaving hides tip and marker.
  ASSERT_TRUE(xdotool(QStringList{"mousemove"} + at(stage_->centre_of(stage_->video()))));
  ASSERT_TRUE(qt_eventually([&] { return tip->isHidden() && time_->Marker()->isHidden(); }));
  EXPECT_EQ(time_->styleSheet(), CVLPlayTimeSlider::kMouseLeftStyle);

  // Without a duration the tip is empty; when the play stops, tip and marker
  // go and the idle look comes.
  stage_->ctrl()->SetDuration(0);
  ASSERT_TRUE(xdotool(QStringList{"mousemove"} + at(velor_test::slider_point(time_, 0.5))));
  ASSERT_TRUE(qt_eventually([&] { return tip->isVisible(); }));
  EXPECT_EQ(tip->TipText(), "");
  stage_->ctrl()->SetPlayState(0);
  EXPECT_TRUE(tip->isHidden());
  EXPECT_TRUE(time_->Marker()->isHidden());
  EXPECT_FALSE(time_->isEnabled());
  EXPECT_EQ(time_->styleSheet(), CVLPlayTimeSlider::kIdleStyle);
}

TEST_F(SlidersDesktop, AClickSetsTheVolumeWithItsPromptAndADragReportsEachNewValueOnce) {
  ASSERT_TRUE(click_at(velor_test::slider_point(volume_, 0.8)));
  ASSERT_TRUE(qt_eventually([&] { return !volume_set_.empty(); }));
  const int clicked = volume_set_[0];
  EXPECT_NEAR(clicked, 80, 6);
  EXPECT_EQ(volume_->value(), clicked);
  EXPECT_TRUE(stage_->layer()->IsPromptVisible());
  EXPECT_EQ(stage_->layer()->PromptText(), QString("音量：%1%").arg(clicked));
  EXPECT_TRUE(volume_moving_.empty());

  // Drag the handle from the middle to the right end and past it: every
  // value is new when reported, clamped to 100, and the release reports the
  // end once more.
  volume_->SetValueTip(50);
  volume_set_.clear();
  const QPoint from = volume_->mapToGlobal(velor_test::slider_handle_rect(volume_).center());
  ASSERT_TRUE(drag(from, volume_->mapToGlobal(QPoint(volume_->width() + 30, volume_->height() / 2))));
  ASSERT_TRUE(qt_eventually([&] { return !volume_set_.empty(); }));
  ASSERT_FALSE(volume_moving_.empty());
  for (size_t i = 1; i < volume_moving_.size(); ++i) EXPECT_NE(volume_moving_[i], volume_moving_[i - 1]);
  EXPECT_EQ(volume_moving_.back(), 100);
  EXPECT_EQ(volume_set_, std::vector<int>{100});
  EXPECT_EQ(stage_->layer()->PromptText(), "音量：100%");
}

TEST_F(SlidersDesktop, SetValueTipWaitsWhileTheUserHoldsTheVolume) {
  volume_->SetValueTip(40);
  EXPECT_EQ(volume_->value(), 40);
  EXPECT_EQ(stage_->layer()->PromptText(), "音量：40%");
  EXPECT_EQ(volume_->toolTip(), "40");
  ASSERT_TRUE(xdotool(QStringList{"mousemove"} + at(velor_test::slider_point(volume_, 0.9)) +
                      QStringList{"mousedown", "1"}));
  ASSERT_TRUE(qt_eventually([&] { return !volume_set_.empty(); }));
  const int held = volume_->value();
  volume_->SetValueTip(10);
  EXPECT_EQ(volume_->value(), held);
  ASSERT_TRUE(xdotool({"mouseup", "1"}));
  ASSERT_TRUE(qt_eventually([&] {
    volume_->SetValueTip(10);
    return volume_->value() == 10;
  }));
}

}  // namespace

// The control bar driving the real engine through the bridge on the test
// display: seeking with the time slider, the volume heard on the sound
// server, each shortcut acting once per key press, what the play, stop,
// previous and next buttons start and end, and the bar's states.
#include "app/controls/play_time_slider.h"
#include "app/controls/volume_slider.h"
#include "tests/PlayCore/support/zorvi_runner.h"
#include "tests/app/support/panel_stage.h"
#include "tests/app/support/slider_probe.h"
#include "tests/platform/support/monitor_recorder.h"
#include "tests/platform/support/wav_analysis.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using velor_test::click_at;
using velor_test::panel_stage;
using velor_test::qt_eventually;
using velor_test::xdotool;

QStringList at(const QPoint& p) { return {QString::number(p.x()), QString::number(p.y())}; }

bool keys(const QStringList& names) { return xdotool(QStringList{"key", "--delay", "150"} + names); }

bool near_position(double expected, double tolerance = 0.5) {
  return qt_eventually([&] { return std::fabs(panel_stage::engine_position() - expected) <= tolerance; }, 15000);
}

// Paused, the engine's position holds once the last seek has landed (its
// picture may show after the pause): waits until it has stood still a while.
bool position_holds() {
  double last = -2;
  QElapsedTimer still;
  still.start();
  return qt_eventually([&] {
    const double now = panel_stage::engine_position();
    if (now != last) last = now, still.restart();
    return still.elapsed() >= 300;
  });
}

class PlayCtrlDesktop : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    velor_test::qt_widget_app();
    clips_ = new velor_test::Temp_Folder;
    const std::string av =
        "-f lavfi -i testsrc2=size=160x120:rate=25 -f lavfi -i sine=frequency=1000:sample_rate=48000 "
        "-c:v libx264 -g 25 -pix_fmt yuv420p -c:a aac -t ";
    ASSERT_TRUE(zorvi_test::make_clip(*clips_ / "a.mp4", av + "20 -metadata title=clipA"));
    ASSERT_TRUE(zorvi_test::make_clip(*clips_ / "long.mp4", av + "40 -metadata title=clipLong"));
    ASSERT_TRUE(zorvi_test::make_clip(*clips_ / "tone.m4a",
                                      "-f lavfi -i sine=frequency=1000:sample_rate=48000 -t 6 -c:a aac "
                                      "-metadata title=clipTone"));
    for (const char* copy : {"b.mp4", "c.mp4"}) std::filesystem::copy_file(*clips_ / "a.mp4", *clips_ / copy);
  }
  static void TearDownTestSuite() {
    delete clips_;
    clips_ = nullptr;
  }
  void TearDown() override { xdotool({"mouseup", "1", "mousemove", "0", "0"}); }

  static QString clip(const char* name) { return QString::fromStdString(*clips_ / name); }

  static velor_test::Temp_Folder* clips_;
};

velor_test::Temp_Folder* PlayCtrlDesktop::clips_ = nullptr;

TEST_F(PlayCtrlDesktop, TheTimeSliderSeeksByClickAndOnceByDrag) {
  velor_test::Scoped_Env sink("VELOR_AUDIO_SINK", "null");
  panel_stage stage;
  CVLPlayTimeSlider* slider = stage.ctrl()->TimeSlider();
  std::vector<int> seeks;
  QObject::connect(slider, &CVLPlayTimeSlider::signalChangedSeek, [&](int v) { seeks.push_back(v); });
  ASSERT_TRUE(stage.play(clip("a.mp4"), 20.0));
  EXPECT_EQ(slider->maximum(), 20000);

  // A quarter into the 20 s clip (a hair right, so that the whole seconds
  // the bar seeks to are 5).
  ASSERT_TRUE(click_at(velor_test::slider_point(slider, 0.255)));
  ASSERT_TRUE(qt_eventually([&] { return !seeks.empty(); }));
  EXPECT_GE(seeks[0], 5000);
  EXPECT_LT(seeks[0], 5600);
  EXPECT_TRUE(near_position(5.0)) << panel_stage::engine_position();
  EXPECT_EQ(CMediaInfoData::instance().position, 5);

  // Drag the handle to three quarters: one seek, at the release. Paused, so
  // that the 2-pixel handle (it moves by whole seconds) is still where the
  // press is aimed when the press comes.
  CVLPlayCoreModel::instance().TogglePause();
  ASSERT_TRUE(qt_eventually([&] { return CVLPlayCoreModel::instance().GetPlayState() == 2; }));
  ASSERT_TRUE(position_holds());
  ASSERT_TRUE(qt_eventually([&] {
    const double position = panel_stage::engine_position();
    stage.ctrl()->SetPlayPos(position);
    return slider->value() == static_cast<int>(position) * 1000;
  }));
  const QPoint from = slider->mapToGlobal(velor_test::slider_handle_rect(slider).center());
  const QPoint to = velor_test::slider_point(slider, 0.765);
  ASSERT_TRUE(xdotool(QStringList{"mousemove"} + at(from) + QStringList{"mousedown", "1", "mousemove"} +
                      at((from + to) / 2) + QStringList{"mousemove"} + at(to) + QStringList{"mouseup", "1"}));
  ASSERT_TRUE(qt_eventually([&] { return seeks.size() >= 2; }));
  EXPECT_EQ(seeks.size(), 2u);
  EXPECT_GE(seeks[1], 15000);
  EXPECT_TRUE(near_position(15.0)) << panel_stage::engine_position();
}

TEST_F(PlayCtrlDesktop, EnginePositionsRightAfterASliderSeekAreIgnoredForHalfASecond) {
  velor_test::Scoped_Env sink("VELOR_AUDIO_SINK", "null");
  panel_stage stage;
  CVLPlayTimeSlider* slider = stage.ctrl()->TimeSlider();
  ASSERT_TRUE(stage.play(clip("a.mp4"), 20.0));
  // As a click on the slider does.
  slider->setValue(12345);
  stage.ctrl()->OnTimeSliderSeek(12345);
  EXPECT_EQ(CMediaInfoData::instance().position, 12);
  QElapsedTimer since_seek;
  since_seek.start();
  stage.ctrl()->SetPlayPos(1.7);  // stale: the engine has not got there yet
  EXPECT_EQ(slider->value(), 12345);
  EXPECT_EQ(CMediaInfoData::instance().position, 12);
  ASSERT_TRUE(qt_eventually([&] {
    stage.ctrl()->SetPlayPos(13.2);
    return slider->value() == 13000;
  }));
  EXPECT_GE(since_seek.elapsed(), 490);
  EXPECT_EQ(CMediaInfoData::instance().position, 13);
  // The guard ended with that report.
  stage.ctrl()->SetPlayPos(2.0);
  EXPECT_EQ(slider->value(), 2000);
}

TEST_F(PlayCtrlDesktop, TheVolumeSliderAt30PlaysAtThirtyPercentOfFullScale) {
  velor_test::Scoped_Env sink("VELOR_AUDIO_SINK", "pulse");
  velor_test::Temp_Folder dir;
  wav_test::monitor_recorder recorder(dir / "volume.wav");
  ASSERT_TRUE(recorder.start());
  panel_stage stage(100);
  CVLVolumeSlider* volume = stage.ctrl()->VolumeSlider();
  ASSERT_EQ(volume->value(), 100);
  ASSERT_TRUE(stage.play(clip("tone.m4a"), 6.0));
  ASSERT_TRUE(qt_eventually([] { return panel_stage::engine_position() > 1.5; }, 15000));

  // The point of the 64-pixel slider whose value comes nearest to 30.
  int best_x = 0, target = 0;
  for (int x = 0; x < volume->width(); ++x) {
    const QMouseEvent probe(QEvent::MouseMove, QPointF(x, volume->height() / 2), Qt::NoButton, Qt::NoButton,
                            Qt::NoModifier);
    const int v = volume->ValueFromPos(&probe);
    if (std::abs(v - 30) < std::abs(target - 30)) best_x = x, target = v;
  }
  ASSERT_NEAR(target, 30, 2);
  ASSERT_TRUE(click_at(volume->mapToGlobal(QPoint(best_x, volume->height() / 2))));
  ASSERT_TRUE(qt_eventually([&] { return volume->value() == target; }));
  EXPECT_EQ(CVLSettingCfg::instance().VolumeValue, target);
  EXPECT_EQ(stage.layer()->PromptText(), QString("音量：%1%").arg(target));
  const double set_at = panel_stage::engine_position();
  ASSERT_TRUE(qt_eventually([&] { return panel_stage::engine_position() > set_at + 1.5; }, 15000));
  stage.frame()->StopPlay();
  recorder.stop();

  wav_test::wav_data wav;
  ASSERT_TRUE(wav_test::read_wav(dir / "volume.wav", wav));
  const wav_test::tone_report tone = wav_test::analyse_tone(wav, 0, 0.005);
  ASSERT_TRUE(tone.found) << "no sound reached the null sink";
  const wav_test::tone_levels levels = wav_test::start_and_end_levels(wav, tone);
  ASSERT_GT(levels.start, 0.05);
  // Volume v attenuates by 20 log10(v / 100) dB: v / 100 of the amplitude.
  EXPECT_NEAR(levels.end / levels.start, target / 100.0, 0.03)
      << "full " << levels.start << ", at " << target << ": " << levels.end;
}

TEST_F(PlayCtrlDesktop, EachShortcutActsOncePerKeyPress) {
  velor_test::Scoped_Env sink("VELOR_AUDIO_SINK", "null");
  panel_stage stage;
  CVLPlayCtrlPanel* ctrl = stage.ctrl();
  CVLVolumeSlider* volume = ctrl->VolumeSlider();
  QPushButton* pause = ctrl->findChild<QPushButton*>("BTN_PlayPause");
  CVLPlayCoreModel& core = CVLPlayCoreModel::instance();
  ASSERT_TRUE(stage.play(clip("long.mp4"), 40.0));
  ASSERT_TRUE(stage.activate());
  // What the main window does with the engine's position reports.
  const auto report_position = [&] { ctrl->SetPlayPos(panel_stage::engine_position()); };

  // Space pauses and resumes.
  ASSERT_TRUE(keys({"space"}));
  ASSERT_TRUE(qt_eventually([&] { return core.GetPlayState() == 2; }));
  EXPECT_FALSE(pause->property("Pause").toBool());
  EXPECT_EQ(pause->toolTip(), "播放");
  ASSERT_TRUE(keys({"space"}));
  ASSERT_TRUE(qt_eventually([&] { return core.GetPlayState() == 1; }));
  EXPECT_TRUE(pause->property("Pause").toBool());
  EXPECT_EQ(pause->toolTip(), "暂停");

  // Up and down step the volume by 5, once per press, and stop at 100.
  ASSERT_TRUE(keys({"Up"}));
  ASSERT_TRUE(qt_eventually([&] { return volume->value() == 55; }));
  ASSERT_TRUE(keys({"Down", "Down"}));
  ASSERT_TRUE(qt_eventually([&] { return volume->value() == 45; }));
  EXPECT_EQ(stage.layer()->PromptText(), "音量：45%");
  volume->SetValueTip(98);
  ASSERT_TRUE(keys({"Up", "Up"}));
  ASSERT_TRUE(qt_eventually([&] { return CVLSettingCfg::instance().VolumeValue == 100; }));
  EXPECT_EQ(volume->value(), 100);

  // Right: 10 s forward, relative to where the play is. Paused, so that a
  // slow key press does not let the play move between the presses.
  ASSERT_TRUE(keys({"space"}));
  ASSERT_TRUE(qt_eventually([&] { return core.GetPlayState() == 2; }));
  ASSERT_TRUE(position_holds());
  report_position();
  const double before = panel_stage::engine_position();
  ASSERT_TRUE(keys({"Right"}));
  EXPECT_TRUE(near_position(before + 10, 1.0)) << before << " -> " << panel_stage::engine_position();
  EXPECT_TRUE(stage.layer()->PromptText().startsWith("10秒快进 - 00:1")) << stage.layer()->PromptText().toStdString();
  ASSERT_TRUE(keys({"Right", "Right"}));
  EXPECT_TRUE(near_position(before + 30, 1.5)) << before << " -> " << panel_stage::engine_position();

  // Three quick lefts: each 10 s back from the previous target, not from a
  // position the engine has not reported yet. Still paused, so that no
  // report moves the position between reading it here and the first press.
  ASSERT_EQ(core.GetPlayState(), 2);
  ASSERT_TRUE(position_holds());
  report_position();
  const int from = CMediaInfoData::instance().position;
  ASSERT_GE(from, 30);
  ASSERT_TRUE(keys({"Left", "Left", "Left"}));
  EXPECT_TRUE(near_position(from - 30, 1.0)) << from << " -> " << panel_stage::engine_position();
  EXPECT_EQ(stage.layer()->PromptText(), QString::asprintf("-10秒快退 - 00:%02d", from - 30));

  // Keys that are no shortcut reach the focused widget.
  auto* edit = new QLineEdit(stage.layer());
  edit->setGeometry(10, 60, 100, 24);
  edit->show();
  edit->setFocus();
  ASSERT_TRUE(keys({"a"}));
  ASSERT_TRUE(qt_eventually([&] { return edit->text() == "a"; }));
  EXPECT_EQ(volume->value(), 100);
}

TEST_F(PlayCtrlDesktop, NextAndPreviousFollowTheListAndEscLeavesFullScreen) {
  velor_test::Scoped_Env sink("VELOR_AUDIO_SINK", "null");
  panel_stage stage;
  CVLPlayCoreModel& core = CVLPlayCoreModel::instance();
  for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) stage.list()->AddItem(clip(name), false);
  ASSERT_TRUE(stage.play(clip("b.mp4"), 20.0));
  ASSERT_TRUE(stage.activate());

  ASSERT_TRUE(keys({"alt+Right"}));
  ASSERT_TRUE(qt_eventually([&] { return CMediaInfoData::instance().path == clip("c.mp4"); }));
  EXPECT_EQ(core.GetPlayState(), 1);
  ASSERT_TRUE(keys({"alt+Left"}));
  ASSERT_TRUE(qt_eventually([&] { return CMediaInfoData::instance().path == clip("b.mp4"); }));
  EXPECT_EQ(core.GetPlayState(), 1);
  EXPECT_EQ(CMediaInfoData::instance().state, CMediaInfoData::kPlaying);

  // Full screen by its button, left by Esc; Esc outside full screen is no
  // shortcut.
  QPushButton* full = stage.ctrl()->findChild<QPushButton*>("BTN_FullScreen");
  ASSERT_TRUE(click_at(panel_stage::centre_of(full)));
  ASSERT_TRUE(qt_eventually([&] { return stage.frame()->isFullScreen(); }));
  EXPECT_TRUE(full->property("fullscreen").toBool());
  EXPECT_EQ(full->toolTip(), "退出全屏");
  ASSERT_TRUE(stage.activate());
  ASSERT_TRUE(keys({"Escape"}));
  ASSERT_TRUE(qt_eventually([&] { return !stage.frame()->isFullScreen(); }));
  EXPECT_FALSE(full->property("fullscreen").toBool());
  EXPECT_EQ(full->toolTip(), "全屏");
  EXPECT_EQ(stage.ctrl()->OnHotKey(27), 0);

  // In order play nothing comes before the first row: the play ends, and
  // full screen with it.
  ASSERT_TRUE(keys({"alt+Left"}));
  ASSERT_TRUE(qt_eventually([&] { return CMediaInfoData::instance().path == clip("a.mp4"); }));
  ASSERT_TRUE(click_at(panel_stage::centre_of(full)));
  ASSERT_TRUE(qt_eventually([&] { return stage.frame()->isFullScreen(); }));
  ASSERT_TRUE(stage.activate());
  ASSERT_TRUE(keys({"alt+Left"}));
  EXPECT_TRUE(qt_eventually([&] { return core.GetPlayState() == 0 && !stage.frame()->isFullScreen(); }));
  EXPECT_EQ(stage.frame()->CurrentPage(), CVLMainFrame::kPageIdle);
}

TEST_F(PlayCtrlDesktop, ThePlayButtonIdleReplaysOrTakesFromTheListAndStopEndsThePlay) {
  velor_test::Scoped_Env sink("VELOR_AUDIO_SINK", "null");
  panel_stage stage;
  CVLPlayCoreModel& core = CVLPlayCoreModel::instance();
  QPushButton* play = stage.ctrl()->findChild<QPushButton*>("BTN_PlayPause");
  QPushButton* stop = stage.ctrl()->findChild<QPushButton*>("BTN_Stop");
  ASSERT_TRUE(stage.play(clip("b.mp4"), 20.0));

  // Stop in full screen: the play ends and full screen with it.
  stage.frame()->showFullScreen();
  stage.ctrl()->SetFullScreenState(true);
  ASSERT_TRUE(click_at(panel_stage::centre_of(stop)));
  ASSERT_TRUE(qt_eventually([&] { return core.GetPlayState() == 0; }));
  EXPECT_FALSE(stage.frame()->isFullScreen());
  EXPECT_EQ(CMediaInfoData::instance().state, 0);
  EXPECT_FALSE(play->property("Pause").toBool());

  // Idle, the button plays the item the media record still names ...
  ASSERT_TRUE(click_at(panel_stage::centre_of(play)));
  ASSERT_TRUE(qt_eventually([&] { return panel_stage::engine_position() > 0.2; }));
  EXPECT_EQ(CMediaInfoData::instance().path, clip("b.mp4"));
  EXPECT_TRUE(play->property("Pause").toBool());
  // ... and then pauses and resumes it.
  ASSERT_TRUE(click_at(panel_stage::centre_of(play)));
  ASSERT_TRUE(qt_eventually([&] { return core.GetPlayState() == 2; }));
  ASSERT_TRUE(click_at(panel_stage::centre_of(play)));
  ASSERT_TRUE(qt_eventually([&] { return core.GetPlayState() == 1; }));

  // Without a path it takes the play list's first item.
  ASSERT_TRUE(click_at(panel_stage::centre_of(stop)));
  ASSERT_TRUE(qt_eventually([&] { return core.GetPlayState() == 0; }));
  CMediaInfoData::instance().path.clear();
  stage.list()->AddItem(clip("c.mp4"), false);
  ASSERT_TRUE(click_at(panel_stage::centre_of(play)));
  ASSERT_TRUE(qt_eventually([&] { return core.GetPlayState() == 1; }));
  EXPECT_EQ(CMediaInfoData::instance().path, clip("c.mp4"));

  // Nothing to take: the user is asked for files; cancelled, nothing plays.
  ASSERT_TRUE(click_at(panel_stage::centre_of(stop)));
  ASSERT_TRUE(qt_eventually([&] { return core.GetPlayState() == 0; }));
  CMediaInfoData::instance().path.clear();
  stage.list()->ClearList();
  QString asked;
  velor_test::when_ready([] { return velor_test::exposed_top_level<QFileDialog>() != nullptr; },
                         [&] {
                           QFileDialog* dialog = velor_test::exposed_top_level<QFileDialog>();
                           asked = dialog->windowTitle();
                           dialog->reject();
                         });
  const uint32_t serial = core.PlaySerial();
  ASSERT_TRUE(click_at(panel_stage::centre_of(play)));
  ASSERT_TRUE(qt_eventually([&] { return !asked.isEmpty(); }));
  EXPECT_EQ(asked, "打开视频文件");
  EXPECT_EQ(core.PlaySerial(), serial);
  EXPECT_EQ(core.GetPlayState(), 0);
  EXPECT_EQ(stage.list()->GetCount(), 0);
}

}  // namespace

namespace {

class ControlBarStates : public testing::Test {
 protected:
  void SetUp() override { stage_ = std::make_unique<panel_stage>(); }
  QPushButton* button(const char* name) const { return stage_->ctrl()->findChild<QPushButton*>(name); }
  QString label() const { return stage_->ctrl()->findChild<QLabel*>("Label_PlayingTime")->text(); }
  std::unique_ptr<panel_stage> stage_;
};

TEST_F(ControlBarStates, PlayStatesShowInTheButtonsAndTheTimeLabel) {
  CVLPlayCtrlPanel* ctrl = stage_->ctrl();
  EXPECT_EQ(ctrl->height(), 105);
  struct row {
    const char* name;
    QSize size;
    const char* tip;
  } rows[] = {{"BTN_Stop", {48, 48}, "停止"},       {"BTN_PlayPre", {32, 48}, "上一集"},
              {"BTN_PlayPause", {48, 48}, "播放"},  {"BTN_PlayNext", {32, 48}, "下一集"},
              {"BTN_Volume", {48, 48}, "音量"},     {"BTN_FullScreen", {32, 48}, "全屏"},
              {"BTN_Playlist", {48, 48}, "播放列表展开"}};
  for (const row& r : rows) {
    ASSERT_NE(button(r.name), nullptr) << r.name;
    EXPECT_EQ(button(r.name)->size(), r.size) << r.name;
    EXPECT_EQ(button(r.name)->toolTip(), r.tip) << r.name;
  }
  EXPECT_EQ(label(), "00:00 / 00:00");
  EXPECT_FALSE(ctrl->TimeSlider()->isEnabled());
  EXPECT_FALSE(button("BTN_FullScreen")->isEnabled());

  ctrl->SetPlayState(1);
  EXPECT_TRUE(button("BTN_PlayPause")->property("Pause").toBool());
  EXPECT_EQ(button("BTN_PlayPause")->toolTip(), "暂停");
  EXPECT_TRUE(ctrl->TimeSlider()->isEnabled());
  EXPECT_TRUE(button("BTN_FullScreen")->isEnabled());
  ctrl->SetPlayState(2);
  EXPECT_FALSE(button("BTN_PlayPause")->property("Pause").toBool());
  EXPECT_EQ(button("BTN_PlayPause")->toolTip(), "播放");

  // Durations of an hour or more put both halves in hours; none gives " / ".
  CMediaInfoData::instance().position = 59;
  ctrl->SetDuration(3600.4);
  ctrl->UpdateTimeLabel();
  EXPECT_EQ(label(), "00:00:59 / 01:00:00");
  EXPECT_EQ(ctrl->TimeSlider()->maximum(), 3600400);
  ctrl->SetDuration(0);
  ctrl->UpdateTimeLabel();
  EXPECT_EQ(label(), " / ");
  ctrl->SetPlayState(0);
  EXPECT_EQ(label(), "00:00 / 00:00");
  EXPECT_EQ(ctrl->TimeSlider()->maximum(), 1000);
}

TEST_F(ControlBarStates, MuteButtonVolumeStatesAndSideButtons) {
  CVLPlayCtrlPanel* ctrl = stage_->ctrl();
  QPushButton* mute = button("BTN_Volume");
  EXPECT_EQ(mute->property("Volume").toInt(), 1);  // 50
  ASSERT_TRUE(click_at(panel_stage::centre_of(mute)));
  ASSERT_TRUE(qt_eventually([&] { return ctrl->IsMuted(); }));
  EXPECT_EQ(mute->property("Volume").toInt(), 0);
  EXPECT_TRUE(CVLSettingCfg::instance().Mutex);
  ASSERT_TRUE(click_at(panel_stage::centre_of(mute)));
  ASSERT_TRUE(qt_eventually([&] { return !ctrl->IsMuted(); }));
  EXPECT_EQ(mute->property("Volume").toInt(), 1);
  EXPECT_FALSE(CVLSettingCfg::instance().Mutex);

  // Volume shortcuts work idle; at 0 the button shows silence.
  ctrl->VolumeSlider()->SetValueTip(5);
  EXPECT_EQ(ctrl->OnHotKey(40), 1);
  EXPECT_EQ(ctrl->GetVolume(), 0);
  EXPECT_EQ(mute->property("Volume").toInt(), 3);
  EXPECT_EQ(ctrl->OnHotKey(40), 1);
  EXPECT_EQ(ctrl->GetVolume(), 0);
  ctrl->OnVolumeChanged(80);
  EXPECT_EQ(mute->property("Volume").toInt(), 2);
  // Shortcuts that need a play do nothing idle and let the key through.
  for (int code : {32, 39, 37, 0x4000 + 39, 0x4000 + 37}) EXPECT_EQ(ctrl->OnHotKey(code), 0) << code;

  ctrl->ShowSideButtons(false);
  for (const char* name : {"BTN_Playlist", "BTN_FullScreen", "BTN_PlayPre"}) EXPECT_TRUE(button(name)->isHidden());
  EXPECT_TRUE(button("BTN_PlayNext")->isVisible());
  ctrl->ShowSideButtons(true);
  for (const char* name : {"BTN_Playlist", "BTN_FullScreen", "BTN_PlayPre"}) EXPECT_TRUE(button(name)->isVisible());

  // The play-list button shows and hides the list.
  QPushButton* list = button("BTN_Playlist");
  ASSERT_TRUE(click_at(panel_stage::centre_of(list)));
  ASSERT_TRUE(qt_eventually([&] { return stage_->list()->isVisible(); }));
  EXPECT_TRUE(list->property("playlist").toBool());
  EXPECT_EQ(list->toolTip(), "播放列表收起");
  ASSERT_TRUE(click_at(panel_stage::centre_of(list)));
  ASSERT_TRUE(qt_eventually([&] { return stage_->list()->isHidden(); }));
  EXPECT_EQ(list->toolTip(), "播放列表展开");
}

}  // namespace

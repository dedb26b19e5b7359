// The play-control panel's decisions: the shortcut rules in their order, the
// run of backward presses, the stale-position guard, the volume button's
// states and the texts of the time label and the seek prompt.
#include "app/frame/play_ctrl_policy.h"

#include <gtest/gtest.h>

namespace {

TEST(PlayCtrlPolicy, ShortcutsInTheirOrderAndOnlyWhenTheyApply) {
  ShortcutKeys keys;  // the default keys, Ctrl+Right for next, Alt+Left for previous
  keys.pause = 32;
  keys.forward = 39;
  keys.backward = 37;
  keys.volume_add = 38;
  keys.volume_dec = 40;
  keys.next = 0x1000 + 39;
  keys.previous = 0x4000 + 37;
  using S = Shortcut;
  struct row {
    int code;
    bool playing, full_screen;
    Shortcut expected;
  } rows[] = {
      {32, true, false, S::PlayPause},     {32, false, false, S::None},
      {39, true, false, S::Forward},       {39, false, false, S::None},
      {37, true, false, S::Backward},      {37, false, true, S::None},
      {38, false, false, S::VolumeUp},     {40, false, false, S::VolumeDown},
      {38, true, false, S::VolumeUp},      {0x1000 + 39, true, false, S::Next},
      {0x1000 + 39, false, false, S::None}, {0x4000 + 37, true, false, S::Previous},
      {0x2000 + 39, true, false, S::None},  // Shift+Right is no shortcut
      {27, true, true, S::LeaveFullScreen}, {27, false, true, S::LeaveFullScreen},
      {27, true, false, S::None},          {65, true, true, S::None},
      {0, true, true, S::None},
  };
  for (const row& r : rows)
    EXPECT_EQ(MatchShortcut(r.code, keys, r.playing, r.full_screen), r.expected)
        << r.code << " playing " << r.playing << " full screen " << r.full_screen;

  // The first rule wins when two shortcuts share a key; an idle play skips
  // to the rules that work idle.
  ShortcutKeys same;
  same.pause = same.volume_add = same.next = 32;
  EXPECT_EQ(MatchShortcut(32, same, true, false), S::PlayPause);
  EXPECT_EQ(MatchShortcut(32, same, false, false), S::VolumeUp);
  // Unset shortcuts (0) are never taken by a key without a code.
  EXPECT_EQ(MatchShortcut(0, ShortcutKeys{}, true, false), S::None);
  // Esc can be configured like any key; the configured rule comes first.
  same.forward = 27;
  EXPECT_EQ(MatchShortcut(27, same, true, true), S::Forward);
}

TEST(PlayCtrlPolicy, BackwardRunStepsFromThePreviousTarget) {
  struct row {
    uint32_t now, last;
    int target, position, expected;
  } rows[] = {
      {5000, 4500, 40, 60, 30},     // within a second: from the previous target
      {5000, 4000, 40, 60, 30},     // exactly 1000 ms still counts
      {5001, 4000, 40, 60, 50},     // later: from the reported position
      {5000, 4500, 0, 60, 50},      // a target at 0 starts again from the position
      {5000, 4500, -10, 60, 50},
      {5000, 0, 0, 5, -5},          // the first press near the start
      {200, 0xFFFFFF00u, 40, 60, 30},  // the tick count wrapped between the presses
  };
  for (const row& r : rows)
    EXPECT_EQ(BackwardSeekTarget(r.now, r.last, r.target, r.position), r.expected) << r.now << " after " << r.last;
}

TEST(PlayCtrlPolicy, EnginePositionsWithinHalfASecondOfASliderSeekAreStale) {
  EXPECT_FALSE(IsEnginePositionStale(0, 100));  // no seek
  EXPECT_TRUE(IsEnginePositionStale(1000, 1000));
  EXPECT_TRUE(IsEnginePositionStale(1000, 1500));
  EXPECT_FALSE(IsEnginePositionStale(1000, 1501));
  EXPECT_TRUE(IsEnginePositionStale(0xFFFFFF00u, 100));  // across the wrap
}

TEST(PlayCtrlPolicy, VolumeButtonStates) {
  EXPECT_EQ(VolumeButtonState(0), 3);
  EXPECT_EQ(VolumeButtonState(1), 1);
  EXPECT_EQ(VolumeButtonState(50), 1);
  EXPECT_EQ(VolumeButtonState(51), 2);
  EXPECT_EQ(VolumeButtonState(100), 2);
  struct row {
    int stored;
    bool muted;
    int value, state;
  } rows[] = {
      {30, false, 30, 1}, {80, false, 80, 2}, {0, false, 0, 3}, {-1, false, 50, 1},
      {500, false, 100, 2}, {30, true, 30, 0}, {0, true, 0, 0},
  };
  for (const row& r : rows) {
    const StartupVolume v = StartupVolumeFor(r.stored, r.muted);
    EXPECT_EQ(v.value, r.value) << r.stored;
    EXPECT_EQ(v.state, r.state) << r.stored << " muted " << r.muted;
  }
}

TEST(PlayCtrlPolicy, TimeLabelAndSeekPrompt) {
  EXPECT_EQ(TimeLabelText(5, 20.0).toStdString(), "00:05 / 00:20");
  EXPECT_EQ(TimeLabelText(59, 3599.6).toStdString(), "00:00:59 / 01:00:00");
  EXPECT_EQ(TimeLabelText(0, 0.0).toStdString(), " / ");
  EXPECT_EQ(TimeLabelText(0, 0.6).toStdString(), "00:00 / 00:01");

  struct row {
    int target, delta;
    double duration;
    const char* expected;
  } rows[] = {
      {15, 10, 20.0, "10秒快进 - 00:15"},   {5, -10, 20.0, "-10秒快退 - 00:05"},
      {25, 10, 20.7, "10秒快进 - 00:20"},   // forward at the end shows the duration, not more
      {-5, -10, 20.0, "-10秒快退 - 00:00"},  // backward near the start shows 00:00
      {3605, 10, 4000.0, "10秒快进 - 01:00:05"}, {15, 10, 0.0, ""},
  };
  for (const row& r : rows)
    EXPECT_EQ(SeekPromptText(r.target, r.delta, r.duration).toStdString(), r.expected) << r.target << r.delta;
}

}  // namespace

#include "PlayCore/ffmpeg/play/av_sync_policy.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zorvi {
namespace {

TEST(LateDrop, FollowsFramedropMasterAndStepping) {
  struct row {
    int framedrop;
    bool video_master;
    bool stepping;
    double now;
    bool dropped;
  } rows[] = {
      // frame_timer 10.0, successor 0.04 s later: due at 10.04
      {-1, false, false, 10.05, true},   // audio master: the late picture goes
      {-1, true, false, 10.05, false},   // video master: shown
      {1, true, false, 10.05, true},     // always dropping
      {0, false, false, 10.05, false},   // never dropping
      {-1, false, true, 10.05, false},   // stepping shows every picture
      {-1, false, false, 10.03, false},  // successor not due yet
  };
  for (const row& r : rows) {
    EXPECT_EQ(r.dropped, drop_late_picture(r.framedrop, r.video_master, r.stepping, r.now, 10.0, 0.04))
        << r.framedrop << " " << r.video_master << " " << r.stepping << " " << r.now;
  }
}

// Beyond the sync threshold the sync rules act at once; within it the delay
// takes a share of the difference, the share of the pull time one picture
// lasts (25 pictures a second and 0.25 s: 16 percent).
TEST(FollowMaster, SmallDifferencesAreTakenAShareAtATimeLargeOnesByTheSyncRules) {
  sync_limits limits;  // thresholds 0.01 .. 0.1, frame dup 0.1
  struct row {
    const char* name;
    double delay, diff, pull_time, expected;
  } rows[] = {
      {"video 10 ms behind: a little sooner", 0.04, -0.01, 0.25, 0.0384},
      {"video 10 ms ahead: a little later", 0.04, 0.01, 0.25, 0.0416},
      {"in step", 0.04, 0.0, 0.25, 0.04},
      {"clock unknown", 0.04, NAN, 0.25, 0.04},
      {"a frame behind: shown at once", 0.04, -0.05, 0.25, 0.0},
      {"a frame ahead: doubled", 0.04, 0.05, 0.25, 0.08},
      {"a long picture takes the whole difference", 0.5, -0.05, 0.25, 0.45},
      {"no pull", 0.04, -0.01, 0.0, 0.04},
      {"duration unknown", 0.0, -0.005, 0.25, 0.0},
  };
  for (const row& r : rows)
    EXPECT_NEAR(follow_master_delay(r.delay, r.diff, limits, r.pull_time), r.expected, 1e-12) << r.name;
  sync_limits tiny = limits;
  tiny.max_frame_duration = 0.001;  // a difference past it is never corrected
  EXPECT_DOUBLE_EQ(follow_master_delay(0.04, -0.005, tiny, 0.25), 0.04);
}

// Pictures that follow a master clock running at another rate than the wall
// clock (a sound device's, by hundreds of parts per million) for a minute:
// after the first second they stay within a millisecond of it, and a first
// difference shrinks to that without ever passing to the other side.
TEST(FollowMaster, PicturesFollowAClockOfAnotherRateWithoutBuildingUpOrPassingAnError) {
  const sync_limits limits;
  struct row {
    double rate, picture_seconds, first_error;
  } rows[] = {
      {1.0006, 1.0 / 30, 0.0},  {0.9994, 1.0 / 30, 0.0},   {1.002, 1.0 / 25, 0.0},
      {0.998, 1.0 / 60, 0.0},   {1.0, 1.0 / 30, -0.03},    {1.0, 1.0 / 30, 0.025},
      {1.0006, 1.0 / 25, -0.035}, {0.9994, 1.0 / 30, 0.02}, {1.0, 1.0 / 30, -0.08},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "rate " << r.rate << ", " << 1 / r.picture_seconds << " pictures a second, "
                                    << "first error " << r.first_error);
    // The master clock reads rate x t - first_error at wall time t; picture
    // k (time k x picture_seconds) is shown at `shown`.
    const auto master = [&](double t) { return r.rate * t - r.first_error; };
    double shown = 0.0;
    double worst_after_a_second = 0.0;
    double error = r.first_error;  // picture time - master clock when shown
    for (int k = 1; shown < 60.0; ++k) {
      const double last_pts = (k - 1) * r.picture_seconds;
      // The video clock runs on from the last picture until the next is due.
      const double due = shown + r.picture_seconds;
      const double diff = last_pts + (due - shown) - master(due);
      shown += follow_master_delay(r.picture_seconds, diff, limits, 0.25);
      const double next = k * r.picture_seconds - master(shown);
      if (r.rate == 1.0) {
        ASSERT_LE(std::fabs(next), std::fabs(error) + 1e-9) << "grew at " << shown << " s";
        ASSERT_GE(next * r.first_error, -1e-12) << "passed the clock at " << shown << " s";
      }
      error = next;
      if (shown > 1.0) worst_after_a_second = std::max(worst_after_a_second, std::fabs(error));
    }
    EXPECT_LT(worst_after_a_second, 0.001);
  }
}

audio_sync_limits limits_48k() {
  audio_sync_limits l;
  l.avg_nb = 20;
  l.avg_coef = std::exp(std::log(0.01) / l.avg_nb);
  l.threshold = 0.02;
  l.src_freq = 48000;
  return l;
}

TEST(AudioSync, MasterAudioNeverChangesTheCount) {
  audio_sync_state s;
  const audio_sync_limits l = limits_48k();
  for (int i = 0; i < 50; ++i) EXPECT_EQ(1024, audio_wanted_samples(1024, true, 0.5, s, l));
  EXPECT_EQ(0, s.avg_count);
}

TEST(AudioSync, CorrectsOnlyAfterAveragingAndClampsToTenPercent) {
  audio_sync_state s;
  const audio_sync_limits l = limits_48k();
  // The first avg_nb differences only feed the average.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(1000, audio_wanted_samples(1000, false, 0.05, s, l)) << i;
  // 0.05 s at 48 kHz is 2400 samples: clamped to +10 %.
  EXPECT_EQ(1100, audio_wanted_samples(1000, false, 0.05, s, l));
  // Behind by a little: shrunk by diff x rate (-0.001 x 48000 = -48) once the average allows.
  audio_sync_state small;
  small.avg_count = 20;
  small.diff_cum = -10.0;  // a long history of being behind
  EXPECT_EQ(952, audio_wanted_samples(1000, false, -0.001, small, l));
}

TEST(AudioSync, SmallAverageOrHugeDistanceLeavesTheCount) {
  const audio_sync_limits l = limits_48k();
  audio_sync_state s;
  s.avg_count = 20;
  EXPECT_EQ(1000, audio_wanted_samples(1000, false, 0.0001, s, l));  // average below the threshold
  s.diff_cum = 3.0;
  EXPECT_EQ(1000, audio_wanted_samples(1000, false, 12.0, s, l));  // beyond nosync: reset
  EXPECT_EQ(0, s.avg_count);
  EXPECT_EQ(0.0, s.diff_cum);
  s.avg_count = 7;
  EXPECT_EQ(1000, audio_wanted_samples(1000, false, NAN, s, l));
  EXPECT_EQ(0, s.avg_count);
}

// At the start of a serial: the sound waits for the first picture; at the
// start of a play the picture waits for its sound to be heard and due, after
// a seek it shows at once; neither waits past the limit (the sound waits
// longer for a picture that is on its way).
TEST(SerialStart, SoundAndPictureBeginInStep) {
  serial_start base;
  base.audio_is_master = true;
  base.has_audio = true;
  base.has_video = true;
  struct row {
    const char* name;
    void (*change)(serial_start&);
    bool sound_waits;
    double picture_waits;
  } rows[] = {
      {"nothing ready yet", [](serial_start&) {}, true, 0.002},
      {"picture ready, sound not heard", [](serial_start& s) { s.picture_ready = true; }, false, 0.002},
      {"heard, picture 30 ms ahead of the clock",
       [](serial_start& s) { s.picture_ready = s.heard = true, s.picture_ahead = 0.03; }, false, 0.03},
      {"heard, picture due", [](serial_start& s) { s.picture_ready = s.heard = true, s.picture_ahead = -0.001; },
       false, 0.0},
      {"heard, clock unknown", [](serial_start& s) { s.heard = true, s.picture_ahead = NAN; }, true, 0.0},
      {"far ahead: waits no longer than the limit",
       [](serial_start& s) { s.heard = true, s.picture_ahead = 5.0, s.waited = 0.2; }, true, 0.3},
      {"limit reached", [](serial_start& s) { s.waited = 0.5; }, false, 0.0},
      // A picture on its way (being decoded, or its output made) keeps the
      // sound waiting past the limit, up to the longer one.
      {"picture coming, past the limit", [](serial_start& s) { s.picture_coming = true, s.waited = 1.9; }, true,
       0.0},
      {"picture coming, longer limit reached", [](serial_start& s) { s.picture_coming = true, s.waited = 2.0; },
       false, 0.0},
      {"video is the master", [](serial_start& s) { s.audio_is_master = false; }, false, 0.0},
      {"no sound", [](serial_start& s) { s.has_audio = false; }, false, 0.0},
      {"no picture", [](serial_start& s) { s.has_video = false; }, false, 0.0},
      {"sound of the serial ended", [](serial_start& s) { s.audio_finished = true; }, true, 0.0},
      {"pictures of the serial ended", [](serial_start& s) { s.video_finished = true; }, false, 0.002},
      {"paused or stepping", [](serial_start& s) { s.paused_or_stepping = true; }, false, 0.0},
      // After a seek the sound still waits for the picture, which shows at once.
      {"seek, nothing ready yet", [](serial_start& s) { s.play_start = false; }, true, 0.0},
      {"seek, heard, picture ahead of the clock",
       [](serial_start& s) { s.play_start = false, s.picture_ready = s.heard = true, s.picture_ahead = 0.03; }, false,
       0.0},
  };
  for (const row& r : rows) {
    serial_start s = base;
    r.change(s);
    EXPECT_EQ(sound_waits_for_picture(s, 0.5, 2.0), r.sound_waits) << r.name;
    EXPECT_DOUBLE_EQ(picture_wait(s, 0.5), r.picture_waits) << r.name;
  }
}

TEST(ExternalClock, SpeedFollowsTheQueues) {
  const external_clock_limits l;
  struct row {
    double speed;
    int video, audio;
    double expected;
  } rows[] = {
      {1.0, 2, 20, 0.999},     // video runs low
      {1.0, -1, 1, 0.999},     // audio only, low
      {0.9, 0, 0, 0.9},        // not below the minimum
      {1.0, 11, 11, 1.001},    // both well filled
      {1.0, -1, 11, 1.001},    // audio only, well filled
      {1.01, 20, 20, 1.01},    // not above the maximum
      {1.0, 5, 20, 1.0},       // in between: stays
      {0.995, 5, 20, 0.996},   // in between: one step back towards 1.0
      {1.005, 5, 20, 1.004},
      {0.9995, 5, 20, 1.0},    // the step does not pass 1.0
  };
  for (const row& r : rows)
    EXPECT_NEAR(r.expected, external_clock_speed(r.speed, r.video, r.audio, l), 1e-9)
        << r.speed << " " << r.video << " " << r.audio;
}

TEST(StatsLine, LabelByStreams) {
  EXPECT_STREQ("A-V", stats_label(true, true));
  EXPECT_STREQ("M-V", stats_label(false, true));
  EXPECT_STREQ("M-A", stats_label(true, false));
  EXPECT_STREQ("   ", stats_label(false, false));
}

TEST(StatsLine, PostedAtMostEvery30msAndOnlyWhenChanged) {
  stats_gate gate;
  ASSERT_TRUE(gate.due(1000));
  EXPECT_TRUE(gate.changed("ID_ST 1", 1000));
  EXPECT_FALSE(gate.due(1000 + 29999));
  ASSERT_TRUE(gate.due(1000 + 30000));
  EXPECT_FALSE(gate.changed("ID_ST 1", 1000 + 30000));  // same text: not posted
  // The time of the last posted line counts, so the next run is due at once.
  EXPECT_TRUE(gate.due(1000 + 30001));
  EXPECT_TRUE(gate.changed("ID_ST 2", 1000 + 30001));
  EXPECT_FALSE(gate.due(1000 + 40000));
}

TEST(RenderedFrames, SlotOfTheWallSecond) {
  EXPECT_EQ(0, rendered_frames_slot(0));
  EXPECT_EQ(4, rendered_frames_slot(59));
  EXPECT_EQ(0, rendered_frames_slot(3600));
  EXPECT_EQ(3, rendered_frames_slot(3600 + 58));
}


// After a seek the sound before the first picture is left out, in whole
// sample frames; 48 kHz stereo 16-bit: 192000 bytes a second, 4 a frame.
TEST(SerialStart, SoundBeforeTheSeekPictureIsLeftOut) {
  struct row {
    const char* name;
    double picture, block_end;
    int block_bytes;
    int skipped;
  } rows[] = {
      {"block ends before the picture: all of it", 10.0, 9.9, 19200, 19200},
      {"picture 50 ms into the block", 10.05, 10.1, 19200, 9600},
      {"not a whole frame: rounded down", 10.0 + 1.0 / 192000 * 6, 10.1, 19200, 4},
      {"block begins at the picture", 10.0, 10.1, 19200, 0},
      {"block after the picture", 10.0, 10.5, 19200, 0},
      {"picture time unknown (start of a play)", NAN, 10.1, 19200, 0},
      {"sound time unknown", 10.0, NAN, 19200, 0},
      {"too far apart to belong together", 30.0, 10.1, 19200, 0},
      {"nothing left of the block", 10.05, 10.1, 0, 0},
  };
  for (const row& r : rows)
    EXPECT_EQ(sound_bytes_before_picture(r.picture, r.block_end, r.block_bytes, 192000, 4, 10.0), r.skipped) << r.name;
}

}  // namespace
}  // namespace zorvi

// The play context: life cycle with its threads, whole plays of generated
// and broken media, the seek guard, the timer step and the small operations.
#include "PlayCore/ffmpeg/core/config.h"
#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/ffmpeg/play/play_threads.h"
#include "PlayCore/ffmpeg/output/video_out.h"
#include "commons/log_manager.h"
#include "tests/PlayCore/ffmpeg/support/media_clips.h"
#include "tests/PlayCore/ffmpeg/support/recording_context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

using namespace zorvi;
using test_media::eventually;
using test_media::recording_context;

namespace {

play_settings quiet() {
  play_settings s;
  s.verbose = 0;
  return s;
}

// Plays `path` to its end; false when the play did not end by itself.
bool play_to_end(recording_context& ctx, const std::string& path) {
  EXPECT_EQ(ctx.open(path, 0), 0);
  EXPECT_EQ(ctx.start(), 0);
  const bool ended = eventually([&] { return ctx.close_requests() > 0; });
  EXPECT_EQ(ctx.stop(), 0);
  return ended;
}

// Where the demux thread starts reading after it (re)opened the location:
// the time of the first sound packet (of a clip without picture, whose key
// frames would move the start).
double first_sound_seconds(recording_context& ctx) {
  ctx.audio_packets.flush();
  for (int pass = 0; pass < 20; ++pass) {
    play_threads::demux_pass(ctx);
    payload_ptr p;
    while (ctx.audio_packets.pop(p, 0) == 1) {
      if (p->kind != kind_data || p->type != type_packet) continue;
      const AVPacket* pkt = static_cast<av_packet*>(p.get())->pkt;
      return pkt->pts * av_q2d(ctx.format_context(slot_demuxer)->streams[pkt->stream_index]->time_base);
    }
  }
  return NAN;
}

}  // namespace

TEST(PlayContext, StopAndStartFollowTheState) {
  recording_context ctx(quiet());
  EXPECT_EQ(ctx.stop(), -1);  // never started
  ASSERT_EQ(ctx.open(test_media::h264_aac_mp4(), 0), 0);
  EXPECT_EQ(ctx.start(), 0);
  EXPECT_EQ(ctx.start(), -1);
  EXPECT_EQ(ctx.stop(), 0);
  EXPECT_EQ(ctx.stop(), -1);
}

// Clips with sound play to their end with or without a display; the clips
// without sound need one to show their pictures (play_context_desktop_test.cpp).
TEST(PlayContext, PlaysGeneratedMediaWithSoundToTheEnd) {
  for (const std::string& clip : {test_media::h264_aac_mp4(), test_media::vp9_opus_mkv(), test_media::mp3_only()}) {
    recording_context ctx(quiet());
    ASSERT_TRUE(play_to_end(ctx, clip)) << clip;
    EXPECT_EQ(ctx.error(), 0) << clip;
    EXPECT_EQ(ctx.texts().size(), 1u) << clip;  // the duration line
    EXPECT_EQ(ctx.demux.demux_state, demux_end_of_input);
    EXPECT_GT(ctx.get_position(), 0.5) << clip;
  }
}

TEST(PlayContext, BadInputEndsWithTheOpenErrorOrPlaysWhatIsThere) {
  const std::string clip = test_media::h264_aac_mp4();
  std::string garbage_header;
  {
    std::ifstream in(clip, std::ios::binary);
    garbage_header.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    for (size_t i = 0; i < 64 && i < garbage_header.size(); ++i) garbage_header[i] = char(0xA5 ^ (i * 7));
  }
  std::string noise(20000, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
  struct row {
    std::string path;
    bool may_play;
  } rows[] = {
      {test_media::write_file("empty.mp4", ""), false},
      {test_media::write_file("noise.mp4", noise), false},
      {test_media::truncated(clip, 10, "cut10.mp4"), true},
      {test_media::truncated(clip, 90, "cut90.mp4"), true},
      {test_media::truncated(test_media::vp9_opus_mkv(), 50, "cut50.mkv"), true},
      {test_media::write_file("garbage_header.mp4", garbage_header), true},
  };
  for (const auto& r : rows) {
    recording_context ctx(quiet());
    ASSERT_TRUE(play_to_end(ctx, r.path)) << r.path;
    const int err = ctx.error();
    EXPECT_TRUE(err == compose_open_error(2902) || (r.may_play && err == 0)) << r.path << " " << err;
  }
}

TEST(PlayContext, SeekIsRefusedBeforePlayAndWithin51Ms) {
  recording_context ctx(quiet());
  EXPECT_EQ(ctx.seek(1.0f, 2), -1);  // nothing played yet
  ctx.audio_render.audio_position = 0.5;
  // No position to seek to: refused, and the guard does not count them.
  for (float bad : {NAN, INFINITY, -INFINITY, 1e30f}) EXPECT_EQ(ctx.seek(bad, 2), -22) << bad;
  EXPECT_EQ(ctx.pending_seek.seek_req, 0);
  EXPECT_EQ(ctx.seek(0.2f, 2), 0);
  EXPECT_EQ(ctx.pending_seek.seek_req, 1);
  EXPECT_EQ(ctx.pending_seek.seek_target, 200000);
  EXPECT_EQ(ctx.pending_seek.seek_absolute, 2);
  EXPECT_EQ(ctx.seek(0.4f, 2), -1);  // too soon
  EXPECT_EQ(ctx.pending_seek.seek_target, 200000);
}

// Seeks while paused: one picture of the new position is shown, then the
// play stays paused.
class PausedSeek : public ::testing::Test {
 protected:
  // Plays `clip` until `played` holds, pauses, and seeks to each target (µs) in turn.
  void pause_and_seek(const std::string& clip, const std::function<bool()>& played,
                      std::initializer_list<int64_t> targets) {
    ASSERT_EQ(ctx.open(clip, 0), 0);
    ASSERT_EQ(ctx.start(), 0);
    ASSERT_TRUE(eventually(played));
    ctx.toggle_pause();
    ASSERT_EQ(ctx.get_paused(), 1);
    serial_before_seeks = ctx.video_packets.serial();
    for (const int64_t target : targets) ASSERT_EQ(ctx.stream_seek(target, 0, 0, 2), 0);
  }

  recording_context ctx{quiet()};
  int serial_before_seeks = 0;
};

TEST_F(PausedSeek, KeepsThePauseStateAndPlaysOnAfterResume) {
  pause_and_seek(test_media::h264_aac_mp4(), [&] { return ctx.get_position() > 0.1; }, {0});
  EXPECT_TRUE(eventually([&] { return ctx.video_packets.serial() > serial_before_seeks; }));
  EXPECT_TRUE(eventually([&] { return ctx.get_paused() == 1; }));
  ctx.toggle_pause();
  EXPECT_TRUE(eventually([&] { return ctx.close_requests() > 0; }));
  EXPECT_EQ(ctx.stop(), 0);
  EXPECT_EQ(ctx.error(), 0);
}

TEST_F(PausedSeek, BeforeTheFirstPictureShowsTheNewPosition) {
  // The pictures begin a second after the sound: the sound plays while the
  // first picture waits for its time, and the pause comes in between.
  const std::string clip = test_media::make(
      "late_video.mp4",
      "-f lavfi -i sine=frequency=440:sample_rate=44100 -itsoffset 1 -f lavfi -i testsrc2=size=160x120:rate=25 "
      "-t 4 -vsync passthrough -c:v libx264 -preset ultrafast -g 25 -c:a aac");
  pause_and_seek(clip, [&] { return ctx.audio_render.audio_position > 0.05; }, {2500000});
  EXPECT_TRUE(eventually([&] { return ctx.video_render.last_shown_pts >= 2.0; })) << "no picture of the new position";
  EXPECT_GE(ctx.get_position(), 2.0);
  EXPECT_TRUE(eventually([&] { return ctx.get_paused() == 1; }));
  EXPECT_EQ(ctx.stop(), 0);
}

// Back, in quick succession: the position is where the last seek went, not
// the later point heard before the pause.
TEST_F(PausedSeek, BackInQuickSuccessionReportsTheNewPosition) {
  const std::string clip = test_media::make(
      "back_paused.mp4",
      "-f lavfi -i sine=frequency=440:sample_rate=44100 -f lavfi -i testsrc2=size=160x120:rate=25 "
      "-t 4 -c:v libx264 -preset ultrafast -g 25 -c:a aac");
  pause_and_seek(clip, [&] { return ctx.get_position() > 2.2; }, {1800000, 1200000});
  EXPECT_TRUE(eventually([&] { return ctx.get_position() < 1.5 && ctx.video_render.last_shown_pts >= 1.0; }))
      << ctx.get_position();
  EXPECT_TRUE(eventually([&] { return ctx.get_paused() == 1; }));
  EXPECT_NEAR(ctx.get_position(), 1.2, 0.05);
  EXPECT_EQ(ctx.stop(), 0);
}

// Without a picture to show, a seek while paused moves the position and the
// play stays silent and paused.
TEST_F(PausedSeek, SoundOnlyStaysPausedAtTheNewPosition) {
  const std::string clip =
      test_media::make("sound_only_4s.m4a", "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 4 -c:a aac");
  pause_and_seek(clip, [&] { return ctx.get_position() > 0.2; }, {2000000});
  EXPECT_TRUE(eventually([&] { return std::abs(ctx.get_position() - 2.0) < 0.05; })) << ctx.get_position();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a play that went on would be 0.3 s further
  EXPECT_EQ(ctx.get_paused(), 1);
  EXPECT_NEAR(ctx.get_position(), 2.0, 0.05);
  EXPECT_EQ(ctx.stop(), 0);
}

// The race behind the first-picture test above, step by step: a picture
// taken before a seek does not end the seek's step.
TEST(PlayContext, AStepEndsOnlyWithAPictureOfTheNewPosition) {
  recording_context ctx(quiet());
  ASSERT_EQ(ctx.video_packets.start(), 0);
  const int before = ctx.video_packets.serial();
  ctx.toggle_pause();
  ASSERT_EQ(ctx.video_packets.flush_with_marker(), 0);  // the seek
  ctx.step_if_paused();
  ctx.end_step(before);
  EXPECT_EQ(ctx.get_paused(), 0);
  EXPECT_EQ(ctx.get_step(), 1);
  ctx.end_step(ctx.video_packets.serial());
  EXPECT_EQ(ctx.get_paused(), 1);
}

// A renderer that found its picture due, or wrote its sound, just before a
// pause must not move the position the pause replied with; after the resume
// the position moves again.
TEST(PlayContext, APauseHoldsThePositionAgainstAPassTakenBeforeIt) {
  recording_context ctx(quiet());
  ASSERT_TRUE(ctx.take_shown_position(1.0, ctx.run_number()));
  ASSERT_TRUE(ctx.take_heard_position(0.9, ctx.audio_render.audio_clock_serial, ctx.run_number()));
  const double held = ctx.get_position();

  const int before_pause = ctx.run_number();
  ctx.toggle_pause();
  EXPECT_FALSE(ctx.take_shown_position(1.04, before_pause));
  EXPECT_FALSE(ctx.take_heard_position(1.2, ctx.audio_render.audio_clock_serial, before_pause));
  EXPECT_DOUBLE_EQ(ctx.get_position(), held);

  const int paused_run = ctx.run_number();
  ctx.toggle_pause();
  EXPECT_FALSE(ctx.take_shown_position(1.04, paused_run));  // a pause and resume came between
  EXPECT_TRUE(ctx.take_shown_position(1.04, ctx.run_number()));
  EXPECT_DOUBLE_EQ(ctx.get_position(), 1.04);
}

// The pictures' timer changes on two threads: the video render thread starts
// and moves it, a resume moves it on by the pause. Each change takes effect
// whole, also when both come at once.
TEST(PlayContext, ThePicturesTimerKeepsEveryChangeOfBothThreads) {
  play_context::frame_timer_value timer;
  timer.move_on(5.0);  // a resume before the first picture: nothing to move
  EXPECT_FALSE(timer.started());
  timer.restart(10.0);
  const struct {
    double delay, now;
    double expected;
  } steps[] = {
      {0.04, 10.01, 10.04},  // on time: by the picture's delay
      {0.04, 10.10, 10.08},  // late within the limit: still by the delay
      {0.04, 10.50, 10.50},  // more than max_late behind: to now
      {0.0, 11.00, 10.50},   // no delay (a step): it stays
  };
  for (const auto& s : steps) {
    timer.advance(s.delay, s.now, 0.1);
    EXPECT_DOUBLE_EQ(timer.get(), s.expected) << s.now;
  }
  timer.move_on(2.0);
  EXPECT_DOUBLE_EQ(timer.get(), 12.5);

  timer.restart(1.0);
  const int changes = 200000;
  std::atomic<bool> go{false};
  std::thread render([&] {
    while (!go) {
    }
    for (int i = 0; i < changes; ++i) timer.advance(0.5, 0.0, 1e9);
  });
  go = true;
  for (int i = 0; i < changes; ++i) timer.move_on(0.25);
  render.join();
  EXPECT_DOUBLE_EQ(timer.get(), 1.0 + changes * 0.75);
}

// The sound's clock is set only when sound is written: across a pause it
// stands at what it read when paused and runs on from there after the resume,
// not the pause's length ahead (the pictures would rush to it).
TEST(PlayContext, TheSoundClockRunsOnAfterAPauseFromWhereItStood) {
  recording_context ctx(quiet());
  ctx.audio_clock_.set(1.0, ctx.audio_packets.serial());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ctx.toggle_pause();
  const double at_pause = ctx.audio_clock_.get();
  EXPECT_GE(at_pause, 1.1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_DOUBLE_EQ(ctx.audio_clock_.get(), at_pause);
  ctx.toggle_pause();
  const double after = ctx.audio_clock_.get();
  EXPECT_GE(after, at_pause);
  EXPECT_LT(after, at_pause + 0.2) << "the clock took the pause's length";
}

TEST(PlayContext, TimerStepHostGoneAndTimeOuts) {
  // A source that is not local and never fills the queues.
  class remote_source : public source {
   public:
    int is_local() override { return 0; }
  };
  recording_context ctx(quiet());
  ctx.use_fake_tick = true;
  ctx.source_factory = [](const std::string&) { return std::shared_ptr<source>(new remote_source); };
  ASSERT_EQ(ctx.open("remote://clip", 0), 0);
  ctx.set_current_source(ctx.current_source());
  std::shared_ptr<source> reader;
  ASSERT_EQ(ctx.get_reader_source(reader), 0);
  ctx.set_current_source(reader);

  EXPECT_EQ(ctx.on_timer(500), 0);  // stopped: nothing happens
  EXPECT_EQ(ctx.timer.buffer_pending, 0);
  ctx.state = play_running;  // as if started, without threads
  ctx.on_timer(500);
  EXPECT_EQ(ctx.timer.buffer_pending, 1);
  EXPECT_EQ(ctx.timer.buffering, 0);
  ctx.on_timer(500);
  EXPECT_EQ(ctx.timer.buffering, 1);
  ctx.fake_tick += 30001;
  ctx.on_timer(500);
  EXPECT_EQ(ctx.timer.buffering, 0);
  EXPECT_EQ(ctx.error(), play_error_timeout);
  EXPECT_EQ(ctx.close_requests(), 1);

  // Once the input was read to its end nothing is left to buffer: no wait,
  // and one that began before the end never times out.
  ctx.on_timer(500);
  ctx.on_timer(500);
  ASSERT_EQ(ctx.timer.buffering, 1);
  ctx.demux.eof = eof_reached;
  ctx.fake_tick += 30001;
  for (int i = 0; i < 4; ++i) ctx.on_timer(500);
  EXPECT_EQ(ctx.timer.buffering, 0);
  EXPECT_EQ(ctx.timer.buffer_pending, 0);
  EXPECT_EQ(ctx.close_requests(), 1);

  ctx.host.host_window = 77;
  ctx.host_alive = false;
  ctx.on_timer(500);
  EXPECT_EQ(ctx.quits, 1);
  EXPECT_EQ(ctx.error(), play_error_timeout);  // the first code stays
  ctx.state = play_stopped;
}

TEST(PlayContext, OpenTimeOutAndLocalFilesNeverBuffer) {
  recording_context ctx(quiet());
  ctx.use_fake_tick = true;
  ASSERT_EQ(ctx.open(test_media::h264_aac_mp4(), 0), 0);
  std::shared_ptr<source> reader;
  ASSERT_EQ(ctx.get_reader_source(reader), 0);
  ctx.set_current_source(reader);
  ctx.state = play_running;
  ctx.demux.open_start = ctx.fake_tick;
  for (int i = 0; i < 4; ++i) ctx.on_timer(500);
  EXPECT_EQ(ctx.timer.buffering, 0);
  EXPECT_EQ(ctx.timer.buffer_pending, 0);
  ctx.fake_tick += 40001;
  ctx.on_timer(500);
  EXPECT_EQ(ctx.demux.open_start, 0u);
  EXPECT_EQ(ctx.error(), play_error_timeout);
  EXPECT_EQ(ctx.close_requests(), 1);
  ctx.state = play_stopped;
}

TEST(PlayContext, SmallOperations) {
  recording_context ctx(quiet());
  // Stream tables: slot 0, slots 1-3, slots 4-5.
  ctx.set_stream_index(2, stream_audio, 4);
  EXPECT_EQ(ctx.get_stream_index(1, stream_audio), 4);
  EXPECT_EQ(ctx.get_stream_index(0, stream_audio), -1);
  ctx.set_stream_index(6, stream_audio, 1);
  EXPECT_EQ(ctx.get_stream_index(6, stream_audio), -1);
  EXPECT_EQ(ctx.get_stream_index(4, 3), -1);

  EXPECT_EQ(ctx.set_segment_context(0, nullptr), -22);
  EXPECT_EQ(ctx.use_segment_context(0), -22);
  EXPECT_EQ(ctx.use_segment_context(3), -34);
  EXPECT_EQ(ctx.set_segment_count(0), -22);
  EXPECT_EQ(ctx.set_segment_count(3), 0);
  EXPECT_EQ(ctx.substitute_av_fmt_ctx(6, 0), -22);
  EXPECT_EQ(play_context::alloc_format_context(nullptr), -22);
  EXPECT_EQ(ctx.switch_resolution("hd2"), -11);

  // Master clock: audio by default, the external clock without audio.
  EXPECT_EQ(ctx.get_master_sync_type(), sync_external_clock);
  ctx.set_stream_index(slot_audio_render, stream_audio, 1);
  EXPECT_EQ(ctx.get_master_sync_type(), sync_audio_master);
  ctx.av_sync_type = sync_video_master;
  EXPECT_EQ(ctx.get_master_sync_type(), sync_audio_master);

  // Pause stops every clock; toggling again lets them run.
  ctx.toggle_pause();
  EXPECT_EQ(ctx.get_paused(), 1);
  EXPECT_TRUE(ctx.audio_clock_.paused());
  ctx.step_to_next_frame();
  EXPECT_EQ(ctx.get_paused(), 0);
  EXPECT_EQ(ctx.get_step(), 1);
  EXPECT_FALSE(ctx.external_clock_.paused());

  // Error codes: the first one set stays.
  EXPECT_EQ(compose_open_error(2002), -63534);
  EXPECT_EQ(compose_open_error(7004), -58532);
  EXPECT_EQ(static_cast<unsigned>(compose_audio_error(-3)), 0xFF034E27u);
  ctx.set_error_code_once(-45534);
  ctx.set_error_code_once(-45533);
  EXPECT_EQ(ctx.error(), -45534);

  std::ostringstream help, state;
  EXPECT_EQ(ctx.dump({}, help), -22);
  EXPECT_EQ(help.str(), "Available commands:\n\tdump source\n\tdump playctx\n\tdump ao\n\tdump vo\n\tdump shm\n");
  EXPECT_EQ(ctx.dump({"playctx"}, state), 0);
  EXPECT_NE(state.str().find("\tmute 0 dp 0\n"), std::string::npos);
  EXPECT_NE(state.str().find("\trfps 0 0 0 0 0 \n"), std::string::npos);
  std::ostringstream none;
  EXPECT_EQ(ctx.dump({"source"}, none), -11);
  EXPECT_EQ(none.str(), "\tsource unassigned");
}

TEST(PlayContext, AudioTargetReplacesAMismatchedLayout) {
  recording_context ctx(quiet());
  audio_params out;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  EXPECT_EQ(ctx.audio_open_pre(&stereo, 2, 44100, nullptr), -22);
  EXPECT_EQ(ctx.audio_open_pre(&stereo, 2, 44100, &out), 1024 * 2 * 2);
  EXPECT_EQ(out.bytes_per_sec, 44100 * 4);
  EXPECT_EQ(av_channel_layout_compare(&out.ch_layout, &stereo), 0);
  // A layout that disagrees with the channel count gives the default one.
  EXPECT_EQ(ctx.audio_open_pre(&stereo, 6, 48000, &out), 1024 * 6 * 2);
  AVChannelLayout six{};
  av_channel_layout_default(&six, 6);
  EXPECT_EQ(av_channel_layout_compare(&out.ch_layout, &six), 0);
  EXPECT_EQ(out.channels, 6);
  EXPECT_EQ(ctx.audio_open_pre(nullptr, 0, 48000, &out), -1);
}

TEST(PlayContext, ExitNotificationWritesTheStatusLines) {
  auto& log = *qel::common::Singleton<qel::common::Log_Manager>::instance();
  const uint32_t targets = log.targets, mask = log.level_mask, prefix = log.prefix_flags;
  log.targets = qel::common::LOG_MEMORY;
  log.level_mask = qel::common::LM_STATUS | qel::common::LM_INFO;
  log.prefix_flags = 0;
  // The log line names the play's code with its meaning.
  struct row {
    int error;
    const char* expected;
  } rows[] = {
      {0, "play_context::notify_exit test (0: done)\nID_IQ: lo 0 hi 0\nID_EXIT=EOF\n"},
      {play_error_timeout,
       "play_context::notify_exit test (-45533: opening or buffering took too long)\nID_IQ: lo 20003 hi -1\n"},
      {compose_audio_error(-3),
       "play_context::notify_exit test (-16560601: the sound output could not be opened (its result -3))\n"
       "ID_IQ: lo 20007 hi -253\n"},
      {AVERROR_INVALIDDATA,
       "play_context::notify_exit test (-1094995529: Invalid data found when processing input)\n"
       "ID_IQ: lo -20041 hi -16709\n"},
  };
  for (const auto& r : rows) {
    recording_context ctx(quiet());
    ctx.set_error_code_once(r.error);
    const std::string before = log.memory_text();
    ctx.notify_exit("test", 0);
    EXPECT_EQ(log.memory_text().substr(before.size()), r.expected);
    EXPECT_EQ(ctx.close_requests(), 1);
  }
  // An advertisement that ends normally leaves its window alone.
  recording_context ad(quiet());
  ad.host.ad_mode = 1;
  ad.notify_exit("ad", 0);
  EXPECT_EQ(ad.close_requests(), 0);
  log.targets = targets;
  log.level_mask = mask;
  log.prefix_flags = prefix;
}

TEST(PlayContext, PictureControlsReachTheOutputOnTheRenderSide) {
  recording_context ctx(quiet());
  auto out = create_video_out("wingdi");
  ASSERT_TRUE(out);
  ctx.apply_picture_controls(*out);
  EXPECT_EQ(out->contrast, 0);
  EXPECT_EQ(ctx.set_contrast(40), 0);
  EXPECT_EQ(ctx.set_brightness(-150), 0);  // clamped
  EXPECT_EQ(ctx.set_saturation(10), 0);
  EXPECT_EQ(ctx.set_aspect(16.0f / 9), 0);
  EXPECT_EQ(ctx.user.window_flags & 1, 1);  // a repaint shows the change
  EXPECT_EQ(out->contrast, 0);         // nothing touched the output yet
  ctx.apply_picture_controls(*out);
  EXPECT_EQ(out->contrast, 40);
  EXPECT_EQ(out->brightness, -100);
  EXPECT_EQ(out->saturation, 10);
  EXPECT_EQ(ctx.user.picture_changes, 0);

  // A new output gets the current values.
  auto fresh = create_video_out("wingdi");
  ctx.apply_picture_controls(*fresh);
  EXPECT_EQ(fresh->contrast, 40);
}

TEST(PlayContext, ResolutionSwitchRestartsTheSourceWhereThePlayIs) {
  auto& cfg = *config::instance();
  const double saved_ss = cfg.ss;
  recording_context ctx(quiet());
  ASSERT_EQ(ctx.open(test_media::h264_aac_mp4(), 0), 0);
  std::shared_ptr<source> reader;
  ASSERT_EQ(ctx.get_reader_source(reader), 0);
  ctx.set_current_source(reader);
  ctx.audio_render.audio_position = 0.75;
  EXPECT_EQ(ctx.switch_resolution(""), 0);  // the same type: nothing happens
  EXPECT_EQ(ctx.user.source_interrupted, 0);
  EXPECT_EQ(ctx.switch_resolution("hd2"), 0);
  EXPECT_EQ(ctx.user.source_interrupted, 1);
  EXPECT_EQ(reader->requested_stream_type(), "hd2");
  EXPECT_DOUBLE_EQ(ctx.user.start_position, 0.75);
  EXPECT_DOUBLE_EQ(cfg.ss, saved_ss);  // this play's position, no later play's
}

// "loadfile" after a play that started at the command line's -ss, or at its
// location's own "ss": the new location starts at -ss again (the start when
// there is none), whatever the one before it did.
TEST(PlayContext, ALoadedLocationStartsWhereTheCommandLineSays) {
  const std::string clip = test_media::audio_51();  // 1 s of sound
  const struct {
    const char* name;
    double command_line_ss;  // -1: none
    double locations_own;    // what the first location's "ss" made its start; -1: none
    double first_starts, loaded_starts;
  } rows[] = {
      {"-ss", 0.5, -1, 0.5, 0.5},
      {"no -ss", -1, -1, 0, 0},
      {"-ss, and the first location's own", 0.5, 0.25, 0.25, 0.5},
      {"the first location's own only", -1, 0.25, 0.25, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    play_settings settings = quiet();
    settings.ss = r.command_line_ss;
    recording_context ctx(settings);
    ASSERT_EQ(ctx.open(clip, 0), 0);
    if (r.locations_own >= 0) ctx.start_at(r.locations_own);  // what its source does as it opens
    EXPECT_NEAR(first_sound_seconds(ctx), r.first_starts, 0.03);

    ASSERT_EQ(ctx.open(clip, 0), 0);  // "loadfile <clip> 0"
    EXPECT_DOUBLE_EQ(ctx.user.start_position, r.command_line_ss);
    EXPECT_NEAR(first_sound_seconds(ctx), r.loaded_starts, 0.03);
  }
}

TEST(PlayContext, DemuxPassOpensSeeksAndFlushesTheQueues) {
  recording_context ctx(quiet());
  ASSERT_EQ(ctx.open(test_media::h264_aac_mp4(), 0), 0);
  play_threads::demux_pass(ctx);  // opens
  ASSERT_EQ(ctx.demux.demux_state, demux_opened);
  ASSERT_TRUE(ctx.format_context(slot_demuxer));
  while (play_threads::demux_pass(ctx) == play_threads::demux_step::read) {
  }  // reads until the queues are satisfied
  EXPECT_GT(ctx.video_packets.size(), 5);

  struct row {
    double position;
    int64_t value;
    int absolute;
    int64_t target;
  } rows[] = {{5.0, -10000000, 0, 0}, {0.2, 300000, 0, 500000}, {0.9, 400000, 2, 400000}};
  for (const auto& r : rows) {
    ctx.audio_render.audio_position = r.position;
    const int serial = ctx.video_packets.serial();
    ASSERT_EQ(ctx.stream_seek(r.value, 0, 0, r.absolute), 0);
    play_threads::demux_pass(ctx);
    EXPECT_EQ(ctx.demux.last_seek_pos, r.target) << r.position;
    EXPECT_EQ(ctx.video_packets.serial(), serial + 1);
    EXPECT_EQ(ctx.pending_seek.seek_req, 0);
  }
  // After the end of the input: one end marker per selected stream.
  while (ctx.demux.eof != eof_markers_sent) {
    payload_ptr drop;
    while (ctx.video_packets.pop(drop, 0) == 1) {
    }
    while (ctx.audio_packets.pop(drop, 0) == 1) {
    }
    play_threads::demux_pass(ctx);
  }
  payload_ptr end;
  ASSERT_EQ(ctx.video_packets.pop(end, 0), 1);
  EXPECT_EQ(static_cast<av_packet*>(end.get())->pkt->size, 0);
  EXPECT_EQ(ctx.video_packets.pop(end, 0), 0);
}

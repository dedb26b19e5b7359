// The play-core bridge on a real display: a play thread per request, the
// end-of-play message with its serial, stops at any moment, and the failure
// of the video window.
#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/play_core_model.h"
#include "PlayCore/ffmpeg/zorvi_gctx.h"
#include "commons/module.h"
#include "commons/module_manager.h"
#include "support/zorvi_runner.h"
#include "tests/platform/support/monitor_recorder.h"
#include "tests/platform/support/private_sound_server.h"
#include "tests/platform/support/wav_analysis.h"
#include "tests/support/descriptors_taken.h"
#include "tests/support/eventually.h"
#include "tests/support/stuck_open.h"
#include "tests/support/temp_folder.h"

#include "platform/window/message_sink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <sstream>

using namespace std::chrono_literals;

namespace {

// A main window of the test's own: records what the engine and the bridge post.
class main_window_sink {
 public:
  main_window_sink() {
    id_ = (platform::window_id{0x5B} << 48) | ++next_;
    platform::register_message_sink(id_, [this](const platform::message& m) {
      std::lock_guard<std::mutex> guard(mutex_);
      if (m.id == zorvi::WM_PLAY_MEDIA_INFO) {
        std::free(reinterpret_cast<void*>(m.wparam));
        ++texts_;
      } else if (m.id == WM_PLAY_FINISHED) {
        finished_.push_back({static_cast<int>(static_cast<uint32_t>(m.wparam)), static_cast<uint32_t>(m.lparam)});
      }
      cond_.notify_all();
    });
  }
  ~main_window_sink() { platform::unregister_message_sink(id_); }
  platform::window_id id() const { return id_; }

  struct finished {
    int code;
    uint32_t serial;
  };
  bool wait_finished(size_t n, std::chrono::seconds deadline = 60s) {
    std::unique_lock<std::mutex> guard(mutex_);
    return cond_.wait_for(guard, deadline, [&] { return finished_.size() >= n; });
  }
  std::vector<finished> all_finished() {
    std::lock_guard<std::mutex> guard(mutex_);
    return {finished_.begin(), finished_.end()};
  }
  int texts() {
    std::lock_guard<std::mutex> guard(mutex_);
    return texts_;
  }

 private:
  static inline uint32_t next_ = 0;
  platform::window_id id_;
  std::mutex mutex_;
  std::condition_variable cond_;
  std::deque<finished> finished_;
  int texts_ = 0;
};

class PlayCoreModel : public ::testing::Test {
 protected:
  void SetUp() override { setenv("VELOR_AUDIO_SINK", "null", 1); }
  // The engine's log and crash files go to the test's folder.
  velor_test::Temp_Folder dir_;
  velor_test::Scoped_Env data_{"XDG_DATA_HOME", dir_.path()};
  velor_test::Scoped_Env config_{"XDG_CONFIG_HOME", dir_.path()};
  std::wstring clip(const std::string& name, int seconds) {
    const std::string path = dir_ / name;
    EXPECT_TRUE(zorvi_test::make_clip(path, "-f lavfi -i testsrc2=size=160x120:rate=25 -f lavfi -i "
                                            "sine=frequency=1000:sample_rate=48000 -t " +
                                                std::to_string(seconds) + " -c:v libx264 -pix_fmt yuv420p -c:a aac"));
    return std::wstring(path.begin(), path.end());
  }
};

// Runs after every static destructor of a process that registered it first:
// names the engine's modules that were destroyed by then.
void report_engine_modules_at_exit() {
  std::ostringstream table;
  if (qel::common::Module_Manager* manager = qel::common::Module::manager()) manager->dump(table, nullptr, 0);
  const std::string text = table.str();
  const size_t gone_from = text.find("status of unregister modules");
  std::string gone;
  for (const char* name : {"config", "log_manager", "zorvi_gctx"})
    if (gone_from != std::string::npos && text.find(std::string("\t") + name + "\t", gone_from) != std::string::npos)
      gone += std::string(" ") + name;
  std::fprintf(stderr, "engine modules gone at exit:%s\n", gone.empty() ? " none" : gone.c_str());
}

// The process's own bridge, ended by exit() in the middle of a play without
// RequestStop (a test, any exit path that skips the menu's exit). The bridge
// is made before the engine, as in the player, so the engine's statics die
// first unless they outlive static destruction: the bridge's destructor still
// stops the engine then. A fresh process, so that the order is the player's.
using PlayCoreModelDeathTest = PlayCoreModel;

// Plays on a PulseAudio server of the test's own, whose monitor is recorded.
class PlayCoreModelOnASoundServer : public PlayCoreModel {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.running());
    setenv("VELOR_AUDIO_SINK", "pulse", 1);
  }
  std::wstring tone(const std::string& name, const std::string& expression, double seconds, int rate = 48000) {
    const std::string path = dir_ / name;
    EXPECT_TRUE(zorvi_test::make_clip(path, "-f lavfi -i 'aevalsrc=" + expression + ":s=" + std::to_string(rate) +
                                                ":c=mono' -t " + std::to_string(seconds) + " -c:a pcm_s16le"));
    return std::wstring(path.begin(), path.end());
  }
  // Plays `first` to its end, then `second` as the player would, and checks
  // how the second's sound follows the first's.
  void check_follows(const std::wstring& first, const std::wstring& second);
  wav_test::private_sound_server server_;
  velor_test::Scoped_Env address_{"PULSE_SERVER", server_.address()};
};

TEST_F(PlayCoreModelDeathTest, TheProcessCanEndInTheMiddleOfAPlay) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atexit(report_engine_modules_at_exit);
        CVLPlayCoreModel& model = CVLPlayCoreModel::instance();
        main_window_sink main;
        model.SetHostWindows(main.id(), 0);
        model.Play(clip("exit.mp4", 20), 50, false);
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (main.texts() == 0) {  // the duration line: the engine plays
          if (std::chrono::steady_clock::now() > deadline) std::exit(3);
          std::this_thread::sleep_for(5ms);
        }
        std::filesystem::remove_all(dir_.path());  // this process's own copy of the folder
        std::exit(0);
      },
      testing::ExitedWithCode(0), "engine modules gone at exit: none");
}

// The first play of a process that is out of descriptors: the engine cannot
// be set up, the play ends with 20004 and the process lives on; with the
// descriptors free again the next play sets the engine up and plays.
TEST_F(PlayCoreModelDeathTest, APlayOutOfDescriptorsEndsWith20004AndTheNextPlays) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::wstring path = clip("fds.mp4", 1);
  EXPECT_EXIT(
      {
        main_window_sink main;
        {
          CVLPlayCoreModel model;
          model.SetHostWindows(main.id(), 0);
          {
            velor_test::Descriptors_Taken taken;
            if (!model.Play(path, 50, false) || !main.wait_finished(1)) std::exit(3);
          }
          if (!model.Play(path, 50, false) || !main.wait_finished(2)) std::exit(4);
          model.Stop();
        }
        const auto f = main.all_finished();
        std::fprintf(stderr, "codes %d %d\n", f[0].code, f[1].code);
        std::exit(f[0].serial == 1 && f[1].serial == 2 ? 0 : 5);
      },
      testing::ExitedWithCode(0), "codes 20004 0\n");
}

TEST_F(PlayCoreModel, ControlsWithNothingPlayingDoNothing) {
  CVLPlayCoreModel model;
  EXPECT_EQ(model.GetPlayState(), 0);
  EXPECT_EQ(model.Seek(3.0f, 2), 0);
  EXPECT_EQ(model.SetVolume(20, 1), 0);
  EXPECT_EQ(model.SetMute(1), 0);
  EXPECT_EQ(model.TogglePause(), 1);
  EXPECT_EQ(model.Stop(), 1);
}

TEST_F(PlayCoreModel, PlaysToTheEndAndPostsFinishedWithItsSerial) {
  main_window_sink main;
  CVLPlayCoreModel model;
  model.SetHostWindows(main.id(), 0);
  ASSERT_TRUE(model.Play(clip("a.mp4", 1), 50, false));
  EXPECT_NE(model.GetPlayState(), 0);
  ASSERT_TRUE(main.wait_finished(1));
  const auto f = main.all_finished();
  EXPECT_EQ(f[0].code, 0);
  EXPECT_EQ(f[0].serial, model.PlaySerial());
  EXPECT_GE(main.texts(), 2);  // the duration line and statistics
  // A second play of the process: the engine is only started again.
  ASSERT_TRUE(model.Play(clip("b.mp4", 1), 50, true));
  ASSERT_TRUE(main.wait_finished(2));
  EXPECT_EQ(main.all_finished()[1].code, 0);
  EXPECT_EQ(main.all_finished()[1].serial, model.PlaySerial());
  model.Stop();
}

TEST_F(PlayCoreModel, StopsAtAnyMomentEndThePlayWithoutFinished) {
  main_window_sink main;
  CVLPlayCoreModel model;
  model.SetHostWindows(main.id(), 0);
  const std::wstring path = clip("long.mp4", 20);
  // At once (before the engine window exists), and once it plays.
  for (bool once_playing : {false, true}) {
    const int texts = main.texts();
    ASSERT_TRUE(model.Play(path, 50, false));
    if (once_playing) {
      const auto deadline = std::chrono::steady_clock::now() + 30s;
      while (main.texts() == texts && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
      ASSERT_GT(main.texts(), texts) << "the play did not start";
    }
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(model.Stop(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 3500ms);
    EXPECT_EQ(model.GetPlayState(), 0);
  }
  // Once the stopped threads have ended, whatever they posted is here.
  model.WaitForStoppedPlays();
  EXPECT_TRUE(main.all_finished().empty());
  // Playing while something plays stops the old play: only the new one ends with a message.
  ASSERT_TRUE(model.Play(path, 50, false));
  ASSERT_TRUE(model.Play(clip("short.mp4", 1), 50, false));
  ASSERT_TRUE(main.wait_finished(1));
  const auto f = main.all_finished();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].serial, model.PlaySerial());
  EXPECT_EQ(f[0].code, 0);
  model.Stop();
}

// A FIFO that nobody writes to holds the play's demux thread in open() for
// ever: the stop does not wait for that play, the next play starts and plays
// to its end, and the stuck play, freed at last, ends without a word.
TEST_F(PlayCoreModel, AStuckPlayIsLeftBehindWithoutWaitingAndTheNextPlays) {
  main_window_sink main;
  CVLPlayCoreModel model;
  model.SetHostWindows(main.id(), 0);
  const std::wstring next = clip("next.mp4", 1);
  {
    velor_test::writerless_fifo fifo(dir_ / "stuck.mp4");
    ASSERT_TRUE(model.Play(std::wstring(fifo.path().begin(), fifo.path().end()), 50, false));
    ASSERT_TRUE(velor_test::eventually([] { return velor_test::thread_waits_in_open(getpid(), "demuxer"); }))
        << "the play never opened its file";
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(model.Play(next, 50, false));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1000ms) << "the stop waited for the stuck play";
    ASSERT_TRUE(main.wait_finished(1));
    EXPECT_TRUE(velor_test::thread_waits_in_open(getpid(), "demuxer")) << "not the stuck play that was left";
  }  // the FIFO's end frees the stuck play
  model.Stop();
  model.WaitForStoppedPlays();
  const auto f = main.all_finished();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].serial, model.PlaySerial());
  EXPECT_EQ(f[0].code, 0);
}

TEST_F(PlayCoreModel, AVideoWindowThatCannotBeMadeEndsWith20004) {
  main_window_sink main;
  CVLPlayCoreModel model;
  model.SetHostWindows(main.id(), 0x3FFFFFF);  // no such host window
  ASSERT_TRUE(model.Play(clip("c.mp4", 1), 50, false));
  ASSERT_TRUE(main.wait_finished(1));
  EXPECT_EQ(main.all_finished()[0].code, play_error_video_window);
  model.Stop();
}

TEST_F(PlayCoreModel, TheMuteOfThePlayRequestSilencesTheSound) {
  main_window_sink main;
  CVLPlayCoreModel model;
  model.SetHostWindows(main.id(), 0);
  const std::wstring path = clip("tone.mp4", 1);
  struct row {
    bool mute;
    bool sound;
  } rows[] = {{true, false}, {false, true}};
  size_t n = 0;
  for (const row& r : rows) {
    const std::string wav_path = dir_ / ("out" + std::to_string(n) + ".wav");
    setenv("VELOR_AUDIO_SINK", ("wav:" + wav_path).c_str(), 1);
    ASSERT_TRUE(model.Play(path, 50, r.mute));
    ASSERT_TRUE(main.wait_finished(++n));
    model.Stop();
    // The end is posted once all the sound is written: the file is whole
    // when the play's thread has ended.
    model.WaitForStoppedPlays();
    wav_test::wav_data wav;
    ASSERT_TRUE(wav_test::read_wav(wav_path, wav)) << wav_path;
    const wav_test::tone_report tone = wav_test::analyse_tone(wav, 0, 0.01);
    EXPECT_EQ(tone.found, r.sound) << "mute " << r.mute;
    if (r.sound) {
      EXPECT_NEAR(tone.frequency, 1000.0, 10.0);
    }
  }
}

// A list played as the player plays it: the next play is asked for when the
// last one posts its end. The end comes once all the sound is written, so the
// next play sets up while the rest is heard; its first sound follows that
// tail, in the same output when it has the same format, else once the tail
// was heard: the last play's tail heard whole, no overlap, and no pause
// between them.
TEST_F(PlayCoreModelOnASoundServer, TheNextPlaysSoundFollowsTheLastOnesTailWithoutOverlapOrPause) {
  const std::wstring first =
      tone("first.wav", "(0.25+0.25*between(t\\,0.1\\,0.6))*sin(1000*2*PI*t)", 0.7);
  for (const int rate : {48000, 44100}) {
    SCOPED_TRACE("the second play at " + std::to_string(rate) + " Hz");
    check_follows(first, tone("second" + std::to_string(rate) + ".wav", "0.5*sin(400*2*PI*t)", 0.5, rate));
  }
}

void PlayCoreModelOnASoundServer::check_follows(const std::wstring& first, const std::wstring& second) {
  main_window_sink main;
  CVLPlayCoreModel model;
  model.SetHostWindows(main.id(), 0);
  wav_test::monitor_recorder recorder(dir_ / "rec.wav");
  ASSERT_TRUE(recorder.start());
  ASSERT_TRUE(model.Play(first, 100, false));
  ASSERT_TRUE(main.wait_finished(1));
  ASSERT_TRUE(model.Play(second, 100, false));
  ASSERT_TRUE(main.wait_finished(2));
  model.Stop();
  model.WaitForStoppedPlays();
  recorder.stop();
  for (const auto& f : main.all_finished()) EXPECT_EQ(f.code, 0);

  wav_test::wav_data wav;
  ASSERT_TRUE(wav_test::read_wav(dir_ / "rec.wav", wav));
  const wav_test::tone_report all = wav_test::analyse_tone(wav, 0, 0.02);
  ASSERT_TRUE(all.found);
  const auto at = [&](size_t i) { return std::fabs(wav.sample(i, 0)); };
  // The first play's loud part (peaks of 0.5), then its quiet tail (0.25).
  size_t loud_start = all.first;
  while (loud_start <= all.last && at(loud_start) < 0.375) ++loud_start;
  size_t loud_end = loud_start;
  while (loud_end + wav.rate / 500 <= all.last) {
    size_t next = loud_end + 1;
    while (next < loud_end + wav.rate / 500 && at(next) < 0.375) ++next;  // within two of its periods
    if (at(next) < 0.375) break;
    loud_end = next;
  }
  // The second play's first loud sample; the tail ends where the silence
  // between the plays begins (a quiet run of a millisecond), or at the
  // second play's sound when they follow each other without one.
  size_t second_loud = loud_end + wav.rate / 20;
  while (second_loud <= all.last && at(second_loud) < 0.375) ++second_loud;
  ASSERT_LE(second_loud, all.last) << "the second play was not heard";
  const size_t quiet_run = wav.rate / 1000;
  size_t tail_end = loud_end, quiet = 0;
  while (tail_end + quiet + 1 < second_loud && quiet < quiet_run) {
    if (at(tail_end + quiet + 1) < 0.02) {
      ++quiet;
    } else {
      tail_end += quiet + 1;
      quiet = 0;
    }
  }
  size_t second_start = tail_end + 1;
  while (second_start < second_loud && at(second_start) < 0.02) ++second_start;
  // (The head is not measured: the monitor loses the first milliseconds of a
  // stream that starts on a running sink, which the server rewinds for it.)
  EXPECT_NEAR(static_cast<double>(tail_end - loud_end) / wav.rate, 0.1, 0.001) << "the tail is not whole";
  // Both at once would reach over either one's level.
  double peak = 0;
  for (size_t i = all.first; i <= all.last; ++i) peak = std::max(peak, at(i));
  EXPECT_LT(peak, 0.55) << "the two plays were heard at once";
  EXPECT_LT(static_cast<double>(second_start - tail_end) / wav.rate, 0.25) << "a pause between the plays";
}

}  // namespace

#pragma once
// The one link between a user interface and the playback engine: runs one
// play thread per play request, which brings up the engine, creates and runs
// a play context with its video window, and posts WM_PLAY_FINISHED to the
// main window when the play has ended. Pause, seek, volume and mute go
// straight to the engine's current play context. All operations run on the
// user-interface thread.
#include "PlayCore/ffmpeg/core/host_messages.h"
#include "PlayCore/play_codes.h"
#include "platform/window/message.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zorvi {
class play_context;
}

// Messages a play posts to the main window. From the engine: a status text
// (wparam: a heap copy that the receiver frees) and the text command "pause".
using zorvi::WM_PLAY_MEDIA_INFO;
using zorvi::WM_PLAY_PAUSED;

// Posted to the main window when a play ends: wparam = the play's end code
// (play_codes.h), lparam = the play serial of that play (a handler drops an
// end-of-play message whose serial is not the current one). A play that
// reached its end posts it once all its sound is written: the rest is heard
// while the next play sets up, and that play's first sound follows it.
constexpr uint32_t WM_PLAY_FINISHED = 1030;

struct play_job;

class CVLPlayCoreModel {
 public:
  static CVLPlayCoreModel& instance();

  CVLPlayCoreModel();
  virtual ~CVLPlayCoreModel();
  CVLPlayCoreModel(const CVLPlayCoreModel&) = delete;
  CVLPlayCoreModel& operator=(const CVLPlayCoreModel&) = delete;

  // Set once before the first play. Returns 1.
  int SetHostWindows(platform::window_id main_window, platform::window_id video_host);

  // Stops a running play, then starts a play thread for the location. The
  // new thread sets its play up once the stopped ones have left the engine,
  // waiting at most 3000 ms from each one's stop.
  bool Play(const std::wstring& location, int volume, bool mute);
  // Ends the play without WM_PLAY_FINISHED, without waiting: the play
  // thread closes its window and ends by itself, however long a stuck read
  // holds it. Returns 1.
  int Stop();
  // Waits for the play threads that were asked to end, each at most until
  // 3000 ms after its stop: before the host windows go, and at exit.
  void WaitForStoppedPlays();
  // Stopped when nothing plays, paused, else playing.
  PlayState GetPlayState();
  int TogglePause();
  // type: a SeekKind.
  int Seek(float seconds, int type);
  int SetVolume(int value, int absolute);
  int SetMute(int value);
  // At program exit: stops the engine for good.
  void RequestStop();
  // Fits the engine's video window to the host's client area.
  void ResizeVideoWindow();

  // The serial the current (or last) play posts in WM_PLAY_FINISHED.
  uint32_t PlaySerial() const;

 private:
  static void PlayThreadProc(std::shared_ptr<play_job> job);
  static void PlayVideoInThread(play_job& job);
  // Options, engine start-up and the new play context; false when the play ends here.
  static bool SetUpPlay(play_job& job, std::shared_ptr<zorvi::play_context>& ctx,
                        std::vector<std::string>& locations);
  std::shared_ptr<zorvi::play_context> current_context() const;

  std::shared_ptr<play_job> job_;
  // Plays asked to end whose threads may still run.
  std::vector<std::shared_ptr<play_job>> stopped_;
  platform::window_id main_window_ = 0;
  platform::window_id video_host_ = 0;
  std::wstring location_;
  int volume_ = 50;
  bool mute_ = false;
  uint32_t serial_ = 0;
  bool engine_used_ = false;
  bool engine_finished_ = false;
};

#pragma once
// The statistics line ("ID_ST ...") a play posts to the main window, which
// shows the play's position from it: at most every 30 ms and only when its
// text changed. The video render thread posts it; in a play without pictures
// the audio render thread does.
#include "PlayCore/ffmpeg/play/av_sync_policy.h"

namespace zorvi {

class play_context;

class stats_line {
 public:
  explicit stats_line(play_context& ctx) : ctx_(ctx) {}
  // `at_once`: without waiting for the 30 ms to pass (the last line of a
  // play).
  void post(bool at_once = false);

 private:
  play_context& ctx_;
  stats_gate gate_;
  bool first_time_reported_ = false;
};

// Whether the play has no pictures to show: the demuxer chose no video
// stream (or its decoder failed), and the video render side has none.
bool play_without_pictures(const play_context& ctx);

}  // namespace zorvi

#pragma once
// The user interface's record of the media item being played: its path, its
// duration and position in seconds, and its play state. Used on the
// user-interface thread only; holds no engine object (the engine's own state
// is asked of the play-core bridge).
#include "PlayCore/play_codes.h"

#include <QString>

class CMediaInfoData {
 public:
  static constexpr PlayState kStopped = kPlayStateStopped;
  static constexpr PlayState kPlaying = kPlayStatePlaying;
  static constexpr PlayState kPaused = kPlayStatePaused;

  static CMediaInfoData& instance();
  virtual ~CMediaInfoData();

  // Stores the state; false (and nothing changes) when it is the stored one.
  bool SetState(int new_state);
  // Duration, position and state back to 0. The path stays: a stopped item
  // can be played again, and reports after a stop still name it.
  void Reset();

  int position = 0;       // whole seconds, as the engine last reported
  double duration = 0.0;  // seconds, from the engine's duration line
  int state = kStopped;  // a PlayState
  QString path;           // the current (or last requested) media file
};

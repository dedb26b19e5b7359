#pragma once
// The numbers the player and the play-core bridge exchange: the player's
// play state, the kinds of a seek, and the codes a play ends with (the
// wparam of WM_PLAY_FINISHED). They are the engine's and the messages' own
// numbers; a code keeps its value wherever it is named.
#include <cstdint>

// The player's play state: what CVLPlayCoreModel::GetPlayState answers, and
// what the main window hands the control bar, the list's rows and the media
// record.
enum PlayState : int { kPlayStateStopped = 0, kPlayStatePlaying = 1, kPlayStatePaused = 2 };

// How the value of CVLPlayCoreModel::Seek counts: seconds from the current
// position, a percentage of the media (taken as a position by the engine),
// or a position in seconds.
enum SeekKind : int { kSeekRelative = 0, kSeekToPercent = 1, kSeekToPosition = 2 };

// The codes a play ends with; play_end_code_of gives each one's meaning.
constexpr int play_ended = 0;
// The video window, the engine or the play context could not be set up.
constexpr int play_error_video_window = 20004;
// The engine's codes of a play whose window went under it.
constexpr int play_error_window_destroyed = -45535;
constexpr int play_error_host_gone = -45534;
// A play request without a location to play.
constexpr int play_error_bad_location = -22;
// The file is missing: the player's own code, posted without a play.
constexpr int play_error_file_missing = -62635;

struct play_end_code {
  int code;          // a family's first code for a family (see below)
  bool host_failed;  // the window failed, not the media: the play list keeps the row good and stops
  const char* meaning;
};

// The row of a play's end code: its own, or its family's (sound-output
// failures differ in their second byte, online services' words in their
// two low bytes); null for a code no play ends with.
const play_end_code* play_end_code_of(int code);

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
// The engine's other codes (the bridge checks them against the engine's own).
constexpr int play_error_no_thread = -12;
constexpr int play_error_timeout = -45533;
constexpr int play_error_nothing_played = -45532;
// Open failures: 0xFFFF0000 with the cause 2002, 7004 or 2902.
constexpr int play_error_cannot_open = static_cast<int>(0xFFFF07D2u);
constexpr int play_error_source_failed = static_cast<int>(0xFFFF1B5Cu);
constexpr int play_error_not_media = static_cast<int>(0xFFFF0B56u);
// A sound output's failure: this with its negated result's low byte in the
// second byte.
constexpr int play_error_sound_output = static_cast<int>(0xFF004E27u);

struct play_end_code {
  int code;          // a family's first code for a family (see below)
  bool host_failed;  // the window failed, not the media: the play list keeps the row good and stops
  const char* meaning;
};

// The row of a play's end code: its own, or its family's (sound-output
// failures differ in their second byte, online services' words in their
// two low bytes); null for a code no play ends with.
const play_end_code* play_end_code_of(int code);

#pragma once
// How engine operations report: 0 (or a count) on success, a negative code on
// failure. The codes below are FFmpeg's values where one applies (so an
// FFmpeg result passes through unchanged); a play ends with its own codes
// (play_error_* below), and the network layer with the "zorvi error"
// category. engine_error_text says what each code means.
#include <string>

namespace zorvi {

// A failed attempt and a refusal share -1: every caller, reply and log line
// that reports either one reports -1, so the number cannot tell them apart
// and the two names keep the reason readable at the place that returns it.
constexpr int err_failed = -1;         // an attempt failed (a system or library call, the media), no more said
constexpr int err_refused = -1;        // the wrong state, bad or missing input, nothing found, nothing to do
constexpr int err_no_file = -2;        // the file is gone (AVERROR(ENOENT))
constexpr int err_not_open = -11;      // no source or output yet (AVERROR(EAGAIN))
constexpr int err_no_memory = -12;     // AVERROR(ENOMEM)
constexpr int err_bad_argument = -22;  // AVERROR(EINVAL)
constexpr int err_out_of_range = -34;  // AVERROR(ERANGE)
constexpr int err_no_audio_out = -100; // no audio output of the name asked for

// Error codes a play ends with.
constexpr int play_error_window_destroyed = -45535;
constexpr int play_error_host_gone = -45534;
constexpr int play_error_timeout = -45533;
// The media ended (or has nothing to play) and nothing was shown or heard:
// no video or audio stream, every decoder failed, or no frame decoded.
constexpr int play_error_nothing_played = -45532;
// Open failures: 0xFFFF0000 with the 16-bit cause.
constexpr int compose_open_error(int code) { return static_cast<int>(0xFFFF0000u | (code & 0xFFFF)); }
// Audio-output failures: 0xFF004E27 with the low byte of the negated result in the third byte.
constexpr int compose_audio_error(int result) {
  return static_cast<int>(0xFF004E27u | ((static_cast<unsigned>(-result) & 0xFFu) << 16));
}

// What an engine code means, for the log lines that report one: the codes
// above (a family by its cause or result), else FFmpeg's text for the number.
std::string engine_error_text(int code);

}  // namespace zorvi

#pragma once
// How engine operations report: 0 (or a count) on success, a negative code on
// failure. The codes below are FFmpeg's values where one applies (so an
// FFmpeg result passes through unchanged); a play ends with its own codes
// (play_error_* in play/play_context.h), and the network layer with the
// "zorvi error" category.
namespace zorvi {

constexpr int err_failed = -1;         // an attempt failed (a system or library call, the media), no more said
constexpr int err_refused = -1;        // the wrong state, bad or missing input, nothing found, nothing to do
constexpr int err_no_file = -2;        // the file is gone (AVERROR(ENOENT))
constexpr int err_not_open = -11;      // no source or output yet (AVERROR(EAGAIN))
constexpr int err_no_memory = -12;     // AVERROR(ENOMEM)
constexpr int err_bad_argument = -22;  // AVERROR(EINVAL)
constexpr int err_out_of_range = -34;  // AVERROR(ERANGE)
constexpr int err_no_audio_out = -100; // no audio output of the name asked for

}  // namespace zorvi

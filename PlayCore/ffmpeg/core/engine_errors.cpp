/*
 * Translates an engine result into text in four steps: an exact match in the table, the family of
 * audio output failures, any other positive count, and last FFmpeg's own text.
 */
#include "PlayCore/ffmpeg/core/engine_errors.h"

#include <cstdint>

extern "C" {
#include <libavutil/error.h>
}

namespace zorvi {

namespace {

// The first matching row wins; err_refused needs no row, as it equals err_failed, whose text
// covers both.
const struct {
  int code;
  const char* meaning;
} meanings[] = {
    {0, "done"},
    {err_failed, "failed, or refused (the wrong state, bad or missing input, nothing to do)"},
    {err_no_file, "the file is gone"},
    {err_not_open, "no source or output yet"},
    {err_no_memory, "out of memory, or no thread to be had"},
    {err_bad_argument, "a bad argument"},
    {err_out_of_range, "out of range"},
    {err_no_audio_out, "no audio output of the name asked for"},
    {play_error_window_destroyed, "the video window was destroyed without being asked to close"},
    {play_error_host_gone, "the host window is gone"},
    {play_error_timeout, "opening or buffering took too long"},
    {play_error_nothing_played, "nothing was shown or heard: no audio or video stream, no decoder, no frame"},
    {compose_open_error(2002), "the source cannot be opened"},
    {compose_open_error(7004), "the source failed while it opened"},
    {compose_open_error(2902), "the local file did not open as media"},
};

// An audio output's failure differs from the family's first code in its third byte.
constexpr uint32_t audio_family_mask = 0xFF00FFFFu;

}  // namespace

std::string engine_error_text(int code) {
  for (const auto& row : meanings)
    if (row.code == code) return row.meaning;
  // compose_audio_error(-5) is 0xFF054E27; with the third byte masked out it equals the family's
  // 0xFF004E27, and the shift brings back 5, printed as -5.
  if ((static_cast<uint32_t>(code) & audio_family_mask) == static_cast<uint32_t>(compose_audio_error(0)))
    return "the sound output could not be opened (its result -" +
           std::to_string((static_cast<uint32_t>(code) >> 16) & 0xFFu) + ")";
  if (code > 0) return "done";
  // av_strerror writes a generic text even for a number it does not know, so its result is not
  // needed.
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace zorvi

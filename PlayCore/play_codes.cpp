#include "PlayCore/play_codes.h"

#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/play/play_context.h"

#include <iterator>

static_assert(play_error_window_destroyed == zorvi::play_error_window_destroyed &&
                  play_error_host_gone == zorvi::play_error_host_gone,
              "the bridge's window codes are the engine's");
static_assert(kSeekRelative == zorvi::seek_relative && kSeekToPercent == zorvi::seek_to_percent &&
                  kSeekToPosition == zorvi::seek_to_position,
              "the bridge hands the seek kind to the engine as it is");

namespace {

// A sound output's failure: its negated result's low byte in the second byte.
constexpr uint32_t sound_family_mask = 0xFF00FFFFu;
const int sound_output_failed = zorvi::compose_audio_error(0);

// Every code that reaches the player at the end of a play. Online sources end
// plays with their services' words (online/vl_service_errors.h), but the
// source factory of this build makes none.
const play_end_code end_codes[] = {
    {play_ended, false, "the media played to its end, or the play was stopped"},
    {play_error_video_window, true,
     "the video window, the engine or the play context could not be set up (out of descriptors, threads or "
     "memory)"},
    {play_error_window_destroyed, true, "the video window was destroyed without being asked to close"},
    {play_error_host_gone, true, "the host window is gone"},
    {play_error_bad_location, false, "no location to play: an empty name, or a name that is not text"},
    {play_error_file_missing, false, "the file is missing (the player's own code: no play was started)"},
    {zorvi::err_no_memory, false, "a thread of the play could not be made"},
    {zorvi::play_error_timeout, false, "opening or buffering took too long"},
    {zorvi::play_error_nothing_played, false,
     "nothing was shown or heard: no audio or video stream, no decoder opened, or no frame decoded"},
    {zorvi::compose_open_error(2002), false, "the source cannot be opened"},
    {zorvi::compose_open_error(7004), false, "the source failed while it opened"},
    {zorvi::compose_open_error(2902), false, "the local file did not open as media"},
    {sound_output_failed, false, "the sound output could not be opened (its failure, negated, in the second byte)"},
};

}  // namespace

const play_end_code* play_end_code_of(int code) {
  for (const play_end_code& row : end_codes)
    if (row.code == code) return &row;
  if ((static_cast<uint32_t>(code) & sound_family_mask) == static_cast<uint32_t>(sound_output_failed))
    return &end_codes[std::size(end_codes) - 1];
  return nullptr;
}

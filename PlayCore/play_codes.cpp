#include "PlayCore/play_codes.h"

#include <iterator>

namespace {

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
    {play_error_no_thread, false, "a thread of the play could not be made"},
    {play_error_timeout, false, "opening or buffering took too long"},
    {play_error_nothing_played, false,
     "nothing was shown or heard: no audio or video stream, no decoder opened, or no frame decoded"},
    {play_error_cannot_open, false, "the source cannot be opened"},
    {play_error_source_failed, false, "the source failed while it opened"},
    {play_error_not_media, false, "the local file did not open as media"},
    {play_error_sound_output, false, "the sound output could not be opened (its failure, negated, in the second byte)"},
};

// The sound output's family differs in the second byte only.
constexpr uint32_t sound_family_mask = 0xFF00FFFFu;

}  // namespace

const play_end_code* play_end_code_of(int code) {
  for (const play_end_code& row : end_codes)
    if (row.code == code) return &row;
  if ((static_cast<uint32_t>(code) & sound_family_mask) == static_cast<uint32_t>(play_error_sound_output))
    return &end_codes[std::size(end_codes) - 1];
  return nullptr;
}

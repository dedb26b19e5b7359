#pragma once
// Short media clips made at test time with the ffmpeg tool, in a temporary
// folder that lives for the test program.
#include <string>

namespace test_media {

// The folder of the clips (made on first use, removed at exit).
const std::string& folder();

// Runs the ffmpeg tool with `args` (quiet, overwrite) and returns the output
// path `folder()/name`, or "" when the tool failed.
std::string make(const std::string& name, const std::string& args);

// The clips the engine tests share (each made once).
std::string h264_aac_mp4();    // 1 s, 160x120 at 25 fps, 44.1 kHz stereo
std::string vp9_opus_mkv();    // 1 s, 160x120 at 25 fps, 48 kHz
std::string mpeg2_dvdsub_ps();  // 1 s MPEG-2 with two bitmap subtitles
std::string text_subtitles_mkv();  // 1 s H.264 with two text subtitles
std::string mp3_only();        // 1 s, 44.1 kHz
std::string video_only();      // 1 s H.264 in MP4
std::string audio_51();        // 1 s, 5.1 AAC in MP4
std::string audio_71();        // 1 s, 7.1 AAC in MKV

// A copy of `src` cut to `percent` of its size.
std::string truncated(const std::string& src, int percent, const std::string& name);
// A file with the given bytes.
std::string write_file(const std::string& name, const std::string& bytes);

}  // namespace test_media
